// DIB_ConvertToFormat: every source type to 24-bit RGB and 8-bit grey, pixel for pixel;
// row order, resolution, black-and-white, and the failures.
//
// Grey levels below are (23593 G + 6882 R + 2293 B) >> 15: pure red 53, green 183, blue 17.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/dib_pages.h"
#include "toolkit/dib.h"
#include "toolkit/error_state.h"
#include "toolkit/unique_dib.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fields run blue, green, red, reserved, as in a BMP colour table, so red is the third number.
constexpr DibRgbQuad kBlack{0, 0, 0, 0}, kWhite{255, 255, 255, 0}, kRed{0, 0, 255, 0}, kGreen{0, 255, 0, 0},
    kBlue{255, 0, 0, 0};

// One source format with one stored row and what that row must become. The three tests that walk
// kCases share these entries, so a new one is checked against 24-bit, grey and black-and-white
// output.
struct Case {
    const char* name;
    DibFormat format;
    int width;
    // Entries not listed keep what the allocation put there: in the 8-bit palette case index 0 is
    // not set and is expected to be black.
    std::vector<std::pair<int, DibRgbQuad>> table;  // entries to set
    Bytes pixels;                                   // one row, as stored
    Bytes bgr;                                      // expected 24-bit row
    // The weights add up to 32768, so white stays 255, and the shift rounds down: blue 30, green
    // 20, red 10 gives 609470 >> 15 = 18.
    Bytes gray;                                     // expected 8-bit row
};

// Pixels are packed from the top bit down: 0xB0 0x40 is 1011000001. Narrow samples are scaled to
// 0..255: 2-bit levels by 85, 4-bit by 17, and 5-bit 16 becomes 132. 16-bit samples are
// little-endian and keep their high byte, so FF 80 gives 128. With 10-bit masks the bytes FF 03 08
// 10 form 0x100803FF: red 256, green 512 and blue 1023 become 64, 128 and 255. Ink counts
// backwards: CMYK 100, 50, 0, 128 gives red 155 * 127 / 255 = 77.
const Case kCases[] = {
    {"1-bit black and white",
     {kPixelBlackWhite, 1},
     10,
     {},
     {0xB0, 0x40},
     {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255},
     {255, 0, 255, 255, 0, 0, 0, 0, 0, 255}},
    {"1-bit white then black",
     {kPixelBlackWhite, 1},
     3,
     {{0, kWhite}, {1, kBlack}},
     {0x40},
     {255, 255, 255, 0, 0, 0, 255, 255, 255},
     {255, 0, 255}},
    {"1-bit palette",
     {kPixelPalette, 1},
     3,
     {{0, kWhite}, {1, kRed}},
     {0x40},
     {255, 255, 255, 0, 0, 255, 255, 255, 255},
     {255, 53, 255}},
    {"2-bit grey",
     {kPixelGray, 2},
     4,
     {},
     {0x1B},
     {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255},
     {0, 85, 170, 255}},
    {"2-bit palette",
     {kPixelPalette, 2},
     4,
     {{0, kBlue}, {1, kGreen}, {2, kRed}, {3, kWhite}},
     {0xE4},
     {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0},
     {255, 53, 183, 17}},
    {"4-bit grey", {kPixelGray, 4}, 3, {}, {0x0F, 0x80}, {0, 0, 0, 255, 255, 255, 136, 136, 136}, {0, 255, 136}},
    {"4-bit palette",
     {kPixelPalette, 4},
     3,
     {{5, {30, 20, 10, 0}}, {10, {50, 100, 200, 0}}},
     {0x5A, 0x50},
     {30, 20, 10, 50, 100, 200, 30, 20, 10},
     {18, 117, 18}},
    {"8-bit grey, reversed table",
     {kPixelGray, 8},
     3,
     {{0, kWhite}, {1, {254, 254, 254, 0}}, {255, kBlack}},
     {0, 1, 255},
     {255, 255, 255, 254, 254, 254, 0, 0, 0},
     {255, 254, 0}},
    {"8-bit palette",
     {kPixelPalette, 8},
     3,
     {{7, {3, 2, 1, 0}}, {200, kGreen}},
     {7, 200, 0},
     {3, 2, 1, 0, 255, 0, 0, 0, 0},
     {1, 183, 0}},
    {"16-bit grey",
     {kPixelGray, 16},
     3,
     {},
     {0x00, 0x00, 0xFF, 0x80, 0xFF, 0xFF},
     {0, 0, 0, 128, 128, 128, 255, 255, 255},
     {0, 128, 255}},
    {"16-bit 555",
     {kPixelRgb, 16},
     4,
     {},
     {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42},
     {0, 0, 255, 0, 255, 0, 255, 0, 0, 132, 132, 132},
     {53, 183, 17, 132}},
    {"16-bit 565",
     {kPixelRgb, 16, 0xF800, 0x07E0, 0x001F},
     3,
     {},
     {0x00, 0xF8, 0xE0, 0x07, 0x20, 0x00},
     {0, 0, 255, 0, 255, 0, 0, 4, 0},
     {53, 183, 2}},
    {"16-bit 444 masks", {kPixelRgb, 16, 0x0F00, 0x00F0, 0x000F}, 1, {}, {0x50, 0x0A}, {0, 85, 170}, {96}},
    {"24-bit", {kPixelRgb, 24}, 2, {}, {1, 2, 3, 30, 20, 10}, {1, 2, 3, 30, 20, 10}, {2, 18}},
    {"32-bit", {kPixelRgb, 32}, 2, {}, {1, 2, 3, 99, 10, 20, 30, 99}, {1, 2, 3, 10, 20, 30}, {2, 21}},
    {"32-bit masks, red first",
     {kPixelRgb, 32, 0x000000FF, 0x0000FF00, 0x00FF0000},
     1,
     {},
     {10, 20, 30, 0},
     {30, 20, 10},
     {18}},
    {"32-bit masks, 10 bits each",
     {kPixelRgb, 32, 0x3FF00000, 0x000FFC00, 0x000003FF},
     1,
     {},
     {0xFF, 0x03, 0x08, 0x10},
     {255, 128, 64},
     {123}},
    {"48-bit", {kPixelRgb, 48}, 1, {}, {0xFF, 0x10, 0x00, 0x20, 0x80, 0x30}, {0x10, 0x20, 0x30}, {34}},
    {"CMY", {kPixelCmy, 24}, 2, {}, {255, 0, 0, 0, 0, 0}, {255, 255, 0, 255, 255, 255}, {201, 255}},
    {"CMYK",
     {kPixelCmyk, 32},
     4,
     {},
     {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 100, 50, 0, 128},
     {255, 255, 255, 0, 0, 0, 255, 255, 0, 127, 102, 77},
     {255, 0, 201, 98}},
};

// Builds a bitmap whose rows are all the case's row. The caller owns the handle; null means the
// allocation failed.
HDIB Make(const Case& c, int height = 1) {
    HDIB dib = DIB_AllocateFormat(c.format, c.width, height);
    if (!dib)
        return nullptr;
    // Keeps the block locked while the pointers into its colour table are in use.
    platform::LockedBlock lock(dib);
    for (const auto& [index, colour] : c.table)
        DIB_ColorTable(dib)[index] = colour;
    // DIB_WriteRow is given no length, so pixels must hold a whole packed row: 10 pixels of 1 bit
    // need 2 bytes.
    for (int row = 0; row < height; ++row)
        DIB_WriteRow(dib, row, c.pixels.data());
    return dib;
}

}  // namespace

TEST(Convert, EverySourceToRgb24) {
    for (const Case& c : kCases) {
        UniqueDib source(Make(c));
        ASSERT_NE(source.get(), nullptr) << c.name;
        // Stored rows are padded to four bytes, so they may be longer than the case's pixels but
        // not shorter.
        ASSERT_EQ(DIB_RowBytes(source.get()) >= int(c.pixels.size()), true) << c.name;
        UniqueDib rgb(DIB_ConvertToFormat(source.get(), kPixelRgb, 24));
        ASSERT_NE(rgb.get(), nullptr) << c.name;
        EXPECT_EQ(DIB_Depth(rgb.get()), 24);
        EXPECT_EQ(DIB_PixelType(rgb.get()), kPixelRgb);
        EXPECT_EQ(DIB_Width(rgb.get()), c.width);
        // Compares only the pixel bytes; what the padding holds does not matter.
        EXPECT_EQ(RowBytes(rgb.get(), 0, c.bgr.size()), c.bgr) << c.name;
    }
}

TEST(Convert, EverySourceToGray8) {
    for (const Case& c : kCases) {
        UniqueDib source(Make(c));
        ASSERT_NE(source.get(), nullptr) << c.name;
        UniqueDib gray(DIB_ConvertToFormat(source.get(), kPixelGray, 8));
        ASSERT_NE(gray.get(), nullptr) << c.name;
        EXPECT_EQ(DIB_Depth(gray.get()), 8);
        EXPECT_EQ(DIB_PixelType(gray.get()), kPixelGray);
        // With entry 0 black, a pixel value can be read directly as a grey level. The source with
        // the reversed table shows the difference: its index 0 means white and must be stored as
        // 255.
        EXPECT_TRUE(DIB_IsBlackZero(gray.get()));
        EXPECT_EQ(RowBytes(gray.get(), 0, c.gray.size()), c.gray) << c.name;
    }
}

TEST(Convert, EverySourceToBlackAndWhiteThresholdsItsGrey) {
    for (const Case& c : kCases) {
        UniqueDib source(Make(c));
        UniqueDib bw(DIB_ConvertToFormat(source.get(), kPixelBlackWhite, 1));
        ASSERT_NE(bw.get(), nullptr) << c.name;
        EXPECT_EQ(DIB_PixelType(bw.get()), kPixelBlackWhite);
        EXPECT_TRUE(DIB_IsBlackZero(bw.get()));
        // Starts as zeros, so the unused low bits of the last byte are expected to be zero as
        // well.
        Bytes expected((c.width + 7) / 8, 0);
        // 128 is the lowest level that turns white. The leftmost pixel is the top bit: x = 9 sets
        // 0x80 >> 1 = 0x40 in byte 1. Grey 0, 128, 255 packs to 0x60.
        for (int x = 0; x < c.width; ++x)
            if (c.gray[x] >= 128)
                expected[x / 8] |= 0x80 >> (x % 8);
        EXPECT_EQ(RowBytes(bw.get(), 0, expected.size()), expected) << c.name;
    }
}

TEST(Convert, KeepsPictureOrientationAndResolution) {
    // A negative height makes a top-down source. Row 0 is the top of the picture in both cases, so
    // the same expectations hold, and the result is bottom-up either way.
    for (int height : {2, -2}) {
        UniqueDib source(DIB_AllocateFormat({kPixelGray, 8}, 2, height));
        const std::uint8_t top[2] = {10, 20}, bottom[2] = {30, 40};
        DIB_WriteRow(source.get(), 0, top);
        DIB_WriteRow(source.get(), 1, bottom);
        DIB_SetResolution(source.get(), 300, 200);
        UniqueDib rgb(DIB_ConvertToFormat(source.get(), kPixelRgb, 24));
        ASSERT_NE(rgb.get(), nullptr);
        EXPECT_FALSE(DIB_IsTopDown(rgb.get()));
        EXPECT_EQ(RowBytes(rgb.get(), 0, 6), (Bytes{10, 10, 10, 20, 20, 20}));
        EXPECT_EQ(RowBytes(rgb.get(), 1, 6), (Bytes{30, 30, 30, 40, 40, 40}));
        // Exact comparison works because the value is snapped when read: 300 dpi is stored as
        // 11811 pixels per metre, which alone would read back as 299.9994.
        EXPECT_EQ(DIB_XResolution(rgb.get()), 300.0);
        EXPECT_EQ(DIB_YResolution(rgb.get()), 200.0);
    }
}

TEST(Convert, WideRowsUseEveryByte) {
    // 37 pixels: a 4-bit row ends in half a byte and every row has padding.
    constexpr int kWidth = 37;
    UniqueDib source(DIB_AllocateFormat({kPixelGray, 4}, kWidth, 3));
    Bytes packed((kWidth + 1) / 2);
    // Even x goes into the high half of a byte and odd x into the low half. The last pixel, x =
    // 36, has value 4 and makes byte 18 equal to 0x40.
    for (int x = 0; x < kWidth; ++x)
        packed[x / 2] |= static_cast<std::uint8_t>((x % 16) << (x % 2 ? 0 : 4));
    for (int row = 0; row < 3; ++row)
        DIB_WriteRow(source.get(), row, packed.data());
    UniqueDib gray(DIB_ConvertToFormat(source.get(), kPixelGray, 8));
    for (int row = 0; row < 3; ++row) {
        const Bytes got = RowBytes(gray.get(), row, kWidth);
        // A 4-bit level times 17 spans the full range, as 15 * 17 = 255.
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(got[x], (x % 16) * 17) << "row " << row << " x " << x;
    }
}

TEST(Convert, FailuresAreRecorded) {
    // The error state outlives a test, so it is cleared first; an old error could otherwise pass
    // for the one expected here.
    ClearError();
    EXPECT_EQ(DIB_ConvertToFormat(nullptr, kPixelRgb, 24), nullptr);
    EXPECT_STREQ(CurrentErrorState()->text, "Failure: DIB_ConvertToFormat");

    UniqueDib source(DIB_Allocate(8, 4, 4));
    // The source is a good bitmap, so the refusal comes from the type and depth asked for. Each
    // half may be known by itself, but the pair is not a supported target.
    const struct {
        int type, depth;
    } unsupported[] = {
        {kPixelPalette, 8}, {kPixelRgb, 8}, {kPixelGray, 24}, {kPixelCmyk, 32}, {9, 1},
    };
    for (const auto& u : unsupported) {
        ClearError();
        EXPECT_EQ(DIB_ConvertToFormat(source.get(), u.type, u.depth), nullptr);
        EXPECT_EQ(CurrentErrorState()->code, kErrFailure);
    }

    // 50 MB of 1-bit pixels would need 1.2 GB at 24 bits.
    ClearError();
    UniqueDib big(DIB_Allocate(1, 20000, 20000));
    ASSERT_NE(big.get(), nullptr);
    // The result would take 60000 * 20000 = 1,200,000,000 bytes, over the limit of 1,073,741,824.
    // The code is then kErrNoMemory instead of kErrFailure, and the text names the conversion the
    // caller asked for, not the allocation.
    EXPECT_EQ(DIB_ConvertToFormat(big.get(), kPixelRgb, 24), nullptr);
    EXPECT_EQ(CurrentErrorState()->code, kErrNoMemory);
    EXPECT_STREQ(CurrentErrorState()->text,
                 "Not enough memory or internal error while processing: DIB_ConvertToFormat");
    // Leaves no error behind for the tests that run next.
    ClearError();
}
