// png_test.cpp — the PNG reader over fixtures written by libpng.
#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Palette;
using fixtures::PngOptions;
using fixtures::Rgb8;

namespace {

// Builds images in memory, encodes them as PNG, decodes the bytes through Decoded and compares the
// bitmap's depth, type, pixels or resolution with values worked out from the source image. The
// expected colours come from what was encoded, so the reader is not judged against its own output.
// Tests that look at pixels first assert that the bitmap exists, since a failed load leaves it
// null. The last test damages a finished file and expects no bitmap and an exact error text.
constexpr int kWidth = 37, kHeight = 23;

// Red and green wrap modulo 256 in the byte conversions: entry 5 has red 265 - 256 = 9, green 35
// and blue 250. Blue reaches 0 at entry 255, the last one asked for here.
Palette TestPalette(int entries) {
    Palette palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({std::uint8_t(i * 53), std::uint8_t(i * 7), std::uint8_t(255 - i)});
    return palette;
}

TEST(PngReader, ReadsEveryColourTypeAndDepth) {
    const struct {
        const char* name;
        int channels, bits;
        bool interlace;
        // Alpha adds nothing to the expected depth because it is composed away, and 2-bit grey is
        // widened to 8 bits. RGB at 16 bits makes 3 x 16 = 48.
        int depth, pixelType;
    } cases[] = {
        {"grey 1", 1, 1, false, 1, kPixelBlackWhite},
        {"grey 2", 1, 2, false, 8, kPixelGray},
        {"grey 4", 1, 4, true, 4, kPixelGray},
        {"grey 8", 1, 8, false, 8, kPixelGray},
        {"grey 8 interlaced", 1, 8, true, 8, kPixelGray},
        {"grey 16", 1, 16, false, 16, kPixelGray},
        {"grey+alpha 8", 2, 8, false, 8, kPixelGray},
        {"grey+alpha 16", 2, 16, true, 16, kPixelGray},
        {"RGB 8", 3, 8, false, 24, kPixelRgb},
        {"RGB 8 interlaced", 3, 8, true, 24, kPixelRgb},
        {"RGB 16", 3, 16, false, 48, kPixelRgb},
        {"RGBA 8", 4, 8, true, 24, kPixelRgb},
        {"RGBA 16", 4, 16, false, 48, kPixelRgb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = fixtures::NoiseImage(kWidth, kHeight, c.channels, c.bits);
        PngOptions options;
        options.interlace = c.interlace;
        Decoded page(fixtures::WritePng(image, options));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Depth(page.dib), c.depth);
        EXPECT_EQ(DIB_PixelType(page.dib), c.pixelType);
        // 16-bit bitmaps show their high byte, one level off the rounded scale at most.
        EXPECT_TRUE(MatchesImage(
            page.dib, kWidth, kHeight, [&](int x, int y) { return ImageRgb(image, x, y); }, c.bits == 16 ? 2 : 1));
    }
}

TEST(PngReader, SixteenBitSamplesStayExact) {
    const Image gray = fixtures::NoiseImage(kWidth, kHeight, 1, 16);
    const Image rgb = fixtures::NoiseImage(kWidth, kHeight, 3, 16);
    Decoded grayPage(fixtures::WritePng(gray));
    Decoded rgbPage(fixtures::WritePng(rgb));
    ASSERT_NE(grayPage.dib, nullptr);
    ASSERT_NE(rgbPage.dib, nullptr);
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 2) {
            EXPECT_EQ(fixtures::Sample16(grayPage.dib, x, y, 0), gray.at(x, y));
            // The bitmap holds blue first, so its channel 0 answers to channel 2 of the image.
            EXPECT_EQ(fixtures::Sample16(rgbPage.dib, x, y, 0), rgb.at(x, y, 2));
            EXPECT_EQ(fixtures::Sample16(rgbPage.dib, x, y, 2), rgb.at(x, y, 0));
        }
}

TEST(PngReader, PalettesKeepTheirIndicesWithTransparencyOverWhite) {
    for (int bits : {1, 2, 4, 8}) {
        SCOPED_TRACE(bits);
        const Image indices = fixtures::NoiseImage(kWidth, kHeight, 1, bits);
        PngOptions options;
        options.palette = TestPalette(1 << bits);
        options.paletteAlpha = {0, 128};  // entry 0 transparent, 1 half, the rest opaque
        options.interlace = bits == 4;
        Decoded page(fixtures::WritePng(indices, options));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_PixelType(page.dib), kPixelPalette);
        // Two-bit indices are widened to 8 bits; the other depths are kept.
        EXPECT_EQ(DIB_Depth(page.dib), bits == 2 ? 8 : bits);
        EXPECT_TRUE(MatchesImage(
            page.dib, kWidth, kHeight,
            [&](int x, int y) {
                const int index = indices.at(x, y);
                const Rgb8 c = options.palette[std::size_t(index)];
                const int a = index == 0 ? 0 : index == 1 ? 128 : 255;
                // Composes over white with rounding: 53 at alpha 128 gives (6784 + 32385 + 127) /
                // 255 = 154.
                auto over = [a](int v) { return std::uint8_t((v * a + 255 * (255 - a) + 127) / 255); };
                return Rgb8{over(c.r), over(c.g), over(c.b)};
            },
            1));
    }
}

TEST(PngReader, GreyWithTransparentLevelShowsWhite) {
    const Image image = fixtures::NoiseImage(kWidth, kHeight, 1, 4);
    PngOptions options;
    options.transparentGray = 5;
    Decoded page(fixtures::WritePng(image, options));
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    EXPECT_TRUE(MatchesImage(page.dib, kWidth, kHeight, [&](int x, int y) {
        // Four-bit levels reach 255 in steps of 17. Level 5 would show as 85, but it is the
        // transparent one.
        return image.at(x, y) == 5 ? Gray8(255) : Gray8(image.at(x, y) * 17);
    }));
}

TEST(PngReader, ResolutionFromPhysInMetres) {
    const Image image = fixtures::NoiseImage(4, 4, 1, 8);
    PngOptions options;
    // 11811 x 0.0254 is 299.9994 and 3937 x 0.0254 is 99.9998, so the exact comparisons below need
    // a rounded result.
    options.pixelsPerMetreX = 11811;  // 300 dpi
    options.pixelsPerMetreY = 3937;   // 100 dpi
    Decoded page(fixtures::WritePng(image, options));
    ASSERT_NE(page.dib, nullptr);
    EXPECT_EQ(DIB_XResolution(page.dib), 300);
    EXPECT_EQ(DIB_YResolution(page.dib), 100);
    Decoded none(fixtures::WritePng(image));
    // With no resolution given to the writer, 0 is expected rather than a default.
    EXPECT_EQ(DIB_XResolution(none.dib), 0);
}

TEST(PngReader, DamagedFilesGiveLibpngsMessage) {
    const Bytes png = fixtures::WritePng(fixtures::NoiseImage(60, 60, 3, 8));
    // The first half keeps the PNG signature, so the reader is still found and the failure comes
    // from the missing data.
    Bytes cut(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
    Bytes badCrc = png;
    // The signature, chunk length, chunk type and width take bytes 0 to 19, so this is the top
    // byte of the height.
    badCrc[20] ^= 0x01;  // inside IHDR: its CRC no longer matches
    const struct {
        const Bytes* bytes;
        const char* text;
    } cases[] = {{&cut, "bad.png: file ends early"}, {&badCrc, "bad.png: IHDR: CRC error"}};
    for (const auto& c : cases) {
        Decoded page(*c.bytes, 0, "bad.png");
        EXPECT_EQ(page.dib, nullptr);
        EXPECT_EQ(page.error.code, kErrReadingFile);
        EXPECT_EQ(page.error.text, c.text);
    }
}

}  // namespace
