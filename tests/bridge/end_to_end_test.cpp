// end_to_end_test.cpp — the bridge with the real libquillon: a grey page and a settings line
// that binarizes come back as a 1-bit page in the caller's handle.
#include <gtest/gtest.h>

#include "bridge/quill.h"
#include "tests/fixtures/dib_pages.h"
#include "toolkit/dib.h"
#include "toolkit/error_state.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Light paper with a dark square in the middle.
HDIB GreyPageWithSquare() {
    return MakeGreyDib(
        kWidth, kHeight, [](int x, int y) { return std::uint8_t(x >= 24 && x < 40 && y >= 16 && y < 32 ? 20 : 230); },
        200, 200);
}

TEST(EndToEndTest, GreyPageIsBinarizedByTheEngine) {
    ASSERT_EQ(Quill_Init(), 1);
    EXPECT_NE(Quill_GetVersionText()[0], '\0');
    ClearError();
    ASSERT_EQ(Quill_LoadSettings("output=bw"), 1);

    HDIB dib = GreyPageWithSquare();
    ASSERT_EQ(Quill_Process(&dib), 1) << CurrentErrorState()->text;
    EXPECT_EQ(CurrentErrorState()->code, 0) << CurrentErrorState()->text;
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DIB_Depth(dib), 1);
    EXPECT_EQ(DIB_Width(dib), kWidth);
    EXPECT_EQ(DIB_Height(dib), kHeight);
    EXPECT_TRUE(DIB_IsBlackZero(dib));
    EXPECT_TRUE(IsBlack(dib, 32, 24));
    EXPECT_FALSE(IsBlack(dib, 4, 4));
    EXPECT_DOUBLE_EQ(DIB_XResolution(dib), 200);
    DIB_Free(dib);
}

}  // namespace
