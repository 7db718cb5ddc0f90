// grey.h — pixel forms: reading bits, luminance, and conversions between depths.
//
//   bitAt(row, x)              the 1-bit sample (1 white, 0 black)
//   luminance(bgr)             grey level of a blue-green-red pixel (ITU-R BT.601 weights)
//   luminanceRow(bgr, out, n)  the same for n pixels, vectorized where the processor allows
//   greyRow(page, y, out)      row y as grey levels (1-bit: 0/255; colour: luminance)
//   greyAt(page, x, y)         one pixel as a grey level
//   toGrey(page)               an 8-bit page of the same size (1-bit: 0/255; colour: luminance)
//   channelToGrey(page, c)     an 8-bit page from one channel of a colour page (0 blue..2 red)
//   packBits(grey, threshold)  a 1-bit page: levels <= threshold become black
//
// The conversions return an empty Page when memory is short.
#pragma once

#include <cstdint>

#include "quillon/page.h"

namespace quillon {

inline bool bitAt(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void clearBit(std::uint8_t* row, int x) {
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
}
inline void setBit(std::uint8_t* row, int x) {
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
}

// Weights out of 256.
constexpr int kBlueWeight = 29;
constexpr int kGreenWeight = 150;
constexpr int kRedWeight = 77;

inline std::uint8_t luminance(const std::uint8_t* bgr) {
    return static_cast<std::uint8_t>((kBlueWeight * bgr[0] + kGreenWeight * bgr[1] + kRedWeight * bgr[2] + 128) >> 8);
}

void luminanceRow(const std::uint8_t* bgr, std::uint8_t* out, int width);

// Writes `page.width` levels into `out`.
void greyRow(const Page& page, int y, std::uint8_t* out);

inline std::uint8_t greyAt(const Page& page, int x, int y) {
    const std::uint8_t* row = page.row(y);
    switch (page.bpp) {
    case 8:
        return row[x];
    case 24:
        return luminance(row + 3 * x);
    default:
        return bitAt(row, x) ? 255 : 0;
    }
}

Page toGrey(const Page& page);
Page channelToGrey(const Page& page, int channel);

// Packs one row of levels into 1-bit: black (0) where level <= threshold[x] (or the
// single `threshold` value). `bits` receives (width + 7) / 8 bytes; padding bits are white.
void packRow(const std::uint8_t* levels, int width, int threshold, std::uint8_t* bits);
Page packBits(const Page& grey, int threshold);

}  // namespace quillon
