// gif_test.cpp — the GIF reader over fixtures written by giflib.
#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"

using fixtures::Bytes;
using fixtures::GifOptions;
using fixtures::Image;
using fixtures::Palette;
using fixtures::Rgb8;

namespace {

// Neither size is a multiple of 8, so the interlace passes end unevenly, and a 29-byte row of
// 8-bit pixels has to be padded to 32 bytes in a bitmap.
constexpr int kWidth = 29, kHeight = 19;

// Blue alone tells up to 256 entries apart: 29 is odd, so i * 29 modulo 256 doesn't repeat. Entry
// 10, for example, is {30, 195, 34}, as 290 wraps to 34. Green stays between 73 and 200, so no
// entry is white unless a test puts it there.
Palette TestPalette(int entries) {
    Palette palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({std::uint8_t(i * 3), std::uint8_t(200 - i / 2), std::uint8_t(i * 29)});
    return palette;
}

TEST(GifReader, ReadsTheFirstImageWithItsTable) {
    const struct {
        const char* name;
        int bits;
        bool interlace, localTable;
        int transparent;
    } cases[] = {
        {"global table", 8, false, false, -1},
        {"interlaced", 8, true, false, -1},
        {"local table", 4, false, true, -1},
        {"transparent index", 2, true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image indices = fixtures::NoiseImage(kWidth, kHeight, 1, c.bits);
        GifOptions options;
        options.palette = TestPalette(1 << c.bits);
        options.interlace = c.interlace;
        options.localTable = c.localTable;
        options.transparentIndex = c.transparent;
        Decoded page(fixtures::WriteGif(indices, options));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(page.pages, 1);
        // The 2-bit and 4-bit cases are expected at 8 bits too: the bitmap's depth doesn't follow
        // the size of the file's table.
        EXPECT_EQ(DIB_Depth(page.dib), 8);
        EXPECT_EQ(DIB_PixelType(page.dib), kPixelPalette);
        EXPECT_TRUE(MatchesImage(page.dib, kWidth, kHeight, [&](int x, int y) {
            // A transparent index of -1 matches no pixel, so three of the cases read the palette
            // throughout. In the last case index 2 has to come out white, not as its own table
            // colour.
            const int index = indices.at(x, y);
            return index == c.transparent ? Rgb8{255, 255, 255} : options.palette[std::size_t(index)];
        }));
    }
}

TEST(GifReader, ScreenNotCoveredByTheImageIsWhite) {
    const Image indices = fixtures::NoiseImage(10, 6, 1, 8);
    GifOptions options;
    options.palette = TestPalette(256);  // full table: the whitest entry stands in
    // With 256 entries in use there is no free one to add for the uncovered screen, so this entry
    // supplies the exact white that the margins are compared with.
    options.palette[77] = {255, 255, 255};
    options.screenWidth = 16;
    options.screenHeight = 9;
    options.left = 4;
    options.top = 2;
    Decoded page(fixtures::WriteGif(indices, options));
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    EXPECT_TRUE(MatchesImage(page.dib, 16, 9, [&](int x, int y) {
        // The 10 x 6 image at (4, 2) covers columns 4 to 13 and rows 2 to 7 of the 16 x 9 screen.
        // That leaves a margin on each side, so a swapped or ignored offset shows.
        const bool inside = x >= 4 && x < 14 && y >= 2 && y < 8;
        return inside ? options.palette[indices.at(x - 4, y - 2)] : Rgb8{255, 255, 255};
    }));
}

// The global table taken out of a file written with one (the image has no local table).
Bytes WithoutColourTable(Bytes gif) {
    constexpr std::size_t kPackedField = 10, kTableStart = 13;
    constexpr std::uint8_t kGlobalTableFlag = 0x80;
    // The low three bits of the packed field hold the table size as a power of two, less one. A
    // value of 1 gives 3 << 2 = 12 bytes, which is four RGB entries.
    const std::size_t tableBytes = 3u << ((gif[kPackedField] & 7) + 1);
    gif[kPackedField] &= std::uint8_t(~kGlobalTableFlag);
    // Clearing the flag isn't enough: a reader then expects the next block at byte 13 and would
    // take leftover colours for block data.
    gif.erase(gif.begin() + kTableStart, gif.begin() + std::ptrdiff_t(kTableStart + tableBytes));
    return gif;
}

TEST(GifReader, FileWithoutAnyColourTableGetsAGreyRamp) {
    for (int bits : {1, 2, 4}) {
        SCOPED_TRACE(bits);
        const Image indices = fixtures::NoiseImage(kWidth, kHeight, 1, bits);
        Decoded page(WithoutColourTable(fixtures::WriteGif(indices, {TestPalette(1 << bits)})));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        // The indices spread evenly over 0 to 255. Two bits give a top of 3 and greys 0, 85, 170
        // and 255; four bits give steps of 17.
        const int top = (1 << bits) - 1;
        EXPECT_TRUE(
            MatchesImage(page.dib, kWidth, kHeight, [&](int x, int y) { return Gray8(indices.at(x, y) * 255 / top); }));
    }
}

TEST(GifReader, DataThatStopsEarlyKeepsTheRowsItGave) {
    // Where decoding stops depends on how the noise was compressed, so only the first 8 rows are
    // compared with the source, and the last row with white.
    constexpr int kSide = 60, kKeptRows = 8;
    const Image indices = fixtures::NoiseImage(kSide, kSide, 1, 7);
    const GifOptions options{TestPalette(128)};  // entry 128 free for white
    const Bytes whole = fixtures::WriteGif(indices, options);
    auto original = [&](int x, int y) { return options.palette[indices.at(x, y)]; };

    // Without the closing blocks (the data's end and the trailer) giflib's last line fails.
    Decoded unclosed(Bytes(whole.begin(), whole.end() - 2));
    ASSERT_NE(unclosed.dib, nullptr) << unclosed.error.text;
    // All the pixel data is still there, so even the row on which giflib reports failure has to
    // match.
    EXPECT_TRUE(MatchesImage(unclosed.dib, kSide, kSide, original));

    Decoded half(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
    ASSERT_NE(half.dib, nullptr) << half.error.text;
    for (int x = 0; x < kSide; ++x) {
        for (int y = 0; y < kKeptRows; ++y)
            ASSERT_EQ(fixtures::PixelRgb(half.dib, x, y), original(x, y)) << x << ", " << y;
        // The bottom row lies beyond the cut, so it shows the fill and not decoded pixels.
        ASSERT_EQ(fixtures::PixelRgb(half.dib, x, kSide - 1), (Rgb8{255, 255, 255})) << x;
    }
}

TEST(GifReader, FileCutInsideItsHeaderGivesGiflibsMessage) {
    Bytes gif = fixtures::WriteGif(fixtures::NoiseImage(50, 50, 1, 8), {TestPalette(256)});
    // The signature and screen descriptor take 13 bytes, so the cut falls before any image data
    // and there are no rows to keep.
    gif.resize(11);
    Decoded page(gif, 0, "cut.gif");
    EXPECT_EQ(page.dib, nullptr);
    EXPECT_EQ(page.error.code, kErrReadingFile);
    // Finding the prefix at position 0 checks that the message starts with the file's name and
    // leaves giflib's wording open.
    EXPECT_EQ(page.error.text.rfind("cut.gif: ", 0), 0u) << page.error.text;
}

}  // namespace
