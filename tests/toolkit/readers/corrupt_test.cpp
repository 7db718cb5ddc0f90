// corrupt_test.cpp — damaged copies of a fixture of every reader: cut at many lengths,
// bytes flipped where the format must notice, and flips anywhere. Nothing may crash (the
// sanitizer build runs these too); a reader that gives no bitmap has recorded an error.
#include <tiffio.h>

#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"

using fixtures::Bytes;

namespace {

struct Fixture {
    const char* name;
    Bytes bytes;
    std::size_t tail;                // trailing bytes a reader never needs
    std::vector<std::size_t> vital;  // offsets whose flip the reader must refuse
    int page = 0;                    // the page read: the last one
};

fixtures::Palette Grays(int entries) {
    fixtures::Palette palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    return palette;
}

fixtures::TiffPage Tiff(fixtures::Image image, std::uint16_t photometric, std::uint16_t compression) {
    fixtures::TiffPage page;
    page.image = std::move(image);
    page.photometric = photometric;
    page.compression = compression;
    return page;
}

std::vector<Fixture> Fixtures() {
    // A TIFF's last four bytes link to a next directory that is not there.
    constexpr std::size_t kTiffTail = 4;
    std::vector<Fixture> f;
    const fixtures::Image doc1 = fixtures::DocumentPage(96, 64, 1, 1);
    const fixtures::Image gray = fixtures::DocumentPage(64, 48, 1, 8);
    const fixtures::Image rgb = fixtures::SmoothImage(64, 48, 3, 8);
    f.push_back({"TIFF Group 4",
                 fixtures::WriteTiff({Tiff(doc1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)}),
                 kTiffTail,
                 {0, 2}});
    f.push_back({"TIFF LZW grey",
                 fixtures::WriteTiff({Tiff(gray, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)}),
                 kTiffTail,
                 {1, 3}});
    fixtures::TiffPage jpeg = Tiff(rgb, PHOTOMETRIC_RGB, COMPRESSION_JPEG);
    jpeg.jpegYCbCr = true;
    f.push_back({"TIFF JPEG", fixtures::WriteTiff({jpeg}), kTiffTail, {2}});
    fixtures::TiffPage tiled = Tiff(rgb, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE);
    tiled.tileSize = 32;
    f.push_back({"TIFF tiled Deflate", fixtures::WriteTiff({tiled}), kTiffTail, {2}});
    f.push_back({"BMP 24-bit", fixtures::WriteBmp(rgb, {}), 0, {0, 14}});
    fixtures::BmpOptions bmp4;
    bmp4.depth = 4;
    bmp4.palette = Grays(16);
    f.push_back({"BMP 4-bit", fixtures::WriteBmp(fixtures::NoiseImage(33, 17, 1, 4), bmp4), 0, {1, 15}});
    fixtures::BmpOptions rle;
    rle.depth = 8;
    rle.compression = 1;
    rle.palette = Grays(256);
    for (int row = 0; row < 16; ++row)
        rle.rleData.insert(rle.rleData.end(), {20, std::uint8_t(row), 12, 200, 0, 0});
    rle.rleData.insert(rle.rleData.end(), {0, 1});
    f.push_back({"BMP RLE8", fixtures::WriteBmp(fixtures::BlankImage(32, 16, 1, 8), rle), 0, {0}});
    f.push_back({"JPEG baseline", fixtures::WriteJpeg(rgb), 2, {0, 1, 3}});
    fixtures::JpegOptions progressive;
    progressive.progressive = true;
    f.push_back({"JPEG progressive", fixtures::WriteJpeg(rgb, progressive), 2, {2, 3}});
    f.push_back({"PNG RGB", fixtures::WritePng(rgb), 12, {0, 12, 16, 20, 24}});
    fixtures::PngOptions palette;
    palette.palette = Grays(16);
    palette.interlace = true;
    f.push_back(
        {"PNG interlaced palette", fixtures::WritePng(fixtures::NoiseImage(40, 30, 1, 4), palette), 12, {1, 17, 29}});
    fixtures::GifOptions gif;
    gif.palette = Grays(256);
    gif.interlace = true;
    // Image data cut short still gives the rows it has: only the header, the table, the
    // image descriptor and the code size before the data are needed.
    constexpr std::size_t kGifNeeded = 13 + 768 + 10 + 1;
    const Bytes gifBytes = fixtures::WriteGif(fixtures::NoiseImage(40, 30, 1, 8), gif);
    f.push_back({"GIF interlaced", gifBytes, gifBytes.size() - kGifNeeded, {0, 13 + 768}});
    fixtures::PcxOptions pcx;
    pcx.bitsPerPixel = 1;
    const Bytes page = fixtures::WritePcx(doc1, pcx);
    fixtures::PcxOptions pcx24;
    pcx24.planes = 3;
    const Bytes colour = fixtures::WritePcx(rgb, pcx24);
    f.push_back({"DCX", fixtures::WriteDcx({page, colour}), 0, {0, 8, 16 + page.size()}, 1});
    return f;
}

// The bitmap, or an error: never both, never neither.
void ExpectConsistent(const Decoded& page) {
    if (page.dib)
        EXPECT_EQ(page.error.code, 0) << page.error.text;
    else
        EXPECT_NE(page.error.code, 0);
}

TEST(DamagedFiles, EveryIntactFixtureLoads) {
    for (const Fixture& f : Fixtures()) {
        Decoded page(f.bytes, f.page);
        EXPECT_NE(page.dib, nullptr) << f.name << ": " << page.error.text;
    }
}

TEST(DamagedFiles, CutCopiesFailWithAnError) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const std::size_t usable = f.bytes.size() - f.tail;
        std::vector<std::size_t> lengths = {0, 1, 2, 3, 5, 8, 13, 21, 40, 100};
        for (int eighth = 1; eighth < 8; ++eighth)
            lengths.push_back(usable * std::size_t(eighth) / 8);
        lengths.push_back(usable - 1);
        for (std::size_t length : lengths) {
            if (length >= usable)
                continue;
            const Bytes cut(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(length));
            Decoded page(cut, f.page, "cut");
            EXPECT_EQ(page.dib, nullptr) << "cut at " << length << " of " << f.bytes.size();
            EXPECT_NE(page.error.code, 0) << "cut at " << length;
        }
    }
}

TEST(DamagedFiles, FlippedVitalBytesFailWithAnError) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        for (std::size_t offset : f.vital) {
            Bytes flipped = f.bytes;
            flipped[offset] ^= 0xFF;
            Decoded page(flipped, f.page, "flipped");
            EXPECT_EQ(page.dib, nullptr) << "flip at " << offset;
            EXPECT_NE(page.error.code, 0) << "flip at " << offset;
        }
    }
}

// Flips spread over the whole file, one and several at a time, from a fixed seed.
TEST(DamagedFiles, FlipsAnywhereNeverCrashAndStayConsistent) {
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        for (int round = 0; round < 120; ++round) {
            Bytes damaged = f.bytes;
            const int flips = 1 + round % 4;
            for (int i = 0; i < flips; ++i)
                damaged[next() % damaged.size()] ^= std::uint8_t(1 + next() % 255);
            Decoded page(damaged, f.page, "damaged");
            ExpectConsistent(page);
        }
    }
}

}  // namespace
