// Quarter turns against a per-pixel reference, on sizes that leave partial bytes.
#include "quillon/geometry/turn.h"
#include "quillon/image/vector_kernels.h"

#include "tests/fixtures/synthetic_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quillon::testing {
namespace {

Page pattern(int width, int height, int bpp) {
    return pageFrom(width, height, bpp, 300,
                    [](int x, int y, int c) { return ((x * 31 + y * 17 + c * 5) * 2654435761u) >> 24; });
}

// Where output pixel (x, y) of a clockwise turn comes from.
void sourceOf(int degrees, const Page& in, int x, int y, int& sx, int& sy) {
    switch (degrees) {
    case 90:
        sx = y;
        sy = in.height - 1 - x;
        break;
    case 180:
        sx = in.width - 1 - x;
        sy = in.height - 1 - y;
        break;
    case 270:
        sx = in.width - 1 - y;
        sy = x;
        break;
    default:
        sx = x;
        sy = y;
        break;
    }
}

// Samples of `out` that differ from the pixel the turn by `degrees` should have put there.
int mismatches(const Page& in, const Page& out, int degrees) {
    int wrong = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = 0, sy = 0;
            sourceOf(degrees, in, x, y, sx, sy);
            for (int c = 0; c < (in.bpp == 24 ? 3 : 1); ++c)
                wrong += levelAt(out, x, y, c) != levelAt(in, sx, sy, c);
        }
    return wrong;
}

// Rows of a 1-bit page whose last byte has a bit set past the width.
int rowsWithBitsPastTheWidth(const Page& page) {
    const int used = page.width % 8;
    int rows = 0;
    if (page.bpp == 1 && used != 0)
        for (int y = 0; y < page.height; ++y)
            rows += (page.row(y)[page.width / 8] & (0xFF >> used)) != 0;
    return rows;
}

// Whole blocks and tails on both sides: 1-bit rows of 32 whole bytes and a partial one,
// grey and colour blocks of 16 and 8 with odd edges left over, whole bytes that end inside a
// block (an overlapping last block), pages thinner than a block, and 1-bit tiles of 256
// rows by 32 byte columns with a partial tile of columns and an overlapping one of rows.
// AVX-512 colour blocks of 16 pixels: turned pages one block wide and high, a block and one
// pixel (the last strip and row overlapping), and widths whose last two strips end within a
// block of the edge; its grey blocks of 64 columns by 16 rows: exactly one, one and a pixel,
// two and a pixel; its 1-bit groups of 64 source columns by 128 rows: exactly one, one and a
// pixel both ways (the last groups overlapping and reaching into partial bytes), a byte more
// both ways, and a partial group in a second tile of 512 rows.
constexpr struct {
    int width, height;
} kSizes[] = {{1, 1},     {13, 7},    {8, 16},   {37, 21},   {64, 3},   {3, 70},   {259, 133}, {128, 16},
              {133, 259}, {1031, 47}, {200, 75}, {365, 601}, {16, 16},  {16, 17},  {31, 32},   {47, 40},
              {16, 64},   {17, 65},   {20, 129}, {33, 191},  {64, 128}, {65, 129}, {72, 136},  {71, 1031}};

TEST(Turn, EveryQuarterTurnOnEveryDepthMatchesTheReference) {
    for (int bpp : {1, 8, 24})
        for (const auto& size : kSizes) {
            Page in = pattern(size.width, size.height, bpp);
            in.yDpi = 200;
            for (int degrees : {0, 90, 180, 270}) {
                const Page out = geometry::turnPage(in, degrees);
                ASSERT_TRUE(out.pixels);
                const bool sideways = degrees % 180 != 0;
                EXPECT_EQ(out.width, sideways ? in.height : in.width);
                EXPECT_EQ(out.height, sideways ? in.width : in.height);
                EXPECT_EQ(out.xDpi, sideways ? 200 : 300);
                EXPECT_EQ(out.yDpi, sideways ? 300 : 200);
                EXPECT_EQ(mismatches(in, out, degrees), 0)
                    << bpp << " bpp " << size.width << "x" << size.height << " by " << degrees;
            }
        }
}

TEST(Turn, KernelsOfEverySetMatchTheReference) {
    for (KernelSet set : runnableKernelSets())
        for (int bpp : {1, 8, 24})
            for (const auto& size : kSizes) {
                const Page in = pattern(size.width, size.height, bpp);
                for (int degrees : {90, 270}) {
                    Page out = makePage(in.height, in.width, bpp, 300, 300);
                    std::memset(out.pixels.get(), 0xFF, out.bytes());  // so that bits left unwritten show
                    const auto& kernels = kTurnKernels[set];
                    (bpp == 1   ? kernels.turnBits
                     : bpp == 8 ? kernels.turnGrey
                                : kernels.turnColour)(in, out, degrees == 90);
                    EXPECT_EQ(mismatches(in, out, degrees), 0) << kernelSetName(set) << " " << bpp << " bpp "
                                                               << size.width << "x" << size.height << " by " << degrees;
                    EXPECT_EQ(rowsWithBitsPastTheWidth(out), 0)
                        << kernelSetName(set) << " " << size.width << "x" << size.height << " by " << degrees;
                }
            }
}

TEST(Turn, RowReversalKernelsOfEverySetMatchTheReference) {
    // Widths around the 32-byte and eight-pixel rounds and the tails after them, and 1-bit
    // rows whose padding moves the reversed bits; each kernel writes exactly its row's bytes.
    for (KernelSet set : runnableKernelSets())
        for (int bpp : {1, 8, 24})
            for (int width : {1, 2, 7, 8, 9, 11, 12, 19, 31, 32, 33, 64, 65, 255, 256, 259, 263, 300, 1001}) {
                const int bytes = (width * bpp + 7) / 8;
                std::vector<std::uint8_t> in(bytes), out(bytes, 0xAA);
                for (int i = 0; i < bytes; ++i)
                    in[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
                const auto& kernels = kTurnKernels[set];
                (bpp == 1   ? kernels.reverseBits
                 : bpp == 8 ? kernels.reverseGrey
                            : kernels.reverseColour)(in.data(), out.data(), width);
                std::vector<std::uint8_t> expected(bytes, 0);
                const int channels = bpp / 8;
                for (int x = 0; x < width; ++x) {
                    if (bpp == 1) {
                        const int bit = (in[(width - 1 - x) / 8] >> (7 - (width - 1 - x) % 8)) & 1;
                        expected[x / 8] |= static_cast<std::uint8_t>(bit << (7 - x % 8));
                    } else {
                        for (int c = 0; c < channels; ++c)
                            expected[channels * x + c] = in[channels * (width - 1 - x) + c];
                    }
                }
                EXPECT_EQ(out, expected) << kernelSetName(set) << " " << bpp << " bpp, width " << width;
            }
}

TEST(Turn, FourQuarterTurnsGiveThePageBack) {
    const Page in = pattern(29, 11, 1);
    Page page = geometry::turnPage(in, 90);
    for (int i = 0; i < 3; ++i)
        page = geometry::turnPage(page, 90);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            ASSERT_EQ(levelAt(page, x, y), levelAt(in, x, y));
}

TEST(Turn, RefusesAnglesThatAreNotQuarterTurns) { EXPECT_FALSE(geometry::turnPage(pattern(5, 5, 8), 45).pixels); }

}  // namespace
}  // namespace quillon::testing
