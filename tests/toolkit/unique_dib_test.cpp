// UniqueDib: the handle has one owner at a time, and the owner frees it (the sanitizer
// build reports a bitmap freed twice or never).
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "toolkit/unique_dib.h"

static_assert(!std::is_copy_constructible_v<UniqueDib> && !std::is_copy_assignable_v<UniqueDib>);
static_assert(std::is_nothrow_move_constructible_v<UniqueDib> && std::is_nothrow_move_assignable_v<UniqueDib>);

TEST(UniqueDib, AMoveHandsTheBitmapOn) {
    HDIB bitmap = DIB_Allocate(8, 4, 4);
    UniqueDib first(bitmap);
    UniqueDib second(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), bitmap);

    UniqueDib third(DIB_Allocate(1, 8, 8));
    third = std::move(second);  // frees the bitmap third held
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(third.get(), bitmap);
    EXPECT_EQ(DIB_Width(third.get()), 4);

    UniqueDib& same = third;
    third = std::move(same);  // a move onto itself keeps the bitmap
    EXPECT_EQ(third.get(), bitmap);
}

TEST(UniqueDib, ReleaseGivesTheBitmapUpAndResetReplacesIt) {
    UniqueDib owner(DIB_Allocate(24, 3, 2));
    HDIB given = owner.release();
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(DIB_Depth(given), 24);  // still alive: the caller owns it now

    owner.reset(given);
    EXPECT_EQ(owner.get(), given);
    owner.reset(DIB_Allocate(1, 5, 5));  // frees the 24-bit bitmap
    EXPECT_EQ(DIB_Depth(owner.get()), 1);
    owner.reset();
    EXPECT_FALSE(owner);

    const UniqueDib empty;
    EXPECT_EQ(empty.get(), nullptr);
}
