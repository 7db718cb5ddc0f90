// grey.cpp — see grey.h. packRow compares sixteen levels at a time with SSE2 and takes the
// sign bits as the packed row, which is what makes a global threshold cost a memory pass.
//
// Luminance is computed in 16-bit lanes (the weighted sum plus rounding is at most 65408)
// by a plain loop built twice, for AVX2 and for the baseline, and chosen when the library
// loads: with AVX2's byte shuffles the compiler takes the three channels apart and runs
// thirty-two pixels per step; the baseline (SSE2 has no byte shuffle) stays scalar.
#include "quillon/image/grey.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quillon/image/vector_kernels.h"

namespace quillon {
namespace {

constexpr std::uint8_t reverseBits(unsigned b) {
    unsigned r = 0;
    for (int i = 0; i < 8; ++i)
        r |= ((b >> i) & 1u) << (7 - i);
    return static_cast<std::uint8_t>(r);
}

constexpr auto kReverse = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = reverseBits(i);
    return table;
}();

QUILLON_VECTOR_KERNEL
void luminanceRow(const std::uint8_t* __restrict bgr, std::uint8_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x) {
        const auto sum = static_cast<std::uint16_t>(kBlueWeight * bgr[3 * x] + kGreenWeight * bgr[3 * x + 1] +
                                                    kRedWeight * bgr[3 * x + 2] + 128);
        out[x] = static_cast<std::uint8_t>(sum >> 8);
    }
}

}  // namespace

Page toGrey(const Page& page) {
    Page grey = makePage(page.width, page.height, 8, page.xDpi, page.yDpi);
    if (!grey.pixels)
        return grey;
    const int width = page.width;
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* in = page.row(y);
        std::uint8_t* out = grey.row(y);
        if (page.bpp == 8) {
            std::memcpy(out, in, width);
        } else if (page.bpp == 24) {
            luminanceRow(in, out, width);
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = bitAt(in, x) ? 255 : 0;
        }
    }
    return grey;
}

Page channelToGrey(const Page& page, int channel) {
    Page grey = makePage(page.width, page.height, 8, page.xDpi, page.yDpi);
    if (!grey.pixels)
        return grey;
    const int width = page.width;
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* in = page.row(y) + channel;
        std::uint8_t* out = grey.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = in[3 * x];
    }
    return grey;
}

void packRow(const std::uint8_t* levels, int width, int threshold, std::uint8_t* bits) {
    if (threshold < 0) {
        std::memset(bits, 0xff, (width + 7) / 8);
        return;
    }
    int x = 0;
#if defined(__SSE2__)
    // level > threshold (white) as a signed compare after flipping the sign bit.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold ^ 0x80));
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x)), flip);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, limit)));
        // movemask puts pixel 0 in bit 0; a 1-bit row wants it in the top bit of byte 0.
        bits[x >> 3] = kReverse[mask & 0xff];
        bits[(x >> 3) + 1] = kReverse[mask >> 8];
    }
#endif
    for (; x < width; x += 8) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i)
            byte = (byte << 1) | (x + i >= width || levels[x + i] > threshold ? 1u : 0u);
        bits[x >> 3] = static_cast<std::uint8_t>(byte);
    }
}

Page packBits(const Page& grey, int threshold) {
    Page bw = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    if (!bw.pixels)
        return bw;
    for (int y = 0; y < grey.height; ++y) {
        std::uint8_t* out = bw.row(y);
        std::memset(out, 0, bw.stride);
        packRow(grey.row(y), grey.width, threshold, out);
    }
    return bw;
}

}  // namespace quillon
