// Movable memory blocks: contents, lock counts, resizing and the size limit.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"

using namespace platform;

// Checks the movable memory blocks: allocating, locking, resizing and freeing them through a
// handle. The bytes are reached through the pointer GlobalLock returns, and locks are counted, so
// each one needs its own unlock.
TEST(MemoryBlock, ZeroInitialisedBlockLocksToItsContents) {
    HGLOBAL block = GlobalAlloc(kGmemMoveable | kGmemZeroInit, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 64u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(MemoryBlock, LockCountRisesAndFallsAndNeverGoesNegative) {
    HGLOBAL block = GlobalAlloc(kGmemMoveable, 8);
    ASSERT_NE(block, nullptr);
    GlobalLock(block);
    GlobalLock(block);
    EXPECT_EQ(GlobalLockCount(block), 2);
    EXPECT_EQ(GlobalUnlock(block), 1);
    EXPECT_EQ(GlobalUnlock(block), 0);
    // One unlock too many returns 0 again and leaves the count at 0, so the next lock counts as 1.
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalLockCount(block), 0);
    {
        // Holds one lock until the closing brace, after which the count is 0 again.
        LockedBlock locked(block);
        EXPECT_TRUE(locked);
        EXPECT_EQ(GlobalLockCount(block), 1);
    }
    EXPECT_EQ(GlobalLockCount(block), 0);
    GlobalFree(block);
}

TEST(MemoryBlock, ReAllocKeepsHandleAndContentsAndZeroesTheGrowth) {
    HGLOBAL block = GlobalAlloc(kGmemMoveable, 4);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), "abcd", 4);
    // Needed before resizing, since a locked block refuses to grow, as shown further down.
    GlobalUnlock(block);
    EXPECT_EQ(GlobalReAlloc(block, 4096, kGmemMoveable | kGmemZeroInit), block);
    EXPECT_EQ(GlobalSize(block), 4096u);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(bytes, "abcd", 4), 0);
    // The last byte of the growth from 4 to 4096.
    EXPECT_EQ(bytes[4095], 0);
    // A locked block is not moved under its holder.
    EXPECT_EQ(GlobalReAlloc(block, 1 << 20, kGmemMoveable), nullptr);
    EXPECT_EQ(GlobalSize(block), 4096u);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(MemoryBlock, RefusesBlocksOverTheLimitAndAcceptsEmptyOnes) {
    EXPECT_EQ(GlobalAlloc(kGmemMoveable, kMaxBlockBytes + 1), nullptr);
    HGLOBAL empty = GlobalAlloc(kGmemMoveable, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    // Even a block of size 0 locks to a non-null pointer, though there are no bytes to read behind
    // it.
    EXPECT_NE(GlobalLock(empty), nullptr);
    GlobalUnlock(empty);
    // A refused resize leaves the old block in place, so it still has to be freed.
    EXPECT_EQ(GlobalReAlloc(empty, kMaxBlockBytes + 1, 0), nullptr);
    GlobalFree(empty);
}

TEST(MemoryBlock, NullHandleIsHarmless) {
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalUnlock(nullptr), 0);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalReAlloc(nullptr, 8, 0), nullptr);
    EXPECT_FALSE(LockedBlock(nullptr));
}
