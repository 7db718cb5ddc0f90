// dcx_test.cpp — the DCX reader and its PCX pages, written from the formats' definitions.
#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Palette;
using fixtures::PcxOptions;
using fixtures::Rgb8;

namespace {

// 21 pixels fill no whole number of bytes at 1, 2 or 4 bits, so rows end inside a byte.
constexpr int kWidth = 21, kHeight = 9;

// Components wrap modulo 256. The colours are far from a grey ramp, entry 1 being {9, 252, 41}, so
// a reader that ignored the table would be noticed. Zero entries give an empty palette.
Palette TestPalette(int entries) {
    Palette palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({std::uint8_t(i * 9), std::uint8_t(255 - i * 3), std::uint8_t(i * 41)});
    return palette;
}

struct PcxCase {
    const char* name;
    int bits, planes;
    bool rle;
    int paletteEntries;  // 0: none
    // Depth expected of the bitmap. The layouts with 2 bits per pixel come out at 4.
    int depth;
};

const PcxCase kCases[] = {
    {"1 bit", 1, 1, true, 0, 1},
    {"1 bit x 2 planes", 1, 2, true, 16, 4},
    {"1 bit x 4 planes", 1, 4, true, 16, 4},
    {"2 bits packed", 2, 1, true, 16, 4},
    {"4 bits packed", 4, 1, false, 16, 4},
    {"8 bits with the 256-colour table", 8, 1, true, 256, 8},
    {"8 bits without a table", 8, 1, false, 0, 8},
    {"24 bits in three planes", 8, 3, true, 0, 24},
};

Image PageImage(const PcxCase& c) {
    // Planes add bits to one index: 1 bit x 4 planes gives values 0 to 15. Three planes are
    // separate colour channels of 8 bits each.
    const int valueBits = c.planes == 3 ? 8 : c.bits * c.planes;
    return fixtures::NoiseImage(kWidth, kHeight, c.planes == 3 ? 3 : 1, valueBits);
}

Rgb8 Expected(const PcxCase& c, const Image& image, const Palette& palette, int x, int y) {
    if (c.planes == 3)
        return ImageRgb(image, x, y);
    const int v = image.at(x, y);
    // Must come before the test for a missing table: the 1-bit case has none either, and its value
    // 1 would otherwise be expected as grey 1 and not white.
    if (c.depth == 1)
        return Gray8(v ? 255 : 0);
    if (c.paletteEntries == 0)
        return Gray8(v);
    return palette[std::size_t(v)];
}

// All layouts go into one DCX, so page i must match kCases[i], images[i] and palettes[i]. A page
// located wrongly shows up as another layout's depth or pixels.
TEST(DcxReader, EveryPageWithEveryPcxLayout) {
    std::vector<Bytes> pcxPages;
    std::vector<Image> images;
    std::vector<Palette> palettes;
    for (const PcxCase& c : kCases) {
        images.push_back(PageImage(c));
        palettes.push_back(TestPalette(c.paletteEntries));
        PcxOptions options;
        options.bitsPerPixel = c.bits;
        options.planes = c.planes;
        options.rle = c.rle;
        options.palette = palettes.back();
        // The two resolutions differ so that swapped axes fail the checks.
        options.xDpi = 200;
        options.yDpi = 100;
        pcxPages.push_back(fixtures::WritePcx(images.back(), options));
    }
    const Bytes dcx = fixtures::WriteDcx(pcxPages);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const PcxCase& c = kCases[i];
        SCOPED_TRACE(c.name);
        Decoded page(dcx, int(i));
        // The count covers the whole file, whichever page was asked for.
        EXPECT_EQ(page.pages, int(std::size(kCases)));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Depth(page.dib), c.depth);
        EXPECT_EQ(DIB_XResolution(page.dib), 200);
        EXPECT_EQ(DIB_YResolution(page.dib), 100);
        EXPECT_TRUE(MatchesImage(page.dib, kWidth, kHeight,
                                 [&](int x, int y) { return Expected(c, images[i], palettes[i], x, y); }));
    }
}

TEST(DcxReader, PageTableLimitsAndBadPages) {
    PcxOptions bilevel;
    bilevel.bitsPerPixel = 1;
    const Bytes pcx = fixtures::WritePcx(fixtures::NoiseImage(kWidth, kHeight, 1, 1), bilevel);
    const Bytes two = fixtures::WriteDcx({pcx, pcx});
    Bytes cut = two;
    // The second page lies last, so the cut falls in its data and the table still lists two pages.
    cut.resize(cut.size() - 10);
    Bytes offsetPastEnd = two;
    // The table follows the 4-byte signature, so the second entry starts at byte 8. Its low bytes
    // make the offset at least 65535, far past this small file.
    offsetPastEnd[8] = offsetPastEnd[9] = 0xFF;  // second page's offset
    // A zero entry ends the table, here before the first page; the message then gives the last
    // page as -1.
    Bytes empty = {0xB1, 0x68, 0xDE, 0x3A, 0, 0, 0, 0};
    const struct {
        const char* name;
        const Bytes* bytes;
        // `page` counts from 0, while `pages` is the total, which must be reported even though
        // each of these loads fails.
        int page, pages;
        const char* text;
    } cases[] = {
        {"beyond the last page", &two, 2, 2, "d.dcx: there is no page 2 (pages 0 to 1)"},
        {"page data cut off", &cut, 1, 2, "d.dcx: the PCX data ends early"},
        {"offset past the end", &offsetPastEnd, 1, 2, "d.dcx: page 1 lies beyond the end of the file"},
        {"empty table", &empty, 0, 0, "d.dcx: there is no page 0 (pages 0 to -1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded page(*c.bytes, c.page, "d.dcx");
        EXPECT_EQ(page.pages, c.pages);
        EXPECT_EQ(page.dib, nullptr);
        EXPECT_EQ(page.error.code, kErrReadingFile);
        EXPECT_EQ(page.error.text, c.text);
    }
}

TEST(DcxReader, TableStopsAt1023Pages) {
    PcxOptions bilevel;
    bilevel.bitsPerPixel = 1;
    const Bytes pcx = fixtures::WritePcx(fixtures::NoiseImage(3, 2, 1, 1), bilevel);
    Bytes dcx = fixtures::WriteDcx(std::vector<Bytes>(1030, pcx));
    // Page 1022 is the last of the 1023 that count, and it must still load. The seven copies
    // beyond it are left out of the total without an error.
    Decoded page(dcx, 1022);
    EXPECT_EQ(page.pages, 1023);
    EXPECT_NE(page.dib, nullptr) << page.error.text;
}

}  // namespace
