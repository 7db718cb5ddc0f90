// bmp_test.cpp — the BMP reader over files written from the format's definition.
#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"

using fixtures::BmpOptions;
using fixtures::Bytes;
using fixtures::Image;
using fixtures::Palette;
using fixtures::Rgb8;

namespace {

// 23 pixels make most row widths end unevenly: 23 bits at 1 bit leave a partly used byte, and 69
// bytes at 24 bits are padded to 72.
constexpr int kWidth = 23, kHeight = 13;

// The casts wrap modulo 256, so entry 100 is {155, 244, 20}. The first component falls by one per
// entry, which keeps up to 256 entries distinct, and no entry is black.
Palette TestPalette(int entries) {
    Palette palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({std::uint8_t(255 - i), std::uint8_t(i * 5), std::uint8_t(i * 13)});
    return palette;
}

// A component as it comes back through a mask of `bits` bits.
std::uint8_t ThroughMask(int v, int bits) {
    // Rounds v to the nearest of the mask's steps, then expands it with truncation. For v = 100
    // and 5 bits, max is 31, the step is 3227 / 255 = 12 and the result 3060 / 31 = 98. With 8
    // bits v comes back unchanged.
    const int max = (1 << bits) - 1;
    return std::uint8_t((v * max + 127) / 255 * 255 / max);
}

struct BmpCase {
    const char* name;
    int header, depth;
    std::uint32_t compression = 0;
    // Red, green, blue order. They stay zero where the layout follows from the depth alone.
    std::uint32_t masks[3] = {0, 0, 0};
    // The 10-bit masks also list 8 here, because the source samples hold no more than 8 bits.
    int maskBits[3] = {8, 8, 8};  // precision each colour keeps
    bool topDown = false;
    // Depth expected of the bitmap, with 0 meaning the file's own. 565 stays at 16 bits, while the
    // 444, blue-high and 10-bit layouts are expected at 24.
    int outDepth = 0;
};

TEST(BmpReader, ReadsEveryHeaderDepthAndMaskLayout) {
    const BmpCase cases[] = {
        {"core 1-bit", 12, 1},
        {"core 4-bit", 12, 4},
        {"core 8-bit", 12, 8},
        {"core 24-bit", 12, 24},
        {"OS/2 short header 8-bit", 16, 8},
        {"OS/2 64-byte header 24-bit", 64, 24},
        {"info 1-bit", 40, 1},
        {"info 4-bit", 40, 4},
        {"info 8-bit top-down", 40, 8, 0, {}, {8, 8, 8}, true},
        {"info 16-bit 555", 40, 16, 0, {}, {5, 5, 5}},
        {"info 24-bit", 40, 24},
        {"info 24-bit top-down", 40, 24, 0, {}, {8, 8, 8}, true},
        {"info 32-bit", 40, 32},
        {"info bit fields 565", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, {5, 6, 5}},
        {"info bit fields 444", 40, 16, 3, {0x0F00, 0x00F0, 0x000F}, {4, 4, 4}, false, 24},
        {"info bit fields, blue high", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000}, {8, 8, 8}, false, 24},
        {"52-byte header 565", 52, 16, 3, {0xF800, 0x07E0, 0x001F}, {5, 6, 5}},
        {"56-byte header 32-bit masks", 56, 32, 3, {0xFF0000, 0xFF00, 0xFF}},
        {"v4 header 24-bit", 108, 24},
        {"v5 header 8-bit", 124, 8},
        {"v5 header 10-bit masks", 124, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF}, {8, 8, 8}, false, 24},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool indexed = c.depth <= 8;
        // Indexed samples are as wide as the file's depth, so each one is a valid index into the
        // palette of 1 << depth entries set below.
        const Image image = fixtures::NoiseImage(kWidth, kHeight, indexed ? 1 : 3, indexed ? c.depth : 8);
        BmpOptions options;
        options.headerBytes = c.header;
        options.depth = c.depth;
        options.compression = c.compression;
        options.topDown = c.topDown;
        for (int i = 0; i < 3; ++i)
            options.masks[i] = c.masks[i];
        if (indexed)
            options.palette = TestPalette(1 << c.depth);
        Decoded page(fixtures::WriteBmp(image, options));
        // A fatal assertion, since the checks after it use the bitmap. One failing layout
        // therefore ends the test and the later ones do not run.
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Depth(page.dib), c.outDepth ? c.outDepth : c.depth);
        EXPECT_EQ(DIB_IsTopDown(page.dib), c.topDown);
        // The expected colours do not depend on topDown, so both row orders must give the same
        // picture. The final 1 is the tolerance: step 12 of 31 is 98.7, which a reader may round
        // to 99 where ThroughMask gives 98.
        EXPECT_TRUE(MatchesImage(
            page.dib, kWidth, kHeight,
            [&](int x, int y) {
                if (indexed)
                    return options.palette[image.at(x, y)];
                return Rgb8{ThroughMask(image.at(x, y, 0), c.maskBits[0]),
                            ThroughMask(image.at(x, y, 1), c.maskBits[1]),
                            ThroughMask(image.at(x, y, 2), c.maskBits[2])};
            },
            1));
    }
}

TEST(BmpReader, ShortColourTablesLeaveTheRestBlack) {
    // The samples use all 8 bits, so many indices lie past the 16 colours that the file stores.
    const Image image = fixtures::NoiseImage(kWidth, kHeight, 1, 8);
    const struct {
        const char* name;
        // A biClrUsed of 0 normally stands for all 256 colours at this depth. A reader that
        // believed it here would take pixel bytes for colours, so the start of the pixels has to
        // bound the table.
        std::uint32_t colorsUsed;
    } cases[] = {{"biClrUsed says 16", 16}, {"table ends at the pixel offset", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpOptions options;
        options.depth = 8;
        options.palette = TestPalette(16);
        options.colorsUsed = c.colorsUsed;
        Decoded page(fixtures::WriteBmp(image, options));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_TRUE(MatchesImage(page.dib, kWidth, kHeight, [&](int x, int y) {
            const int index = image.at(x, y);
            // Index 15 gives the last stored colour, {240, 75, 195}; index 16 and up must give
            // zero components.
            return index < 16 ? options.palette[std::size_t(index)] : Rgb8{};
        }));
    }
}

// Rows of indices, top row first, from a picture drawn as text.
std::vector<std::vector<int>> Rows(std::initializer_list<std::vector<int>> rows) { return rows; }

// RLE data starts at the bottom row, so each picture reads in the opposite order to its data. The
// run of 8 in a 6-pixel row draws nothing, and neither does the run after it, yet the row before
// them is kept. Data that merely stops without an end marker is accepted.
TEST(BmpReader, RunLengthEncodingWithDeltaEndOfLineAndRunsOffTheImage) {
    const struct {
        const char* name;
        int depth;
        std::uint32_t compression;
        // First case: 3,5 draws three 5s; 0,3 copies 1, 2, 3 and skips a pad byte; 0,0 ends the
        // row. After two 7s, 0,2,1,1 moves one right and one up to x = 3 of the third row, where
        // three 9s fit. In RLE4 a byte holds two pixels, so 6,0x12 gives 1, 2, 1, 2, 1, 2.
        Bytes data;
        std::vector<std::vector<int>> picture;  // top row first
    } cases[] = {
        {"RLE8 runs, absolute run, delta, end of line, end of bitmap",
         8,
         1,
         {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 2, 7, 0, 2, 1, 1, 3, 9, 0, 0, 6, 4, 0, 1},
         Rows({{4, 4, 4, 4, 4, 4}, {0, 0, 0, 9, 9, 9}, {7, 7, 0, 0, 0, 0}, {5, 5, 5, 1, 2, 3}})},
        {"RLE8 run past the right edge stops and keeps the rows",
         8,
         1,
         {3, 5, 0, 0, 8, 2, 3, 3},
         Rows({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {5, 5, 5, 0, 0, 0}})},
        {"RLE8 data ending without end of bitmap",
         8,
         1,
         {6, 1, 0, 0, 6, 2},
         Rows({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1}})},
        {"RLE4 alternating runs and absolute nibbles",
         4,
         2,
         {6, 0x12, 0, 0, 0, 4, 0x34, 0x56, 2, 0x70, 0, 1},
         Rows({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {3, 4, 5, 6, 7, 0}, {1, 2, 1, 2, 1, 2}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpOptions options;
        options.depth = c.depth;
        options.compression = c.compression;
        options.palette = TestPalette(1 << c.depth);
        options.rleData = c.data;
        // The blank image gives the 6 x 4 size and the depth; the expected pixels come from
        // rleData.
        Decoded page(fixtures::WriteBmp(fixtures::BlankImage(6, 4, 1, c.depth), options));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_TRUE(MatchesImage(page.dib, 6, 4, [&](int x, int y) {
            // Pixels that the data skips count as index 0, which is {255, 0, 0} in this palette
            // and not black.
            return options.palette[std::size_t(c.picture[std::size_t(y)][std::size_t(x)])];
        }));
    }
}

TEST(BmpReader, ResolutionFromTheHeader) {
    BmpOptions options;
    // 11811 pixels per metre are 299.9994 per inch and 7874 are 199.9996, so the reader has to
    // round: truncation would give 299 and 199.
    options.pixelsPerMetreX = 11811;
    options.pixelsPerMetreY = 7874;
    Decoded page(fixtures::WriteBmp(fixtures::NoiseImage(4, 4, 3, 8), options));
    ASSERT_NE(page.dib, nullptr);
    EXPECT_EQ(DIB_XResolution(page.dib), 300);
    EXPECT_EQ(DIB_YResolution(page.dib), 200);
}

TEST(BmpReader, UnreadableFilesGiveClearErrors) {
    const Bytes good = fixtures::WriteBmp(fixtures::NoiseImage(40, 30, 3, 8), {});
    // The pixels alone take 40 x 30 x 3 = 3600 bytes, so 2000 bytes end inside them with the
    // headers whole.
    Bytes cut(good.begin(), good.begin() + 2000);
    Bytes badHeader = good;
    badHeader[14] = 8;  // header size 8: no such version
    Bytes png = good;
    png[30] = 5;  // BI_PNG
    Bytes huge = good;
    // Sets the low two bytes of the 32-bit width and height. The file keeps its size, so a claim
    // of about 12.9 GB must end in the cut-off error.
    huge[18] = huge[19] = huge[22] = huge[23] = 0xFF;  // 65535 x 65535
    const struct {
        const Bytes* bytes;
        const char* text;
    } cases[] = {
        {&cut, "b.bmp: the BMP pixel data is cut off"},
        {&badHeader, "b.bmp: unknown BMP header size"},
        {&png, "b.bmp: unsupported BMP depth or compression"},
        {&huge, "b.bmp: the BMP pixel data is cut off"},
    };
    for (const auto& c : cases) {
        // The name passed here is the prefix that the expected messages begin with.
        Decoded page(*c.bytes, 0, "b.bmp");
        EXPECT_EQ(page.dib, nullptr);
        EXPECT_EQ(page.error.code, kErrReadingFile);
        EXPECT_EQ(page.error.text, c.text);
    }
}

// A bottom-up bit-field BMP with an alpha mask, written by hand: the fixture writer knows
// no alpha. `header` 40 puts the four masks after it (BI_ALPHABITFIELDS), 108 and 124 in it.
Bytes AlphaBmp(const Image& argb, int header, int depth, const std::uint32_t masks[4]) {
    constexpr std::uint32_t kBitfields = 3, kAlphaBitfields = 6;
    const std::uint32_t maskBytes = header == 40 ? 16 : 0;
    // Rows are padded to 4 bytes: 23 pixels of 16 bits are 46 bytes, stored as 48.
    const std::uint32_t rowBytes = std::uint32_t((argb.width * depth + 31) / 32 * 4);
    const std::uint32_t offset = 14 + std::uint32_t(header) + maskBytes;
    // Zero filling covers the row padding and the header fields that are not set below.
    Bytes b(offset + rowBytes * std::uint32_t(argb.height), 0);
    // Writes the low `bytes` bytes of v, least significant first, as BMP stores its numbers.
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(b.size()), 4);
    put(10, offset, 4);
    put(14, std::uint32_t(header), 4);
    put(18, std::uint32_t(argb.width), 4);
    put(22, std::uint32_t(argb.height), 4);
    put(26, 1, 2);
    put(28, std::uint32_t(depth), 2);
    put(30, header == 40 ? kAlphaBitfields : kBitfields, 4);
    // Offset 54 is 14 + 40. That is just past a 40-byte header and also where the longer headers
    // keep their mask fields, so one loop serves both.
    for (int i = 0; i < 4; ++i)
        put(54 + 4 * std::size_t(i), masks[i], 4);
    for (int y = 0; y < argb.height; ++y)
        for (int x = 0; x < argb.width; ++x) {
            std::uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {  // red, green, blue, alpha
                const std::uint32_t mask = masks[c];
                // The largest value the mask can hold: 0xF000 gives 15. A sample of 200 then
                // becomes 200 * 15 / 255 = 11 and is stored as 0xB000.
                const std::uint32_t max = mask >> __builtin_ctz(mask);
                v |= (argb.at(x, y, c) * max / 255) << __builtin_ctz(mask);
            }
            // The top row of the image goes last in the file, as a positive height means
            // bottom-up.
            put(offset + std::size_t(argb.height - 1 - y) * rowBytes + std::size_t(x * depth / 8), v, depth / 8);
        }
    return b;
}

TEST(BmpReader, AlphaMaskIsLaidOnWhite) {
    const std::uint32_t argb32[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const std::uint32_t argb16[4] = {0x0F00, 0x00F0, 0x000F, 0xF000};
    const struct {
        const char* name;
        int header, depth;
        const std::uint32_t* masks;
        // A 4-bit step is 255 / 15 = 17, and AlphaBmp truncates. A lower colour darkens the result
        // and a lower alpha lightens it, so the two do not add up: one step plus 1 for rounding is
        // enough.
        int tolerance;
    } cases[] = {
        {"v5 header, 32 bits", 124, 32, argb32, 1},
        {"v4 header, 16 bits 4444", 108, 16, argb16, 18},
        {"info header, BI_ALPHABITFIELDS", 40, 32, argb32, 1},
    };
    const Image argb = fixtures::NoiseImage(kWidth, kHeight, 4, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded page(AlphaBmp(argb, c.header, c.depth, c.masks));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_TRUE(MatchesImage(
            page.dib, kWidth, kHeight, [&](int x, int y) { return ImageRgb(argb, x, y); }, c.tolerance));
    }
}

// If this alpha were applied, the whole page would turn white; the stored colours must come back
// instead.
TEST(BmpReader, AlphaThatIsZeroEverywhereIsNoAlpha) {
    Image rgb0 = fixtures::NoiseImage(kWidth, kHeight, 4, 8);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rgb0.at(x, y, 3) = 0;
    const std::uint32_t argb32[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    Decoded page(AlphaBmp(rgb0, 124, 32, argb32));
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    EXPECT_TRUE(MatchesImage(page.dib, kWidth, kHeight, [&](int x, int y) {
        // Takes the three colours directly, since ImageRgb supplies the laid-on-white colours in
        // the test above.
        return Rgb8{std::uint8_t(rgb0.at(x, y, 0)), std::uint8_t(rgb0.at(x, y, 1)), std::uint8_t(rgb0.at(x, y, 2))};
    }));
}

}  // namespace
