// turn.cpp — quarter turns by blocked transposes.
//
//   turnPage(page, degrees)
//
// A quarter turn is a transpose with one axis reversed, so its cost is in the memory
// traffic: rows are read along and written across. The page is walked in tiles or strips
// small enough that both the rows read and the rows written stay in cache. Every depth's
// quarter turn is in the turn kernels (vector_kernels.h), one per set.
//
// Grey pages: inside a tile, blocks of 16x16 bytes are transposed in sixteen SSE2 registers
// (four rounds of byte interleaving), the source rows loaded in the order the output wants
// them. With AVX-512, blocks of 64 output columns by 16 output rows: 64 source rows of
// sixteen bytes, four to a register, transposed by four rounds of vpermt2b into sixteen
// whole output rows of 64 bytes (the notes at kGreyBlockColumns say how), in strips of 64
// output columns each walked down the page.
//
// Colour pages: with AVX2, blocks of 8x8 pixels, each row's eight pixels spread to 32-bit
// lanes, transposed as 8x8 words and packed back; the baseline moves whole pixels with one
// four-byte load and store each, the overlapping fourth byte rewritten by the next pixel.
// With AVX-512, blocks of 16x16 pixels, one register a row: the first of the four rounds of
// pairing registers spreads the pixels to 32-bit lanes and the last packs them back
// (vpermt2b), so a block takes 64 shuffles. The page is walked in strips of sixteen output
// columns from the left, each down the whole page: sixteen source rows read along, and every
// output row written 48 bytes further on, whose lines the strip before left in the cache. A
// block's stores write 64 bytes, the junk after its pixels rewritten by the next strip; the
// strips near the right edge mask theirs.
//
// 1-bit pages are read as a byte image: a 16x16 byte transpose gives sixteen registers,
// each one source byte column over sixteen rows, and movemask then lifts one bit plane at a
// time, which is one output row's sixteen pixels (thirty-two with AVX2, two halves
// transposed side by side). With AVX-512 and GFNI an 8x8 bit block is one gf2p8affine on a
// 64-bit lane and the bytes are moved by vpermt2b, in groups of 128 source rows by eight
// byte columns, a kilobyte in sixteen registers, loaded eight bytes a row and stored sixteen
// bytes an output row (the notes at BitLayout say how). Its groups at the right and bottom
// edges overlap the ones before and reach into the partial bytes, so it needs no plain form
// but on pages smaller than a group. Otherwise byte columns that are not whole bytes, and
// edges short of a whole block, go through the plain forms: 8x8 bit blocks transposed in a
// 64-bit word, and pixel copies.
//
// With AVX-512 the last strip or group of a row overlaps the one before where the page
// does not divide: it writes the same pixels again, which costs less than a plain edge.
// A half turn reverses rows and the bits inside them.
#include "quillon/geometry/turn.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "quillon/image/bit_order.h"
#include "quillon/image/vector_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if QUILLON_HAVE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace quillon {
namespace geometry {

namespace {

constexpr int kTile = 64;        // pixels a side of a cache tile
constexpr int kColourTile = 32;  // colour blocks: 32 source and 32 output rows a tile, so few pages at once
constexpr int kBlock = 16;       // bytes a side of a transposed block
// 1-bit tiles: 16 source byte columns (128 output rows, 16 KB of lines written) by 128
// output bytes. The shape matters little: a 1-bit page stays in the second-level cache and
// the movemasks, one per 32 output pixels, bound the speed.
constexpr int kBitTileColumns = 16;
constexpr int kBitTileBytes = 128;

// A rectangle to walk: output pixels on grey and colour pages; on 1-bit pages source byte
// columns (x) by output bytes (y).
struct Span {
    int x0, x1, y0, y1;
};

// Rows are padded to four bytes, so a row has at most three bytes of padding: storing them
// one by one spares a memset call per row.
void zeroPadding(Page& page, int usedBytes) {
    const int padding = page.stride - usedBytes;
    if (padding == 0)
        return;
    for (int y = 0; y < page.height; ++y) {
        std::uint8_t* end = page.row(y) + page.stride;
        end[-1] = 0;
        if (padding > 1)
            end[-2] = 0;
        if (padding > 2)
            end[-3] = 0;
    }
}

// Where output pixel (x, y) of a clockwise quarter turn comes from.
template <int Degrees>
inline int sourceX(const Page& in, int y) {
    return Degrees == 90 ? y : in.width - 1 - y;
}
template <int Degrees>
inline int sourceY(const Page& in, int x) {
    return Degrees == 90 ? in.height - 1 - x : x;
}

// Pixel by pixel over `span`, in tiles; the form every byte depth falls back on.
template <int Channels, int Degrees>
void turnPixels(const Page& in, Page& out, const Span& span) {
    const std::ptrdiff_t step = Degrees == 90 ? -static_cast<std::ptrdiff_t>(in.stride) : in.stride;
    for (int ty = span.y0; ty < span.y1; ty += kTile) {
        const int yEnd = std::min(span.y1, ty + kTile);
        for (int tx = span.x0; tx < span.x1; tx += kTile) {
            const int xEnd = std::min(span.x1, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                std::uint8_t* dst = out.row(y) + Channels * tx;
                const std::uint8_t* src = in.row(sourceY<Degrees>(in, tx)) + Channels * sourceX<Degrees>(in, y);
                for (int x = tx; x < xEnd; ++x, dst += Channels, src += step)
                    std::memcpy(dst, src, Channels);
            }
        }
    }
}

// Colour, plain: four bytes moved per pixel where a fourth byte exists on both sides (all
// but the last source column and the last output column), the spare byte overwritten next.
// Source rows are read along and output rows written across: stores wait in the store
// buffer where strided loads would stall.
template <int Degrees>
void turnColourPlain(const Page& in, Page& out) {
    const std::ptrdiff_t step = Degrees == 90 ? out.stride : -static_cast<std::ptrdiff_t>(out.stride);
    const int lastColumnRow = Degrees == 90 ? out.height - 1 : 0;  // output row reading the last source column
    const int wide = out.width - 1;
    const int rowsFrom = Degrees == 90 ? 0 : 1, rowsTo = Degrees == 90 ? out.height - 1 : out.height;
    for (int tx = 0; tx < wide; tx += kTile) {
        const int xEnd = std::min(wide, tx + kTile);
        for (int ty = rowsFrom; ty < rowsTo; ty += kTile) {
            const int yEnd = std::min(rowsTo, ty + kTile);
            for (int x = tx; x < xEnd; ++x) {
                const int firstY = Degrees == 90 ? ty : yEnd - 1;  // the output row of the leftmost source pixel
                const std::uint8_t* src = in.row(sourceY<Degrees>(in, x)) + 3 * sourceX<Degrees>(in, firstY);
                std::uint8_t* dst = out.row(firstY) + 3 * x;
                for (int y = ty; y < yEnd; ++y, src += 3, dst += step)
                    std::memcpy(dst, src, 4);
            }
        }
    }
    turnPixels<3, Degrees>(in, out, Span{wide, out.width, 0, out.height});
    turnPixels<3, Degrees>(in, out, Span{0, wide, lastColumnRow, lastColumnRow + 1});
}

void turnColourBaseline(const Page& in, Page& out, bool clockwise) {
    clockwise ? turnColourPlain<90>(in, out) : turnColourPlain<270>(in, out);
}

#if QUILLON_HAVE_AVX2_KERNELS
// Eight pixels of a source row as eight 32-bit lanes, read from the 32 bytes that end
// where they end (so the load never passes the row's last pixel).
QUILLON_AVX2_KERNEL inline __m256i loadPixels8(const std::uint8_t* pixels) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels - 8));
    const __m256i halves = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7));
    return _mm256_shuffle_epi8(halves, _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                                        0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
}

// Eight 32-bit lanes back to 24 bytes; the eight bytes after them are written with junk.
QUILLON_AVX2_KERNEL inline void storePixels8(std::uint8_t* pixels, __m256i v) {
    const __m256i packed =
        _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                                0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels),
                        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7)));
}

// r[k] lane i becomes r[i] lane k.
QUILLON_AVX2_KERNEL inline void transpose8x8(__m256i* r) {
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

// Blocks of 8x8 pixels over `span` (multiples of 8 there); the source column each block
// reads starts at pixel 3 or later, which its loads need.
template <int Degrees>
QUILLON_AVX2_KERNEL void turnColourBlocks(const Page& in, Page& out, const Span& span) {
    const std::uint8_t* source = in.pixels.get();
    std::uint8_t* turned = out.pixels.get();
    const std::ptrdiff_t inStride = in.stride, outStride = out.stride;
    const int inWidth = in.width, inHeight = in.height;
    __m256i rows[8];
    for (int tx = span.x0; tx < span.x1; tx += kColourTile)
        for (int ty = span.y0; ty < span.y1; ty += kColourTile)
            for (int bx = tx; bx < std::min(span.x1, tx + kColourTile); bx += 8)
                for (int by = ty; by < std::min(span.y1, ty + kColourTile); by += 8) {
                    const int column = Degrees == 90 ? by : inWidth - 8 - by;
                    for (int i = 0; i < 8; ++i) {
                        const int sy = Degrees == 90 ? inHeight - 1 - (bx + i) : bx + i;
                        rows[i] = loadPixels8(source + sy * inStride + 3 * column);
                    }
                    transpose8x8(rows);
                    for (int k = 0; k < 8; ++k)
                        storePixels8(turned + (Degrees == 90 ? by + k : by + 7 - k) * outStride + 3 * bx, rows[k]);
                }
}

// Output rows [from, to) whose source columns start at pixel 3 or later, in whole blocks;
// output columns short of the last three pixels, which the junk of a store may reach.
template <int Degrees>
QUILLON_AVX2_KERNEL void turnColourTiled(const Page& in, Page& out) {
    const int from = Degrees == 90 ? std::min(8, out.height) : 0;
    const int to = from + std::max(0, (Degrees == 90 ? out.height - from : out.height - 3)) / 8 * 8;
    const int blockWidth = std::max(0, out.width - 3) / 8 * 8;
    if (to > from && blockWidth > 0)
        turnColourBlocks<Degrees>(in, out, Span{0, blockWidth, from, to});
    turnPixels<3, Degrees>(in, out, Span{0, out.width, 0, from});
    turnPixels<3, Degrees>(in, out, Span{0, out.width, to, out.height});
    turnPixels<3, Degrees>(in, out, Span{blockWidth, out.width, from, to});
}

QUILLON_AVX2_KERNEL void turnColourAvx2(const Page& in, Page& out, bool clockwise) {
    clockwise ? turnColourTiled<90>(in, out) : turnColourTiled<270>(in, out);
}
#endif

#if defined(__SSE2__)
// rows[k] byte i becomes rows[i] byte k: four rounds of interleaving the first eight rows
// with the last eight each rotate the eight-bit index (row, byte) by one place.
inline void transpose16x16(__m128i* rows) {
    __m128i t[kBlock];
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < kBlock / 2; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(rows[i], rows[i + kBlock / 2]);
            t[2 * i + 1] = _mm_unpackhi_epi8(rows[i], rows[i + kBlock / 2]);
        }
        std::memcpy(rows, t, sizeof t);
    }
}

// Grey blocks of 16x16 over the tiles of `span` (multiples of 16 there).
template <int Degrees>
void turnGreyBlocks(const Page& in, Page& out, const Span& span) {
    const std::uint8_t* source = in.pixels.get();
    std::uint8_t* turned = out.pixels.get();
    const std::ptrdiff_t inStride = in.stride, outStride = out.stride;
    const int inWidth = in.width, inHeight = in.height;
    __m128i rows[kBlock];
    for (int ty = span.y0; ty < span.y1; ty += kTile)
        for (int tx = span.x0; tx < span.x1; tx += kTile)
            for (int by = ty; by < std::min(span.y1, ty + kTile); by += kBlock)
                for (int bx = tx; bx < std::min(span.x1, tx + kTile); bx += kBlock) {
                    // Row i of the block is output column bx + i; clockwise its source
                    // column holds output rows by.. in order, otherwise in reverse.
                    const int column = Degrees == 90 ? by : inWidth - kBlock - by;
                    for (int i = 0; i < kBlock; ++i) {
                        const int sy = Degrees == 90 ? inHeight - 1 - (bx + i) : bx + i;
                        rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + sy * inStride + column));
                    }
                    transpose16x16(rows);
                    for (int k = 0; k < kBlock; ++k) {
                        const int y = Degrees == 90 ? by + k : by + kBlock - 1 - k;
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(turned + y * outStride + bx), rows[k]);
                    }
                }
}

// Row addresses of a 1-bit quarter turn, held in locals: the output rows are written
// through byte pointers, which the compiler must otherwise assume may change the pages.
struct BitBlockWalk {
    const std::uint8_t* in;
    std::uint8_t* out;
    std::ptrdiff_t inStride, outStride;
    int inWidth, inHeight;

    BitBlockWalk(const Page& source, Page& turned)
        : in(source.pixels.get()),
          out(turned.pixels.get()),
          inStride(source.stride),
          outStride(turned.stride),
          inWidth(source.width),
          inHeight(source.height) {}

    // The source row that output pixel `x` of every output row comes from.
    template <int Degrees>
    const std::uint8_t* source(int x) const {
        return in + (Degrees == 90 ? inHeight - 1 - x : x) * inStride;
    }
    // The output row that source pixel column `sx` becomes, and the step to the next column's.
    template <int Degrees>
    std::uint8_t* output(int sx) const {
        return out + (Degrees == 90 ? sx : inWidth - 1 - sx) * outStride;
    }
    template <int Degrees>
    std::ptrdiff_t outputStep() const {
        return Degrees == 90 ? outStride : -outStride;
    }
};

// Output pixel of a block that byte i of a movemask lands on: the mask's low byte is pixel
// 7 .. 0 of the first output byte, so bit 7 stays the leftmost pixel.
inline int pixelOfMaskBit(int i) { return i < 8 ? 7 - i : 23 - i; }

// 1-bit: blocks of 16 source byte columns (128 output rows) by 16 output pixels (two
// output bytes); `span` is in source byte columns (x) and output bytes (y).
template <int Degrees>
void turnBitBlocks(const Page& in, Page& out, const Span& span) {
    const BitBlockWalk walk(in, out);
    __m128i rows[kBlock];
    for (int tb = span.x0; tb < span.x1; tb += kBitTileColumns)
        for (int tj = span.y0; tj < span.y1; tj += kBitTileBytes)
            for (int b = tb; b < std::min(span.x1, tb + kBitTileColumns); b += kBlock)
                for (int j = tj; j < std::min(span.y1, tj + kBitTileBytes); j += 2) {
                    for (int i = 0; i < kBlock; ++i)
                        rows[i] = _mm_loadu_si128(
                            reinterpret_cast<const __m128i*>(walk.source<Degrees>(8 * j + pixelOfMaskBit(i)) + b));
                    transpose16x16(rows);
                    for (int k = 0; k < kBlock; ++k) {
                        __m128i plane = rows[k];
                        std::uint8_t* dst = walk.output<Degrees>(8 * (b + k)) + j;
                        for (int bit = 0; bit < 8; ++bit, dst += walk.outputStep<Degrees>()) {
                            const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(plane));
                            std::memcpy(dst, &mask, 2);
                            plane = _mm_add_epi8(plane, plane);
                        }
                    }
                }
}
#endif

template <int Degrees>
void turnGreyBy16(const Page& in, Page& out) {
#if defined(__SSE2__)
    const int blockWidth = out.width / kBlock * kBlock, blockHeight = out.height / kBlock * kBlock;
    turnGreyBlocks<Degrees>(in, out, Span{0, blockWidth, 0, blockHeight});
    turnPixels<1, Degrees>(in, out, Span{blockWidth, out.width, 0, out.height});
    turnPixels<1, Degrees>(in, out, Span{0, blockWidth, blockHeight, out.height});
#else
    turnPixels<1, Degrees>(in, out, Span{0, out.width, 0, out.height});
#endif
}

void turnGreyBaseline(const Page& in, Page& out, bool clockwise) {
    clockwise ? turnGreyBy16<90>(in, out) : turnGreyBy16<270>(in, out);
}

// Transposes an 8x8 bit block; row 0 is the most significant byte, column 0 its top bit.
std::uint64_t transpose8(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// Eight source rows starting at `firstRow` (or counting down from it), one byte column,
// packed with the first row in the top byte; rows outside the page read as zero.
std::uint64_t gatherBlock(const Page& in, int firstRow, int direction, int byteColumn) {
    std::uint64_t block = 0;
    for (int m = 0; m < 8; ++m) {
        const int sy = firstRow + direction * m;
        const std::uint64_t byte = sy >= 0 && sy < in.height ? in.row(sy)[byteColumn] : 0;
        block |= byte << (8 * (7 - m));
    }
    return block;
}

// 8x8 bit blocks over `span` (source byte columns by output bytes); bits past either
// edge come out zero.
void turnBitsPlain(const Page& in, Page& out, bool clockwise, const Span& span) {
    for (int b = span.x0; b < span.x1; ++b) {
        for (int j = span.y0; j < span.y1; ++j) {
            // Clockwise, output pixel x' comes from source row h-1-x'; otherwise from row x'.
            const std::uint64_t t =
                transpose8(clockwise ? gatherBlock(in, in.height - 1 - 8 * j, -1, b) : gatherBlock(in, 8 * j, 1, b));
            for (int k = 0; k < 8; ++k) {
                const int sx = 8 * b + k;
                if (sx >= in.width)
                    break;
                const int y = clockwise ? sx : in.width - 1 - sx;
                out.row(y)[j] = static_cast<std::uint8_t>(t >> (8 * (7 - k)));
            }
        }
    }
}

// The part in whole bytes both ways (so that every bit plane is a whole output row) in
// blocks of `BlockColumns` source byte columns by `BlockBytes` output bytes by `Blocks`, the
// rest by 8x8 bit blocks. Where the
// whole bytes do not end on a block, one more block ends on them, overlapping the one
// before: it writes the same bytes again, which is cheaper than the plain form.
template <int Degrees, int BlockColumns, int BlockBytes, void (*Blocks)(const Page&, Page&, const Span&)>
void quarterTurnBitsBy(const Page& in, Page& out) {
    const int sourceBytes = (in.width + 7) / 8, outBytes = (out.width + 7) / 8;
    const int wholeColumns = in.width / 8, wholeBytes = out.width / 8;
    const int blockColumns = wholeColumns / BlockColumns * BlockColumns,
              blockBytes = wholeBytes / BlockBytes * BlockBytes;
    Blocks(in, out, Span{0, blockColumns, 0, blockBytes});
    const bool columnsLeft = wholeColumns > blockColumns && blockColumns > 0;
    const bool bytesLeft = wholeBytes > blockBytes && blockBytes > 0;
    if (columnsLeft)
        Blocks(in, out, Span{wholeColumns - BlockColumns, wholeColumns, 0, blockBytes});
    if (bytesLeft)
        Blocks(in, out, Span{0, blockColumns, wholeBytes - BlockBytes, wholeBytes});
    if (columnsLeft && bytesLeft)
        Blocks(in, out, Span{wholeColumns - BlockColumns, wholeColumns, wholeBytes - BlockBytes, wholeBytes});
    const int doneColumns = columnsLeft || blockColumns == wholeColumns ? wholeColumns : blockColumns;
    const int doneBytes = bytesLeft || blockBytes == wholeBytes ? wholeBytes : blockBytes;
    turnBitsPlain(in, out, Degrees == 90, Span{doneColumns, sourceBytes, 0, outBytes});
    turnBitsPlain(in, out, Degrees == 90, Span{0, doneColumns, doneBytes, outBytes});
}

void turnBitsBaseline(const Page& in, Page& out, bool clockwise) {
#if defined(__SSE2__)
    clockwise ? quarterTurnBitsBy<90, kBlock, 2, turnBitBlocks<90>>(in, out)
              : quarterTurnBitsBy<270, kBlock, 2, turnBitBlocks<270>>(in, out);
#else
    turnBitsPlain(in, out, clockwise, Span{0, (in.width + 7) / 8, 0, (out.width + 7) / 8});
#endif
}

#if QUILLON_HAVE_AVX2_KERNELS
// As turnBitBlocks, with 32 source rows a block (four output bytes): row i of the block's
// upper half in the low lane and row i + 16 in the high one, so that the same interleaving
// transposes both halves at once and one movemask lifts 32 pixels of an output row.
template <int Degrees>
QUILLON_AVX2_KERNEL void turnBitBlocks32(const Page& in, Page& out, const Span& span) {
    const BitBlockWalk walk(in, out);
    __m256i rows[kBlock], t[kBlock];
    for (int tb = span.x0; tb < span.x1; tb += kBitTileColumns)
        for (int tj = span.y0; tj < span.y1; tj += kBitTileBytes)
            for (int b = tb; b < std::min(span.x1, tb + kBitTileColumns); b += kBlock)
                for (int j = tj; j < std::min(span.y1, tj + kBitTileBytes); j += 4) {
                    for (int i = 0; i < kBlock; ++i) {
                        const int pixel = 8 * j + pixelOfMaskBit(i);
                        rows[i] =
                            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(walk.source<Degrees>(pixel + 16) + b),
                                                reinterpret_cast<const __m128i*>(walk.source<Degrees>(pixel) + b));
                    }
                    for (int round = 0; round < 4; ++round) {
                        for (int i = 0; i < kBlock / 2; ++i) {
                            t[2 * i] = _mm256_unpacklo_epi8(rows[i], rows[i + kBlock / 2]);
                            t[2 * i + 1] = _mm256_unpackhi_epi8(rows[i], rows[i + kBlock / 2]);
                        }
                        std::memcpy(rows, t, sizeof t);
                    }
                    for (int k = 0; k < kBlock; ++k) {
                        __m256i plane = rows[k];
                        std::uint8_t* dst = walk.output<Degrees>(8 * (b + k)) + j;
                        for (int bit = 0; bit < 8; ++bit, dst += walk.outputStep<Degrees>()) {
                            const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(plane));
                            std::memcpy(dst, &mask, 4);
                            plane = _mm256_add_epi8(plane, plane);
                        }
                    }
                }
}

QUILLON_AVX2_KERNEL void turnBitsAvx2(const Page& in, Page& out, bool clockwise) {
    clockwise ? quarterTurnBitsBy<90, kBlock, 4, turnBitBlocks32<90>>(in, out)
              : quarterTurnBitsBy<270, kBlock, 4, turnBitBlocks32<270>>(in, out);
}

// GCC 12's own AVX-512 casts, inserts and extracts start from a self-initialized register,
// which its uninitialized-use analysis reports at every use.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// Lane p of the first (`second`) register of a pair after the round of a 16x16 transpose of
// 32-bit lanes that swaps bit `bit` of the register number with that of the lane number:
// 0 .. 15 are lanes of the register with `bit` clear, 16 .. 31 of the other.
constexpr int pairLane(bool second, int bit, int p) {
    return (p & bit) ? 16 + (second ? p : p & ~bit) : (second ? p | bit : p);
}

// The shuffles of a 16x16 colour block: the first round spreads the two rows' packed pixels
// to 32-bit lanes as it pairs them (vpermt2b), the middle two move lanes (vpermt2d) and the
// last packs the pixels back to three bytes as it pairs (vpermt2b), 48 bytes a row.
struct ColourTurnIndex {
    alignas(64) std::uint8_t spread[2][64];
    alignas(64) std::int32_t lanes[2][2][16];  // [round][second]
    alignas(64) std::uint8_t pack[2][64];
};

constexpr ColourTurnIndex colourTurnIndex() {
    ColourTurnIndex index{};
    for (int second = 0; second < 2; ++second) {
        for (int p = 0; p < 16; ++p) {
            const int spread = pairLane(second, 1, p), pack = pairLane(second, 8, p);
            for (int c = 0; c < 4; ++c)  // the fourth byte of a lane repeats the third
                index.spread[second][4 * p + c] =
                    static_cast<std::uint8_t>(64 * (spread / 16) + 3 * (spread % 16) + std::min(c, 2));
            for (int c = 0; c < 3; ++c)
                index.pack[second][3 * p + c] = static_cast<std::uint8_t>(64 * (pack / 16) + 4 * (pack % 16) + c);
            for (int round = 0; round < 2; ++round)
                index.lanes[round][second][p] = pairLane(second, 2 << round, p);
        }
    }
    return index;
}

constexpr ColourTurnIndex kColourTurnIndex = colourTurnIndex();

// An AVX-512 colour block is 16 pixels a side: a row's 48 bytes fit one register, spread to
// sixteen 32-bit lanes.
constexpr int kColourBlock = 16;
constexpr __mmask64 kColourBlockRow = (std::uint64_t{1} << 48) - 1;

struct ColourTurnShuffles {
    __m512i spread[2], lanes[2][2], pack[2];

    QUILLON_AVX512_KERNEL ColourTurnShuffles()
        : spread{_mm512_load_si512(kColourTurnIndex.spread[0]), _mm512_load_si512(kColourTurnIndex.spread[1])},
          lanes{{_mm512_load_si512(kColourTurnIndex.lanes[0][0]), _mm512_load_si512(kColourTurnIndex.lanes[0][1])},
                {_mm512_load_si512(kColourTurnIndex.lanes[1][0]), _mm512_load_si512(kColourTurnIndex.lanes[1][1])}},
          pack{_mm512_load_si512(kColourTurnIndex.pack[0]), _mm512_load_si512(kColourTurnIndex.pack[1])} {}
};

// Sixteen rows of sixteen pixels, each `rowStep` after the one before, transposed: the row
// stored at `turned` + k `outStep` holds pixel k of each source row in turn. Unmasked, each
// store writes 16 bytes of junk after its 48.
template <bool Masked>
QUILLON_AVX512_KERNEL inline void turnColourBlock16(const std::uint8_t* source, std::ptrdiff_t rowStep,
                                                    std::uint8_t* turned, std::ptrdiff_t outStep,
                                                    const ColourTurnShuffles& s) {
    __m512i r[kColourBlock], t[kColourBlock];
    for (int i = 0; i < kColourBlock; ++i)
        r[i] = _mm512_maskz_loadu_epi8(kColourBlockRow, source + i * rowStep);
    for (int g = 0; g < kColourBlock; g += 2) {
        t[g] = _mm512_permutex2var_epi8(r[g], s.spread[0], r[g + 1]);
        t[g + 1] = _mm512_permutex2var_epi8(r[g], s.spread[1], r[g + 1]);
    }
    for (int g = 0; g < kColourBlock; ++g)
        if ((g & 2) == 0) {
            r[g] = _mm512_permutex2var_epi32(t[g], s.lanes[0][0], t[g | 2]);
            r[g | 2] = _mm512_permutex2var_epi32(t[g], s.lanes[0][1], t[g | 2]);
        }
    for (int g = 0; g < kColourBlock; ++g)
        if ((g & 4) == 0) {
            t[g] = _mm512_permutex2var_epi32(r[g], s.lanes[1][0], r[g | 4]);
            t[g | 4] = _mm512_permutex2var_epi32(r[g], s.lanes[1][1], r[g | 4]);
        }
    for (int g = 0; g < kColourBlock / 2; ++g) {
        r[g] = _mm512_permutex2var_epi8(t[g], s.pack[0], t[g | 8]);
        r[g | 8] = _mm512_permutex2var_epi8(t[g], s.pack[1], t[g | 8]);
    }
    for (int k = 0; k < kColourBlock; ++k) {
        if (Masked)
            _mm512_mask_storeu_epi8(turned + k * outStep, kColourBlockRow, r[k]);
        else
            _mm512_storeu_si512(turned + k * outStep, r[k]);
    }
}

// One strip: output columns x .. x + 15, every output row, in blocks down the page; the last
// block overlaps the one before where the height is not a whole number of blocks.
template <int Degrees, bool Masked>
QUILLON_AVX512_KERNEL void turnColourStrip(const Page& in, Page& out, int x, const ColourTurnShuffles& s) {
    const std::ptrdiff_t rowStep = Degrees == 90 ? -static_cast<std::ptrdiff_t>(in.stride) : in.stride;
    const std::ptrdiff_t outStep = Degrees == 90 ? out.stride : -static_cast<std::ptrdiff_t>(out.stride);
    const std::uint8_t* rows = in.row(Degrees == 90 ? in.height - 1 - x : x);
    const int lastBlock = out.height - kColourBlock;
    // The source column of output rows y .. y + 15: clockwise they are read in order, else in reverse.
    auto column = [&](int y) { return 3 * (Degrees == 90 ? y : in.width - kColourBlock - y); };
    for (int by = 0; by < out.height; by += kColourBlock) {
        const int y = std::min(by, lastBlock);
        turnColourBlock16<Masked>(rows + column(y), rowStep, out.row(Degrees == 90 ? y : y + kColourBlock - 1) + 3 * x,
                                  outStep, s);
    }
}

// Colour with AVX-512, in strips of sixteen output columns (sixteen source rows) from left
// to right; the last strip overlaps the one before. A strip's stores write junk into the
// next strip, which rewrites it, so only the strips that end within a block of the right
// edge mask their stores.
template <int Degrees>
QUILLON_AVX512_KERNEL void turnColourStrips(const Page& in, Page& out) {
    const ColourTurnShuffles shuffles;
    const int lastStrip = out.width - kColourBlock;
    for (int bx = 0; bx < out.width; bx += kColourBlock) {
        const int x = std::min(bx, lastStrip);
        if (x + 2 * kColourBlock <= out.width)
            turnColourStrip<Degrees, false>(in, out, x, shuffles);
        else
            turnColourStrip<Degrees, true>(in, out, x, shuffles);
    }
}

QUILLON_AVX512_KERNEL void turnColourAvx512(const Page& in, Page& out, bool clockwise) {
    if (out.width < kColourBlock || out.height < kColourBlock)
        return turnColourAvx2(in, out, clockwise);
    clockwise ? turnColourStrips<90>(in, out) : turnColourStrips<270>(in, out);
}

// The vpermt2b indices of a sixteen-register transpose's four rounds, for the register of a
// pair whose bit is clear and for the one whose bit is set.
struct RoundIndex {
    alignas(64) std::array<std::uint8_t, 64> rounds[4][2];
};

template <typename IndexOfRound>
constexpr RoundIndex roundIndex(IndexOfRound indexOfRound) {
    RoundIndex index{};
    for (int j = 0; j < 4; ++j)
        for (int high = 0; high < 2; ++high)
            index.rounds[j][high] = indexOfRound(j, high);
    return index;
}

struct RoundShuffles {
    __m512i rounds[4][2];

    QUILLON_AVX512_KERNEL explicit RoundShuffles(const RoundIndex& index) {
        for (int j = 0; j < 4; ++j)
            for (int high = 0; high < 2; ++high)
                rounds[j][high] = _mm512_load_si512(index.rounds[j][high].data());
    }
};

// One round of a sixteen-register transpose: registers J apart are paired, and each pair
// makes the low and the high half of the next round through the round's two shuffles.
// Written for each J so that the compiler keeps the block in registers.
constexpr int kRoundRegisters = 16;

template <int J>
QUILLON_AVX512_KERNEL inline void pairRegisters(__m512i* r, const RoundShuffles& s) {
    __m512i t[kRoundRegisters];
    for (int g = 0; g < kRoundRegisters; ++g)
        if ((g & (1 << J)) == 0) {
            t[g] = _mm512_permutex2var_epi8(r[g], s.rounds[J][0], r[g | 1 << J]);
            t[g | 1 << J] = _mm512_permutex2var_epi8(r[g], s.rounds[J][1], r[g | 1 << J]);
        }
    for (int g = 0; g < kRoundRegisters; ++g)
        r[g] = t[g];
}

// Grey with AVX-512: blocks of 64 output columns by 16 output rows, that is 64 source rows
// of 16 bytes, four rows to a register. Number the source rows i (0 .. 63) and their bytes c
// (0 .. 15): the loads put row i in lane i % 4 of register i / 4, and round j (0 .. 3) of
// pairing registers (vpermt2b) swaps bit j + 2 of i, held by the register number, with bit j
// of c, held by the byte. After round j, register g holds the rows whose bits above j + 2
// are those of g above j, and the bytes whose low j + 1 bits are those of g; byte p holds
// the low j + 3 bits of i above the bits of c from j + 1 on. After the last, register c
// holds byte c of every row in order: one output row's 64 bytes, stored whole.
constexpr int kGreyBlockColumns = 64;
constexpr int kGreyBlockRows = kRoundRegisters;  // one register a row

// Round j's index for the register of a pair whose bit j is `high`.
constexpr std::array<std::uint8_t, 64> greyRoundIndex(int j, int high) {
    std::array<std::uint8_t, 64> index{};
    for (int p = 0; p < 64; ++p) {
        const int row = p >> (3 - j);                               // bits 0 .. j + 2 of i
        const int column = (p & ((1 << (3 - j)) - 1)) << 1 | high;  // bits j .. 3 of c
        const int fromHigh = (row >> (j + 2)) & 1;
        index[p] = static_cast<std::uint8_t>(64 * fromHigh + ((row & ((4 << j) - 1)) << (4 - j) | column));
    }
    return index;
}

constexpr RoundIndex kGreyTurnIndex = roundIndex(greyRoundIndex);

// Sixty-four rows of sixteen bytes, each `rowStep` after the one before, transposed: the row
// stored at `turned` + k `outStep` holds byte k of each source row in turn.
QUILLON_AVX512_KERNEL inline void turnGreyBlock(const std::uint8_t* source, std::ptrdiff_t rowStep,
                                                std::uint8_t* turned, std::ptrdiff_t outStep, const RoundShuffles& s) {
    __m512i r[kGreyBlockRows];
    for (int g = 0; g < kGreyBlockRows; ++g) {
        const std::uint8_t* row = source + 4 * g * rowStep;
        auto load = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i * rowStep)); };
        r[g] = _mm512_inserti32x4(
            _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(load(0)), load(1), 1), load(2), 2), load(3),
            3);
    }
    pairRegisters<0>(r, s);
    pairRegisters<1>(r, s);
    pairRegisters<2>(r, s);
    pairRegisters<3>(r, s);
    for (int k = 0; k < kGreyBlockRows; ++k)
        _mm512_storeu_si512(turned + k * outStep, r[k]);
}

// Strips of 64 output columns from the left, each walked down the page in blocks; the last
// strip and the last block of a strip overlap the ones before where the page does not
// divide. A strip reads 64 source rows along, the lines of each used by four blocks in a row.
template <int Degrees>
QUILLON_AVX512_KERNEL void turnGreyStrips(const Page& in, Page& out) {
    const RoundShuffles shuffles(kGreyTurnIndex);
    const std::ptrdiff_t rowStep = Degrees == 90 ? -static_cast<std::ptrdiff_t>(in.stride) : in.stride;
    const std::ptrdiff_t outStep = Degrees == 90 ? out.stride : -static_cast<std::ptrdiff_t>(out.stride);
    const int lastStrip = out.width - kGreyBlockColumns, lastBlock = out.height - kGreyBlockRows;
    for (int bx = 0; bx < out.width; bx += kGreyBlockColumns) {
        const int x = std::min(bx, lastStrip);
        const std::uint8_t* rows = in.row(Degrees == 90 ? in.height - 1 - x : x);
        for (int by = 0; by < out.height; by += kGreyBlockRows) {
            const int y = std::min(by, lastBlock);
            turnGreyBlock(rows + (Degrees == 90 ? y : in.width - kGreyBlockRows - y), rowStep,
                          out.row(Degrees == 90 ? y : y + kGreyBlockRows - 1) + x, outStep, shuffles);
        }
    }
}

QUILLON_AVX512_KERNEL void turnGreyAvx512(const Page& in, Page& out, bool clockwise) {
    if (out.width < kGreyBlockColumns || out.height < kGreyBlockRows)
        return turnGreyBaseline(in, out, clockwise);
    clockwise ? turnGreyStrips<90>(in, out) : turnGreyStrips<270>(in, out);
}

// 1-bit with AVX-512, in groups of 128 source rows (sixteen output bytes) by eight source
// byte columns (64 output rows), a kilobyte in sixteen registers. Number a group's pixels by
// j, the output byte (4 bits), m, the row within its eight (3 bits, the bit of the output
// byte), b, the byte column (3 bits) and k, the bit within the source byte (3 bits, the
// output row within eight). Register g is loaded with output byte j = g's eight rows, eight
// bytes each: its bytes hold (b, m) from the low bit up. Four rounds of pairing registers
// (vpermt2b) each swap one bit of the register number with one of the byte's place: the
// first j0 with b0, also moving m to the low three bits, so that each 64-bit lane is an 8x8
// bit block of one byte column; one gf2p8affine a register transposes those blocks, m
// giving way to k; the next rounds swap j1 with b1, j2 with b2 and j3 with k2. Then register
// g holds b = g % 8 and k2 = g / 8, each 16-byte lane l is output row 8 b + 4 k2 + l, and its
// bytes are j in order: sixteen bytes of that row, stored one lane at a time.
struct BitLayout {
    int place[6];      // the pixel bit at each bit of a byte's place in its register, low first
    int registers[4];  // the pixel bit at each bit of the register number
};

// Pixel bits: b0 .. b2, then m0 .. m2 (k0 .. k2 after the affine), then j0 .. j3.
constexpr int kB = 0, kM = 3, kJ = 6;
constexpr BitLayout kBitLayouts[] = {
    {{kB, kB + 1, kB + 2, kM, kM + 1, kM + 2}, {kJ, kJ + 1, kJ + 2, kJ + 3}},  // as loaded
    {{kM, kM + 1, kM + 2, kJ, kB + 1, kB + 2}, {kB, kJ + 1, kJ + 2, kJ + 3}},  // then the affine
    {{kM, kM + 1, kM + 2, kJ, kJ + 1, kB + 2}, {kB, kB + 1, kJ + 2, kJ + 3}},
    {{kM, kM + 1, kM + 2, kJ, kJ + 1, kJ + 2}, {kB, kB + 1, kB + 2, kJ + 3}},
    {{kJ, kJ + 1, kJ + 2, kJ + 3, kM, kM + 1}, {kB, kB + 1, kB + 2, kM + 2}},  // as stored
};

// The pixel bits set at byte `place` of register `reg`.
constexpr int pixelBits(const BitLayout& layout, int reg, int place) {
    int bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= ((place >> i) & 1) << layout.place[i];
    for (int i = 0; i < 4; ++i)
        bits |= ((reg >> i) & 1) << layout.registers[i];
    return bits;
}

// Round r's index for the register of a pair whose bit r is `high`: where in the pair
// (0 .. 63 the register with bit r clear, 64 .. 127 the other) each byte comes from.
constexpr std::array<std::uint8_t, 64> bitRoundIndex(int r, int high) {
    std::array<std::uint8_t, 64> index{};
    const BitLayout &from = kBitLayouts[r], &to = kBitLayouts[r + 1];
    for (int place = 0; place < 64; ++place) {
        const int wanted = pixelBits(to, high << r, place);
        for (int source = 0; source < 128; ++source)
            if (pixelBits(from, (source / 64) << r, source % 64) == wanted)
                index[place] = static_cast<std::uint8_t>(source);
    }
    return index;
}

constexpr RoundIndex kBitTurnIndex = roundIndex(bitRoundIndex);

constexpr int kBitGroupColumns = 8;  // source byte columns of a group
constexpr int kBitGroupBytes = 16;   // output bytes of a group
constexpr int kBitGroupRegisters = kRoundRegisters;
// Groups side by side in a tile: its 512 source rows are read along, their lines serving
// eight groups in a row from the first-level cache, and each output row is written 64 bytes
// at a time (two ran no faster, eight 20 % slower).
constexpr int kBitTileGroups = 4;

struct BitGroupShuffles : RoundShuffles {
    // Byte i of each 64-bit lane selects bit 7 - i, so the affine's result byte i is bit column i.
    __m512i bitColumns;

    QUILLON_AVX512_KERNEL BitGroupShuffles()
        : RoundShuffles(kBitTurnIndex), bitColumns(_mm512_set1_epi64(0x0102040810204080ll)) {}
};

// Eight bytes of each of eight rows, the first in the low lane: pairs of rows in 16 bytes,
// four of them put together.
QUILLON_AVX512_KERNEL inline __m512i loadRowBytes(const std::uint8_t* const* rows) {
    __m128i pairs[4];
    for (int i = 0; i < 4; ++i) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2 * i]));
        pairs[i] =
            _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(rows[2 * i + 1])));
    }
    return _mm512_inserti32x4(
        _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(pairs[0]), pairs[1], 1), pairs[2], 2), pairs[3],
        3);
}

// One group: `source` is the row of output pixel 8 j of the group's first output byte, at
// its first byte column, and `rowStep` the step to the next output pixel's row; `turned` is
// the output row of the group's first source pixel column, at its first output byte, and
// `outStep` the step to the next column's. Clipped, output pixels from `pixels` on read
// zeros; Partial, only output rows below `rows` are stored. The loads and the stores are
// unrolled by pragma, their bodies being past GCC's own limit, so that the group stays in
// registers. A row's address is a base plus up to seven steps, each one addressing form
// (as running sums the compiler chained 128 additions, 4 % slower). The group is kept out
// of line: inlined into the walk, the compiler hoists all 128 row offsets into stack slots.
template <bool Clipped, bool Partial>
[[gnu::noinline]] QUILLON_AVX512_KERNEL void turnBitGroup(const std::uint8_t* source, std::ptrdiff_t rowStep,
                                                          int pixels, std::uint8_t* turned, std::ptrdiff_t outStep,
                                                          int rows, const BitGroupShuffles& s) {
    alignas(8) static const std::uint8_t kZeros[8] = {};
    __m512i v[kBitGroupRegisters];
    const std::ptrdiff_t step3 = 3 * rowStep, step5 = 5 * rowStep, step7 = 7 * rowStep;
#pragma GCC unroll 16
    for (int g = 0; g < kBitGroupRegisters; ++g) {
        const std::uint8_t* row[8];
        if (Clipped) {
            for (int m = 0; m < 8; ++m)
                row[m] = 8 * g + m < pixels ? source + (8 * g + m) * rowStep : kZeros;
        } else {
            const std::uint8_t* base = source + 8 * g * rowStep;
            const std::uint8_t* steps[8] = {
                base,         base + rowStep,   base + 2 * rowStep, base + step3, base + 4 * rowStep,
                base + step5, base + 2 * step3, base + step7};
            std::copy(steps, steps + 8, row);
        }
        v[g] = loadRowBytes(row);
    }
    pairRegisters<0>(v, s);
    for (int g = 0; g < kBitGroupRegisters; ++g)
        v[g] = _mm512_gf2p8affine_epi64_epi8(s.bitColumns, v[g], 0);
    pairRegisters<1>(v, s);
    pairRegisters<2>(v, s);
    pairRegisters<3>(v, s);
    const std::ptrdiff_t outStep3 = 3 * outStep;
#pragma GCC unroll 16
    for (int g = 0; g < kBitGroupRegisters; ++g) {
        const int first = 8 * (g % 8) + 4 * (g / 8);
        std::uint8_t* base = turned + first * outStep;
        std::uint8_t* row[4] = {base, base + outStep, base + 2 * outStep, base + outStep3};
        const __m128i lanes[4] = {_mm512_castsi512_si128(v[g]), _mm512_extracti32x4_epi32(v[g], 1),
                                  _mm512_extracti32x4_epi32(v[g], 2), _mm512_extracti32x4_epi32(v[g], 3)};
        for (int lane = 0; lane < 4; ++lane)
            if (!Partial || first + lane < rows)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row[lane]), lanes[lane]);
    }
}

// The page in tiles of four groups' output bytes by the whole width, each walked left to
// right; the last group of a row of groups and the last of a tile overlap the ones before
// where the page does not divide, the first reaching into a partial byte column (whose
// output rows past the page it does not store) and the second into a partial output byte
// (whose pixels past the page read as zeros).
template <int Degrees>
QUILLON_AVX512_KERNEL void turnBitGroups(const Page& in, Page& out) {
    const BitGroupShuffles shuffles;
    const int sourceBytes = (in.width + 7) / 8, outBytes = (out.width + 7) / 8;
    const std::ptrdiff_t rowStep = Degrees == 90 ? -static_cast<std::ptrdiff_t>(in.stride) : in.stride;
    const std::ptrdiff_t outStep = Degrees == 90 ? out.stride : -static_cast<std::ptrdiff_t>(out.stride);
    const std::uint8_t* firstRow = in.row(Degrees == 90 ? in.height - 1 : 0);
    std::uint8_t* firstOut = out.row(Degrees == 90 ? 0 : out.height - 1);
    for (int tile = 0; tile < outBytes; tile += kBitTileGroups * kBitGroupBytes)
        for (int bx = 0; bx < sourceBytes; bx += kBitGroupColumns) {
            const int column = std::min(bx, sourceBytes - kBitGroupColumns);
            const int rows = std::min(8 * kBitGroupColumns, in.width - 8 * column);
            for (int by = tile; by < std::min(outBytes, tile + kBitTileGroups * kBitGroupBytes); by += kBitGroupBytes) {
                const int j = std::min(by, outBytes - kBitGroupBytes);
                const int pixels = out.width - 8 * j;
                const std::uint8_t* source = firstRow + 8 * j * rowStep + column;
                std::uint8_t* turned = firstOut + 8 * column * outStep + j;
                const bool clipped = pixels < 8 * kBitGroupBytes, partial = rows < 8 * kBitGroupColumns;
                if (clipped || partial)
                    turnBitGroup<true, true>(source, rowStep, pixels, turned, outStep, rows, shuffles);
                else
                    turnBitGroup<false, false>(source, rowStep, pixels, turned, outStep, rows, shuffles);
            }
        }
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

QUILLON_AVX512_KERNEL void turnBitsAvx512(const Page& in, Page& out, bool clockwise) {
    if (in.width < 8 * kBitGroupColumns || out.width < 8 * kBitGroupBytes)
        return turnBitsAvx2(in, out, clockwise);
    clockwise ? turnBitGroups<90>(in, out) : turnBitGroups<270>(in, out);
}
#endif

// Half turns: each output row is a source row reversed, by the row kernels.
void halfTurn(const Page& in, Page& out) {
    const TurnKernels& kernels = kTurnKernels.chosen();
    const auto reverse = in.bpp == 1 ? kernels.reverseBits : in.bpp == 8 ? kernels.reverseGrey : kernels.reverseColour;
    for (int y = 0; y < out.height; ++y)
        reverse(in.row(in.height - 1 - y), out.row(y), in.width);
    zeroPadding(out, (out.width * out.bpp + 7) / 8);
}

template <int Degrees>
void quarterTurn(const Page& in, Page& out) {
    switch (in.bpp) {
    case 1:
        kTurnKernels.chosen().turnBits(in, out, Degrees == 90);
        zeroPadding(out, (out.width + 7) / 8);
        return;
    case 8:
        kTurnKernels.chosen().turnGrey(in, out, Degrees == 90);
        zeroPadding(out, out.width);
        return;
    default:
        kTurnKernels.chosen().turnColour(in, out, Degrees == 90);
        zeroPadding(out, 3 * out.width);
        return;
    }
}

// Row reversal for half turns. Grey: a plain loop, which the compiler vectorizes for AVX2
// with byte shuffles. Colour: pixels copied as four bytes, the spare byte rewritten next;
// with AVX2, eight pixels a round in 32-bit lanes. 1-bit: the bytes reversed with their
// bits (a table, or nibble shuffles with AVX2), then the row moved left by the bits the
// reversed row's padding put in front.
QUILLON_KERNEL_BODY void reverseGrey(const std::uint8_t* in, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x)
        out[x] = in[width - 1 - x];
}

// Pixels from..width-1 of the reversed row; four bytes are moved only where both rows have
// a pixel after the one moved (not the first and last output pixels).
void reverseColourFrom(const std::uint8_t* in, std::uint8_t* out, int from, int width) {
    for (int x = from; x < width; ++x) {
        const std::uint8_t* pixel = in + 3 * (width - 1 - x);
        if (x == 0 || x == width - 1)
            std::memcpy(out + 3 * x, pixel, 3);
        else
            std::memcpy(out + 3 * x, pixel, 4);
    }
}

void reverseColourBaseline(const std::uint8_t* in, std::uint8_t* out, int width) {
    reverseColourFrom(in, out, 0, width);
}

// Moves `bytes` bytes of a row left by `shift` bits (0 .. 7) in place, zeros coming in.
void shiftLeftFrom(std::uint8_t* row, int from, int bytes, int shift) {
    if (shift == 0)
        return;
    for (int i = from; i < bytes; ++i) {
        const unsigned next = i + 1 < bytes ? row[i + 1] : 0;
        row[i] = static_cast<std::uint8_t>((row[i] << shift) | (next >> (8 - shift)));
    }
}

void reverseBitsBaseline(const std::uint8_t* in, std::uint8_t* out, int width) {
    const int bytes = (width + 7) / 8;
    for (int i = 0; i < bytes; ++i)
        out[i] = kReversedBits[in[bytes - 1 - i]];
    shiftLeftFrom(out, 0, bytes, bytes * 8 - width);
}

#if QUILLON_HAVE_AVX2_KERNELS
QUILLON_AVX2_KERNEL void reverseColourAvx2(const std::uint8_t* in, std::uint8_t* out, int width) {
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int x = 0;
    // The load reads eight bytes before its pixels and the store writes eight after them.
    for (; x + 11 <= width; x += 8)
        storePixels8(out + 3 * x, _mm256_permutevar8x32_epi32(loadPixels8(in + 3 * (width - 8 - x)), backwards));
    reverseColourFrom(in, out, x, width);
}

// 32 bytes reversed in order and in their bits.
QUILLON_AVX2_KERNEL inline __m256i reverse32(__m256i v) {
    const __m256i byteOrder = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                               15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i nibbles = _mm256_setr_epi8(0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15,  //
                                             0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15);
    const __m256i low = _mm256_set1_epi8(0x0F);
    v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, byteOrder), 0x4E);
    const __m256i high = _mm256_shuffle_epi8(nibbles, _mm256_and_si256(v, low));  // low nibble, reversed, goes high
    const __m256i lowPart = _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
    return _mm256_or_si256(_mm256_slli_epi16(high, 4), lowPart);
}

QUILLON_AVX2_KERNEL void reverseBitsAvx2(const std::uint8_t* in, std::uint8_t* out, int width) {
    const int bytes = (width + 7) / 8, shift = bytes * 8 - width;
    int i = 0;
    for (; i + 32 <= bytes; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            reverse32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + bytes - 32 - i))));
    for (; i < bytes; ++i)
        out[i] = kReversedBits[in[bytes - 1 - i]];
    if (shift == 0)
        return;
    // Byte i takes the top of byte i + 1: sixteen-bit shifts, masked back to bytes.
    const __m256i keepHigh = _mm256_set1_epi8(static_cast<char>(0xFF << shift));
    const __m256i keepLow = _mm256_set1_epi8(static_cast<char>(0xFF >> (8 - shift)));
    const __m128i left = _mm_cvtsi32_si128(shift), right = _mm_cvtsi32_si128(8 - shift);
    i = 0;
    for (; i + 33 <= bytes; i += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi16(here, left), keepHigh),
                                            _mm256_and_si256(_mm256_srl_epi16(next, right), keepLow)));
    }
    shiftLeftFrom(out, i, bytes, shift);
}
#endif

}  // namespace
}  // namespace geometry

const KernelTable<TurnKernels> kTurnKernels = {{
    {geometry::turnGreyBaseline, geometry::turnColourBaseline, geometry::turnBitsBaseline,
     KernelVariants<geometry::reverseGrey>::baseline, geometry::reverseColourBaseline, geometry::reverseBitsBaseline},
#if QUILLON_HAVE_AVX2_KERNELS
    // avx2: the grey turn of the baseline
    {geometry::turnGreyBaseline, geometry::turnColourAvx2, geometry::turnBitsAvx2,
     KernelVariants<geometry::reverseGrey>::avx2, geometry::reverseColourAvx2, geometry::reverseBitsAvx2},
    {geometry::turnGreyAvx512, geometry::turnColourAvx512, geometry::turnBitsAvx512,
     KernelVariants<geometry::reverseGrey>::avx2, geometry::reverseColourAvx2, geometry::reverseBitsAvx2},
#endif
}};

namespace geometry {

Page turnPage(const Page& page, int degrees) {
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees % 90 != 0)
        return Page{};
    const bool sideways = degrees == 90 || degrees == 270;
    Page out = sideways ? makePage(page.height, page.width, page.bpp, page.yDpi, page.xDpi)
                        : makePage(page.width, page.height, page.bpp, page.xDpi, page.yDpi);
    if (!out.pixels)
        return out;
    switch (degrees) {
    case 0:
        std::memcpy(out.pixels.get(), page.pixels.get(), page.bytes());
        break;
    case 90:
        quarterTurn<90>(page, out);
        break;
    case 270:
        quarterTurn<270>(page, out);
        break;
    default:
        halfTurn(page, out);
        break;
    }
    return out;
}

}  // namespace geometry
}  // namespace quillon
