// jpeg_test.cpp — JpegDecode and the JPEG file reader over fixtures written by libjpeg.
#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/jpeg_decode.h"
#include "toolkit/unique_dib.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::JpegOptions;
using fixtures::JpegSpace;

namespace {

constexpr int kWidth = 61, kHeight = 37;  // not multiples of the MCU size
// JPEG is lossy, so samples are compared within 8 levels of the source; an exact comparison would
// fail on correct decoding.
constexpr int kTolerance = 8;

// Returns the position of the 0xFF byte, or the size when the pair is absent, which is why callers
// assert that the result is below the size. It compares raw byte pairs without stepping over
// segment contents, so the first match counts, wherever it lies. Writing the bound as i + 1 keeps
// empty input from underflowing.
std::size_t FindMarker(const Bytes& bytes, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker)
            return i;
    return bytes.size();
}

TEST(JpegDecode, DecodesEveryColourSpaceInItsNaturalType) {
    const struct {
        const char* name;
        JpegSpace space;
        int channels;
        bool progressive;
        int restartRows;
        int depth;
        int pixelType;
    } cases[] = {
        {"grey", JpegSpace::Gray, 1, false, 0, 8, kPixelGray},
        {"YCbCr", JpegSpace::YCbCr, 3, false, 0, 24, kPixelRgb},
        {"RGB", JpegSpace::Rgb, 3, false, 0, 24, kPixelRgb},
        {"progressive", JpegSpace::YCbCr, 3, true, 0, 24, kPixelRgb},
        {"restart markers", JpegSpace::YCbCr, 3, false, 1, 24, kPixelRgb},
        {"progressive grey", JpegSpace::Gray, 1, true, 0, 8, kPixelGray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A smooth image loses little in compression, so the tolerance can stay small enough to
        // show swapped channels or shifted rows.
        const Image image = fixtures::SmoothImage(kWidth, kHeight, c.channels, 8);
        JpegOptions options;
        options.space = c.space;
        options.progressive = c.progressive;
        options.restartRows = c.restartRows;
        options.quality = 95;
        const Bytes jpeg = fixtures::WriteJpeg(image, options);
        ReaderError error;
        // The decoder is called directly on the bytes, so this test doesn't depend on page
        // handling or on the file name in messages.
        const UniqueDib decoded(JpegDecode(jpeg.data(), jpeg.size(), error));
        HDIB dib = decoded.get();
        ASSERT_NE(dib, nullptr) << error.text;
        EXPECT_EQ(DIB_Depth(dib), c.depth);
        EXPECT_EQ(DIB_PixelType(dib), c.pixelType);
        EXPECT_TRUE(MatchesImage(
            dib, kWidth, kHeight, [&](int x, int y) { return ImageRgb(image, x, y); }, kTolerance));
    }
}

// Adobe writes CMYK and YCCK inverted; the bitmap holds ink amounts, 0 for none.
TEST(JpegDecode, CmykAndYcckBecomeCmykWithAdobeInversionUndone) {
    // Both spaces have to end up as the same CMYK bitmap: YCCK needs a colour conversion as well
    // as the inversion, and plain CMYK only the inversion.
    for (JpegSpace space : {JpegSpace::Cmyk, JpegSpace::Ycck}) {
        SCOPED_TRACE(space == JpegSpace::Cmyk ? "CMYK" : "YCCK");
        const Image image = fixtures::SmoothImage(kWidth, kHeight, 4, 8);
        JpegOptions options;
        options.space = space;
        options.quality = 95;
        const Bytes jpeg = fixtures::WriteJpeg(image, options);
        ReaderError error;
        const UniqueDib decoded(JpegDecode(jpeg.data(), jpeg.size(), error));
        HDIB dib = decoded.get();
        ASSERT_NE(dib, nullptr) << error.text;
        EXPECT_EQ(DIB_PixelType(dib), kPixelCmyk);
        EXPECT_EQ(DIB_Depth(dib), 32);
        // Keeping the largest difference gives one readable failure in place of up to 61 * 37 * 4
        // = 9028 separate ones. It also catches a missed inversion, where a sample of 0 would come
        // back near 255.
        int worst = 0;
        {
            // Row pointers are used only while this lock is held, and the inner scope releases it
            // before the result is judged.
            platform::LockedBlock lock(dib);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int k = 0; k < 4; ++k)
                        worst = std::max(worst, std::abs(DIB_RowPointer(dib, y)[4 * x + k] - image.at(x, y, k)));
        }
        EXPECT_LE(worst, kTolerance);
    }
}

// Units 1 and 2 are JFIF dots per inch and per centimetre, 0 gives only an aspect ratio, and -1
// stands here for no JFIF data. The wanted values are per inch: 100 per centimetre becomes 100 *
// 2.54 = 254, and 40 becomes 101.6. A unit of 0 has to fall through to EXIF, or its 1 x 1 would be
// taken for a resolution.
TEST(JpegDecode, ResolutionFromJfifElseExif) {
    const struct {
        const char* name;
        int unit, x, y;
        double exifX, exifY;
        bool exifCm;
        double wantX, wantY;
    } cases[] = {
        {"JFIF dots per inch", 1, 300, 200, 0, 0, false, 300, 200},
        {"JFIF dots per cm", 2, 100, 100, 0, 0, false, 254, 254},
        {"JFIF wins over EXIF", 1, 300, 300, 150, 150, false, 300, 300},
        {"JFIF aspect only, EXIF inches", 0, 1, 1, 150, 75, false, 150, 75},
        {"no JFIF, EXIF centimetres", -1, 0, 0, 40, 40, true, 101.6, 101.6},
        {"no resolution at all", -1, 0, 0, 0, 0, false, 0, 0},
    };
    const Image image = fixtures::SmoothImage(16, 16, 1, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JpegOptions options;
        options.space = JpegSpace::Gray;
        options.densityUnit = c.unit;
        options.xDensity = c.x;
        options.yDensity = c.y;
        options.exifXDpi = c.exifX;
        options.exifYDpi = c.exifY;
        options.exifCentimetres = c.exifCm;
        Decoded page(fixtures::WriteJpeg(image, options));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        // The margin allows for rounding in the conversion from centimetres, yet would still show
        // 101 or 102 in place of 101.6.
        EXPECT_NEAR(DIB_XResolution(page.dib), c.wantX, 0.05);
        EXPECT_NEAR(DIB_YResolution(page.dib), c.wantY, 0.05);
    }
}

// libjpeg reports a premature end as a warning and fills in the rest, so the reader has to turn
// that one into a failure. Unlike the GIF reader, it gives no bitmap for the part that did arrive.
// The next test covers a warning that has to leave the page intact.
TEST(JpegReader, TruncatedFileIsAnErrorWithLibjpegsMessage) {
    Bytes jpeg = fixtures::WriteJpeg(fixtures::SmoothImage(200, 150, 3, 8));
    jpeg.resize(jpeg.size() / 2);
    Decoded page(jpeg, 0, "cut.jpg");
    EXPECT_EQ(page.dib, nullptr);
    EXPECT_EQ(page.error.code, kErrReadingFile);
    EXPECT_EQ(page.error.text, "cut.jpg: Premature end of JPEG file");
}

TEST(JpegReader, StrayBytesBetweenMarkersOnlyWarn) {
    const Image image = fixtures::SmoothImage(kWidth, kHeight, 3, 8);
    Bytes jpeg = fixtures::WriteJpeg(image);
    // 0xDA starts the scan header. Bytes put in front of it fall between two segments, where
    // libjpeg skips ahead to the next 0xFF.
    const std::size_t sos = FindMarker(jpeg, 0xDA);
    ASSERT_LT(sos, jpeg.size());
    // None of the three bytes is 0xFF, so they can't be taken for a marker themselves.
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(sos), {0x00, 0x11, 0x22});
    Decoded page(jpeg);
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    EXPECT_TRUE(MatchesImage(
        page.dib, kWidth, kHeight, [&](int x, int y) { return ImageRgb(image, x, y); }, kTolerance));
}

// A tiny real image gets huge sizes written into its frame header. The first case needs 65000 *
// 65000, about 4.2 billion bytes, well over the 1 GiB limit. The second needs 900,000,000 bytes,
// which is under that limit, so it has to fail on the coefficients, which libjpeg holds for the
// whole image at two bytes each.
TEST(JpegReader, ClaimedSizesBeyondTheLimitsFailBeforeDecoding) {
    const struct {
        const char* name;
        bool progressive;
        int width, height;
    } cases[] = {
        {"bitmap over 1 GiB", false, 65000, 65000},
        {"progressive coefficients over libjpeg's cap", true, 30000, 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JpegOptions options;
        options.space = JpegSpace::Gray;
        options.progressive = c.progressive;
        Bytes jpeg = fixtures::WriteJpeg(fixtures::SmoothImage(16, 16, 1, 8), options);
        // The frame header's marker depends on the coding: 0xC2 for progressive, 0xC0 for
        // baseline.
        const std::size_t sof = FindMarker(jpeg, c.progressive ? 0xC2 : 0xC0);
        ASSERT_LT(sof, jpeg.size());
        // After the two marker bytes come a two-byte length and one byte of precision, so the
        // height starts at offset 5 and the width at 7, high byte first. A size of 65000 is stored
        // as 0xFD 0xE8.
        jpeg[sof + 5] = std::uint8_t(c.height >> 8), jpeg[sof + 6] = std::uint8_t(c.height);
        jpeg[sof + 7] = std::uint8_t(c.width >> 8), jpeg[sof + 8] = std::uint8_t(c.width);
        Decoded page(jpeg);
        EXPECT_EQ(page.dib, nullptr);
        EXPECT_EQ(page.error.code, kErrReadingFile);
    }
}

TEST(JpegReader, OnePageOnly) {
    const Bytes jpeg = fixtures::WriteJpeg(fixtures::SmoothImage(8, 8, 3, 8));
    // Pages count from 0, so page 1 is the second one. The count must still be 1 although the load
    // fails.
    Decoded second(jpeg, 1, "one.jpg");
    EXPECT_EQ(second.pages, 1);
    EXPECT_EQ(second.dib, nullptr);
    EXPECT_EQ(second.error.code, kErrReadingFile);
    EXPECT_NE(second.error.text.find("no page 1"), std::string::npos) << second.error.text;
}

}  // namespace
