// end_to_end_test.cpp — the bridge with the real libquillon: a grey page and a settings line
// that binarizes come back as a 1-bit page in the caller's handle.
#include <gtest/gtest.h>

#include "bridge/quill.h"
#include "platform/memory.h"
#include "toolkit/dib.h"
#include "toolkit/error_state.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Light paper with a dark square in the middle.
HDIB GreyPageWithSquare() {
    HDIB dib = DIB_Allocate(8, kWidth, kHeight);
    DIB_SetResolution(dib, 200, 200);
    platform::LockedBlock hold(dib);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = DIB_RowPointer(dib, y);
        for (int x = 0; x < kWidth; ++x) {
            const bool ink = x >= 24 && x < 40 && y >= 16 && y < 32;
            row[x] = ink ? 20 : 230;
        }
    }
    return dib;
}

bool PixelIsBlack(HDIB dib, int x, int y) {
    platform::LockedBlock hold(dib);
    const std::uint8_t* row = DIB_RowPointer(dib, y);
    return (row[x / 8] & (0x80 >> (x % 8))) == 0;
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
    EXPECT_TRUE(PixelIsBlack(dib, 32, 24));
    EXPECT_FALSE(PixelIsBlack(dib, 4, 4));
    EXPECT_DOUBLE_EQ(DIB_XResolution(dib), 200);
    DIB_Free(dib);
}

}  // namespace
