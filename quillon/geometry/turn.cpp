// turn.cpp — quarter turns by row and column transforms.
//
//   turnPage(page, degrees)
//
// Grey and colour pages are walked in square tiles so that both the rows read and the rows
// written stay in cache. 1-bit pages are turned eight rows at a time: eight source bytes
// form an 8x8 bit block that is transposed in a 64-bit word (three exchange steps), giving
// eight output bytes. A half turn reverses rows and the bits inside them.
#include "quillon/geometry/turn.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "quillon/image/bit_order.h"

namespace quillon::geometry {

namespace {

constexpr int kTile = 64;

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


void zeroPadding(Page& page, int channels) {
    for (int y = 0; y < page.height; ++y)
        std::memset(page.row(y) + channels * page.width, 0, page.stride - channels * page.width);
}

// out(x', y') = in(x, y) with (x, y) = source of the turn.
template <int Channels, int Degrees>
void turnBytes(const Page& in, Page& out) {
    for (int ty = 0; ty < out.height; ty += kTile) {
        const int yEnd = std::min(out.height, ty + kTile);
        for (int tx = 0; tx < out.width; tx += kTile) {
            const int xEnd = std::min(out.width, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                std::uint8_t* dst = out.row(y);
                for (int x = tx; x < xEnd; ++x) {
                    const int sx = Degrees == 90 ? y : in.width - 1 - y;
                    const int sy = Degrees == 90 ? in.height - 1 - x : x;
                    std::memcpy(dst + Channels * x, in.row(sy) + Channels * sx, Channels);
                }
            }
        }
    }
    zeroPadding(out, Channels);
}

template <int Channels>
void halfTurnBytes(const Page& in, Page& out) {
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* src = in.row(in.height - 1 - y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < out.width; ++x)
            std::memcpy(dst + Channels * x, src + Channels * (in.width - 1 - x), Channels);
    }
    zeroPadding(out, Channels);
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

void quarterTurnBits(const Page& in, Page& out, bool clockwise) {
    std::memset(out.pixels.get(), 0, out.bytes());
    const int sourceBytes = (in.width + 7) / 8;
    const int outBytes = (out.width + 7) / 8;
    for (int b = 0; b < sourceBytes; ++b) {
        for (int j = 0; j < outBytes; ++j) {
            // Clockwise, output pixel x' comes from source row h-1-x'; otherwise from row x'.
            const std::uint64_t t = transpose8(clockwise ? gatherBlock(in, in.height - 1 - 8 * j, -1, b)
                                                         : gatherBlock(in, 8 * j, 1, b));
            for (int k = 0; k < 8; ++k) {
                const int sx = 8 * b + k;
                if (sx >= in.width) break;
                const int y = clockwise ? sx : in.width - 1 - sx;
                out.row(y)[j] = static_cast<std::uint8_t>(t >> (8 * (7 - k)));
            }
        }
    }
}

void halfTurnBits(const Page& in, Page& out) {
    const int bytes = (in.width + 7) / 8;
    const int shift = bytes * 8 - in.width;  // bits by which the reversed row sits too far right
    std::memset(out.pixels.get(), 0, out.bytes());
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* src = in.row(in.height - 1 - y);
        std::uint8_t* dst = out.row(y);
        for (int i = 0; i < bytes; ++i) {
            const unsigned here = kReversedBits[src[bytes - 1 - i]];
            const unsigned next = i + 1 < bytes ? kReversedBits[src[bytes - 2 - i]] : 0;
            dst[i] = static_cast<std::uint8_t>(shift ? (here << shift) | (next >> (8 - shift)) : here);
        }
    }
}

}  // namespace

Page turnPage(const Page& page, int degrees) {
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees % 90 != 0) return Page{};
    const bool sideways = degrees == 90 || degrees == 270;
    Page out = sideways ? makePage(page.height, page.width, page.bpp, page.yDpi, page.xDpi)
                        : makePage(page.width, page.height, page.bpp, page.xDpi, page.yDpi);
    if (!out.pixels) return out;
    if (degrees == 0) {
        std::memcpy(out.pixels.get(), page.pixels.get(), page.bytes());
        return out;
    }
    if (page.bpp == 1) {
        if (sideways) quarterTurnBits(page, out, degrees == 90);
        else halfTurnBits(page, out);
        return out;
    }
    const bool colour = page.bpp == 24;
    switch (degrees) {
    case 90:
        colour ? turnBytes<3, 90>(page, out) : turnBytes<1, 90>(page, out);
        break;
    case 270:
        colour ? turnBytes<3, 270>(page, out) : turnBytes<1, 270>(page, out);
        break;
    default:
        colour ? halfTurnBytes<3>(page, out) : halfTurnBytes<1>(page, out);
        break;
    }
    return out;
}

}  // namespace quillon::geometry
