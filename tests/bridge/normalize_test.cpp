// normalize_test.cpp — every kind of incoming bitmap in the form the engine is given.
#include <vector>

#include "bridge/quill.h"
#include "bridge_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Entry i is the grey level i, so a pixel's index is already its brightness.
std::vector<DibRgbQuad> GreyRamp() {
    std::vector<DibRgbQuad> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    return ramp;
}

using NormalizeTest = BridgeTest;

// Twelve pixels fill one byte and half of the next. Black is already entry 0 here, so neither the
// handle nor the bits may change.
TEST_F(NormalizeTest, OneBitBlackZeroIsLeftAlone) {
    HDIB dib = MakeDib({kPixelBlackWhite, 1}, 12, 2, [](int x, int) { return std::uint8_t(0xA5 + x); });
    HDIB before = dib;
    EXPECT_EQ(Quill_NormalizeImage(&dib), 1);
    EXPECT_EQ(dib, before);
    EXPECT_EQ(RowBytes(dib, 0), (Bytes{0xA5, 0xA6}));
    DIB_Free(dib);
}

// With white at entry 0 both the table and the bits have to be turned over. Changing only one of
// them would show the page as its negative. The work is done in place, so the handle stays the
// same.
TEST_F(NormalizeTest, OneBitWhiteThenBlackIsInvertedWithItsTable) {
    HDIB dib =
        MakeDib({kPixelBlackWhite, 1}, 12, 2, [](int x, int y) { return std::uint8_t(x == 0 ? 0xA5 : 0x30 + y); });
    SetTable(dib, {{255, 255, 255, 0}, {0, 0, 0, 0}});
    HDIB before = dib;
    EXPECT_EQ(Quill_NormalizeImage(&dib), 1);
    EXPECT_EQ(dib, before);
    EXPECT_TRUE(DIB_IsBlackZero(dib));
    const auto table = Table(dib);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].red | table[0].green | table[0].blue, 0);
    EXPECT_EQ(table[1].red & table[1].green & table[1].blue, 255);
    EXPECT_EQ(RowBytes(dib, 0)[0], 0x5A);
    // Only the 12 pixels count; what the last byte holds beyond them is nobody's business.
    EXPECT_EQ(RowBytes(dib, 1)[1] & 0xF0, (~0x31) & 0xF0);
    DIB_Free(dib);
}

// Each index is replaced by the level its table entry shows: index 0 showed 255 and becomes 255,
// index 100 showed 155 and becomes 155. The table is then the plain ramp, so the page looks as it
// did before.
TEST_F(NormalizeTest, GreyWithReversedTableBecomesLevels) {
    HDIB dib = MakeDib({kPixelGray, 8}, 4, 2, [](int x, int y) { return std::uint8_t(x + 100 * y); });
    auto reversed = GreyRamp();
    for (int i = 0; i < 256; ++i)
        reversed[i] = {std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i), 0};
    SetTable(dib, reversed);
    HDIB before = dib;
    EXPECT_EQ(Quill_NormalizeImage(&dib), 1);
    EXPECT_EQ(dib, before);
    EXPECT_EQ(RowBytes(dib, 0), (Bytes{255, 254, 253, 252}));
    EXPECT_EQ(RowBytes(dib, 1), (Bytes{155, 154, 153, 152}));
    const auto table = Table(dib);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0].red | table[0].green | table[0].blue, 0);
    EXPECT_EQ(table[255].red & table[255].green & table[255].blue, 255);
    // A middle entry as well, since the two ends alone would not show a full ramp. Under the
    // reversed table it was 178.
    EXPECT_EQ(table[77].green, 77);
    DIB_Free(dib);
}

// An explicit table that equals the ramp needs no work, so the same handle and the same bytes come
// back.
TEST_F(NormalizeTest, GreyWithStandardRampIsLeftAlone) {
    HDIB dib = MakeDib({kPixelGray, 8}, 3, 1, [](int x, int) { return std::uint8_t(x * 100); });
    SetTable(dib, GreyRamp());
    HDIB before = dib;
    EXPECT_EQ(Quill_NormalizeImage(&dib), 1);
    EXPECT_EQ(dib, before);
    EXPECT_EQ(RowBytes(dib, 0), (Bytes{0, 100, 200}));
    EXPECT_EQ(Table(dib).size(), 256u);
    DIB_Free(dib);
}

// Four-bit levels are stretched to the full range by 17: 0x0F holds the pixels 0 and 15, which
// become 0 and 255, and the 8 in 0x80 becomes 136. The 16-bit page has two bytes per pixel, so its
// four bytes give one black and one white pixel.
TEST_F(NormalizeTest, OtherGreyDepthsBecomeEightBitGrey) {
    HDIB four = MakeDib({kPixelGray, 4}, 4, 1, [](int x, int) { return std::uint8_t(x == 0 ? 0x0F : 0x80); });
    HDIB sixteen = MakeDib({kPixelGray, 16}, 2, 1, [](int x, int) { return std::uint8_t(x < 2 ? 0x00 : 0xFF); });
    const struct {
        HDIB dib;
        Bytes expected;
    } cases[] = {
        {four, {0, 255, 136, 0}},
        {sixteen, {0, 255}},
    };
    // Taken by value because the call replaces the handle in its place. The copy holds the one to
    // free.
    for (auto c : cases) {
        HDIB before = c.dib;
        EXPECT_EQ(Quill_NormalizeImage(&c.dib), 1);
        EXPECT_NE(c.dib, before);
        EXPECT_EQ(DIB_Depth(c.dib), 8);
        EXPECT_EQ(DIB_PixelType(c.dib), kPixelGray);
        EXPECT_EQ(RowBytes(c.dib, 0), c.expected);
        DIB_Free(c.dib);
    }
}

// The bytes differ from each other, so a swap of the blue and red channels would be seen.
TEST_F(NormalizeTest, TwentyFourBitRgbIsLeftAlone) {
    HDIB dib = MakeDib({kPixelRgb, 24}, 2, 1, [](int x, int) { return std::uint8_t(x * 40); });
    HDIB before = dib;
    EXPECT_EQ(Quill_NormalizeImage(&dib), 1);
    EXPECT_EQ(dib, before);
    EXPECT_EQ(RowBytes(dib, 0), (Bytes{0, 40, 80, 120, 160, 200}));
    DIB_Free(dib);
}

TEST_F(NormalizeTest, EverythingElseBecomesTwentyFourBitRgb) {
    // Each bitmap holds one white pixel and one pure red pixel (blue, green, red order out).
    const Bytes expected{255, 255, 255, 0, 0, 255};
    // Bytes 1 and 2 are indices into the table below, for white and red. The unused entry 0 is
    // black.
    HDIB palette8 = MakeDib({kPixelPalette, 8}, 2, 1, [](int x, int) { return std::uint8_t(x + 1); });
    SetTable(palette8, {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}});
    // The two halves of 0x12 are the same two indices, with the left pixel in the upper half.
    HDIB palette4 = MakeDib({kPixelPalette, 4}, 2, 1, [](int, int) { return std::uint8_t(0x12); });
    SetTable(palette4, {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}});
    // Low byte first: 0x7FFF has all fifteen colour bits set, and 0x7C00 only the five for red.
    const Bytes rgb555{0xFF, 0x7F, 0x00, 0x7C};
    HDIB rgb16 = MakeDib({kPixelRgb, 16}, 2, 1, [&](int i, int) { return rgb555[i]; });
    // The fourth byte of each pixel carries no colour and is dropped on the way to 24 bits.
    const Bytes bgrx{255, 255, 255, 0, 0, 0, 255, 0};
    HDIB rgb32 = MakeDib({kPixelRgb, 32}, 2, 1, [&](int i, int) { return bgrx[i]; });
    // Two bytes for each sample: the first six are white, and of the second pixel only bytes 10
    // and 11, its red sample, are set.
    HDIB rgb48 =
        MakeDib({kPixelRgb, 48}, 2, 1, [](int i, int) { return std::uint8_t(i < 6 || i >= 10 ? 0xFF : 0x00); });
    // Ink amounts, not light: no ink is white, and full magenta and yellow without cyan make red.
    const Bytes cmy{0, 0, 0, 0, 255, 255};
    HDIB cmyDib = MakeDib({kPixelCmy, 24}, 2, 1, [&](int i, int) { return cmy[i]; });
    const Bytes cmyk{0, 0, 0, 0, 0, 255, 255, 0};
    HDIB cmykDib = MakeDib({kPixelCmyk, 32}, 2, 1, [&](int i, int) { return cmyk[i]; });

    for (HDIB dib : {palette8, palette4, rgb16, rgb32, rgb48, cmyDib, cmykDib}) {
        ASSERT_NE(dib, nullptr);
        // Depth and pixel type together label the bitmap, as two of them have 24 bits or 32 bits
        // in different colour models.
        SCOPED_TRACE(DIB_Depth(dib) * 10 + DIB_PixelType(dib));
        HDIB before = dib;
        EXPECT_EQ(Quill_NormalizeImage(&dib), 1);
        // The depth or layout changes, so a new bitmap is needed and copies of the old handle must
        // not be used afterwards.
        EXPECT_NE(dib, before);
        EXPECT_EQ(DIB_Depth(dib), 24);
        EXPECT_EQ(DIB_PixelType(dib), kPixelRgb);
        EXPECT_EQ(RowBytes(dib, 0), expected);
        DIB_Free(dib);
    }
}

// A null handle is reported as failure and stays null, so the caller has nothing to free.
TEST_F(NormalizeTest, NoBitmapIsNoSuccess) {
    HDIB none = nullptr;
    EXPECT_EQ(Quill_NormalizeImage(&none), 0);
    EXPECT_EQ(none, nullptr);
}

// Shows that Quill_Process normalises before it calls the engine. Three 4-bit pixels take two
// bytes, 0xF0 and 0x00, which hold the levels 15, 0 and 0. The engine must see them as 255, 0 and
// 0 with one sample per pixel.
TEST_F(NormalizeTest, EngineGetsTheNormalisedForm) {
    Quill_LoadSettings("");
    HDIB dib = MakeDib({kPixelGray, 4}, 3, 1, [](int x, int) { return std::uint8_t(x == 0 ? 0xF0 : 0x00); });
    EXPECT_EQ(Quill_Process(&dib), 1);
    EXPECT_EQ(test_engine::Calls().in.bpp, 8);
    EXPECT_EQ(test_engine::Calls().in.samplesPerPixel, 1);
    ASSERT_EQ(test_engine::Calls().inRows.size(), 1u);
    EXPECT_EQ(test_engine::Calls().inRows[0], (Bytes{255, 0, 0}));
    DIB_Free(dib);
}

}  // namespace
