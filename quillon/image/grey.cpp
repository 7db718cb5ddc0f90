// grey.cpp — see grey.h. packRow compares sixteen levels at a time with SSE2 (thirty-two
// with AVX2) and takes the sign bits as the packed row, which is what makes a global
// threshold cost a memory pass.
//
// Luminance: the weighted sum plus rounding is at most 65408, so it fits 16 bits. The AVX2
// kernel (vector_kernels.h) loads eight pixels at a time, their 24 bytes spread over the
// two 128-bit lanes, and shuffles each pixel into b g r g; one multiply-add of bytes gives
// 29 b + 99 g and 77 r + 51 g (green's 150 split so that neither half passes the signed
// 16-bit limit) and a second adds the halves. The baseline kernel is a plain loop.
#include "quillon/image/grey.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "quillon/image/bit_order.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quillon/image/vector_kernels.h"
#if QUILLON_HAVE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace quillon {
namespace {

// A byte of a 1-bit row as its eight grey levels.
constexpr auto kBitLevels = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            table[b][i] = (b >> (7 - i)) & 1 ? 255 : 0;
    return table;
}();

// Every third byte; with AVX2 the compiler gathers them with byte shuffles.
QUILLON_KERNEL_BODY
void channelRow(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x)
        out[x] = in[3 * x];
}

void luminanceRowScalar(const std::uint8_t* bgr, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x)
        out[x] = luminance(bgr + 3 * x);
}

#if QUILLON_HAVE_AVX2_KERNELS
constexpr int kGreenWithBlue = 99;  // kGreenWeight split so that each pair sum stays below 2^15
constexpr int kGreenWithRed = kGreenWeight - kGreenWithBlue;

// Luminance of eight pixels as eight 32-bit sums; reads 32 bytes from `bgr`.
QUILLON_AVX2_KERNEL inline __m256i weightedSums8(const std::uint8_t* bgr) {
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);                         // bytes 0..15 | 12..27
    const __m256i bgrg = _mm256_setr_epi8(0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10,  //
                                          0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10);
    const __m256i weights =
        _mm256_set1_epi32(kBlueWeight | kGreenWithBlue << 8 | kRedWeight << 16 | kGreenWithRed << 24);
    const __m256i v = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgr)), spread);
    const __m256i halves = _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, bgrg), weights);
    return _mm256_madd_epi16(halves, _mm256_set1_epi16(1));
}

QUILLON_AVX2_KERNEL void luminanceRowAvx2(const std::uint8_t* bgr, std::uint8_t* out, int width) {
    constexpr int kBlock = 32;
    // A block's last load ends 3 x 24 + 32 = 104 bytes, just under 35 pixels, past its start.
    constexpr int kBlockReach = 35;
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + kBlockReach <= width; x += kBlock) {
        const std::uint8_t* p = bgr + 3 * x;
        // Packing works per lane: the words hold pixels 0-3 8-11 | 4-7 12-15 (and 16.. alike).
        __m256i low = _mm256_packus_epi32(weightedSums8(p), weightedSums8(p + 24));
        __m256i high = _mm256_packus_epi32(weightedSums8(p + 48), weightedSums8(p + 72));
        low = _mm256_srli_epi16(_mm256_add_epi16(low, half), 8);
        high = _mm256_srli_epi16(_mm256_add_epi16(high, half), 8);
        const __m256i levels = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), inOrder);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), levels);
    }
    luminanceRowScalar(bgr + 3 * x, out + x, width - x);
}

// GCC 12's own AVX-512 casts start from a self-initialized register, which its
// uninitialized-use analysis reports at every use.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Luminance with AVX-512: vpermb spreads sixteen pixels (48 bytes of one load) to b g r g
// in 32-bit lanes, and one multiply-add of bytes gives the two halves of each sum as words;
// the word sums, with the rounding half added, hold each level in their second byte, which
// two vpermt2b gather from four registers (64 pixels a round).
QUILLON_AVX512_KERNEL inline __m512i roundedSums16(const std::uint8_t* bgr, __m512i spread) {
    const __m512i weights =
        _mm512_set1_epi32(kBlueWeight | kGreenWithBlue << 8 | kRedWeight << 16 | kGreenWithRed << 24);
    const __m512i halves = _mm512_maddubs_epi16(_mm512_permutexvar_epi8(spread, _mm512_loadu_si512(bgr)), weights);
    const __m512i sums = _mm512_add_epi16(halves, _mm512_srli_epi32(halves, 16));
    return _mm512_add_epi16(sums, _mm512_set1_epi32(128));
}

// Bytes ahead of a round that it asks the cache for: without it a page-long pass waits on
// memory, the hardware prefetcher alone not keeping up with 64 pixels a round.
constexpr int kLuminancePrefetch = 2048;

QUILLON_AVX512_KERNEL void luminanceRowAvx512(const std::uint8_t* bgr, std::uint8_t* out, int width) {
    constexpr int kBlock = 64;
    // A round's last load ends 3 x 48 + 64 = 208 bytes, just under 70 pixels, past its start.
    constexpr int kBlockReach = 70;
    alignas(64) std::uint8_t spreadBytes[64], levelBytes[64];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t pixel[4] = {0, 1, 2, 1};
        for (int k = 0; k < 4; ++k)
            spreadBytes[4 * i + k] = static_cast<std::uint8_t>(3 * i + pixel[k]);
    }
    for (int i = 0; i < 64; ++i)
        levelBytes[i] = static_cast<std::uint8_t>((i < 16 ? 0 : 64) + 4 * (i % 16) + 1);
    const __m512i spread = _mm512_load_si512(spreadBytes), levels = _mm512_load_si512(levelBytes);
    int x = 0;
    for (; x + kBlockReach <= width; x += kBlock) {
        const std::uint8_t* p = bgr + 3 * x;
        for (int line = 0; line < 3; ++line)
            _mm_prefetch(reinterpret_cast<const char*>(p + kLuminancePrefetch + 64 * line), _MM_HINT_T0);
        const __m512i low = _mm512_permutex2var_epi8(roundedSums16(p, spread), levels, roundedSums16(p + 48, spread));
        const __m512i high =
            _mm512_permutex2var_epi8(roundedSums16(p + 96, spread), levels, roundedSums16(p + 144, spread));
        _mm512_storeu_si512(out + x, _mm512_shuffle_i64x2(low, high, 0x44));
    }
    luminanceRowAvx2(bgr + 3 * x, out + x, width - x);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Levels above the threshold are white, their bits 1; the packed row's first pixel is the
// top bit of its first byte. Each vector kernel returns how many levels it packed.
#if defined(__SSE2__)
// Sixteen at a time: a signed compare after flipping the sign bits, and movemask, which puts
// pixel 0 in bit 0, so each byte is turned round by a table.
int packSixteens(const std::uint8_t* levels, int from, int width, int threshold, std::uint8_t* bits) {
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold ^ 0x80));
    int x = from;
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x)), flip);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, limit)));
        bits[x >> 3] = kReversedBits[mask & 0xff];
        bits[(x >> 3) + 1] = kReversedBits[mask >> 8];
    }
    return x;
}
#endif

// Eight at a time from `from` (a multiple of 8) on; pixels past the row are white.
void packEights(const std::uint8_t* levels, int from, int width, int threshold, std::uint8_t* bits) {
    for (int x = from; x < width; x += 8) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i)
            byte = (byte << 1) | (x + i >= width || levels[x + i] > threshold ? 1u : 0u);
        bits[x >> 3] = static_cast<std::uint8_t>(byte);
    }
}

void packRowBaseline(const std::uint8_t* levels, int width, int threshold, std::uint8_t* bits) {
    int x = 0;
#if defined(__SSE2__)
    x = packSixteens(levels, x, width, threshold, bits);
#endif
    packEights(levels, x, width, threshold, bits);
}

#if QUILLON_HAVE_AVX2_KERNELS
// Thirty-two at a time: the comparison's bytes are turned round within each group of eight
// before the movemask, so that it gives the packed bytes in order.
QUILLON_AVX2_KERNEL void packRowAvx2(const std::uint8_t* levels, int width, int threshold, std::uint8_t* bits) {
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(threshold ^ 0x80));
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + x)), flip);
        const __m256i white = _mm256_shuffle_epi8(_mm256_cmpgt_epi8(v, limit), reverse);
        const std::uint32_t packed = static_cast<std::uint32_t>(_mm256_movemask_epi8(white));
        std::memcpy(bits + (x >> 3), &packed, 4);
    }
    x = packSixteens(levels, x, width, threshold, bits);
    packEights(levels, x, width, threshold, bits);
}
#endif

}  // namespace

const KernelTable<GreyKernels> kGreyKernels = {{
    {luminanceRowScalar, KernelVariants<channelRow>::baseline, packRowBaseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {luminanceRowAvx2, KernelVariants<channelRow>::avx2, packRowAvx2},
    {luminanceRowAvx512, KernelVariants<channelRow>::avx2, packRowAvx2},
#endif
}};

void luminanceRow(const std::uint8_t* bgr, std::uint8_t* out, int width) {
    kGreyKernels.chosen().luminanceRow(bgr, out, width);
}

void greyRow(const Page& page, int y, std::uint8_t* out) {
    const std::uint8_t* in = page.row(y);
    switch (page.bpp) {
    case 8:
        std::memcpy(out, in, page.width);
        return;
    case 24:
        luminanceRow(in, out, page.width);
        return;
    default: {
        const int whole = page.width / 8;
        for (int b = 0; b < whole; ++b)
            std::memcpy(out + 8 * b, kBitLevels[in[b]].data(), 8);
        for (int x = whole * 8; x < page.width; ++x)
            out[x] = bitAt(in, x) ? 255 : 0;
        return;
    }
    }
}

Page toGrey(const Page& page) {
    Page grey = makePage(page.width, page.height, 8, page.xDpi, page.yDpi);
    if (!grey.pixels)
        return grey;
    for (int y = 0; y < page.height; ++y)
        greyRow(page, y, grey.row(y));
    return grey;
}

Page channelToGrey(const Page& page, int channel) {
    Page grey = makePage(page.width, page.height, 8, page.xDpi, page.yDpi);
    if (!grey.pixels)
        return grey;
    const GreyKernels& kernels = kGreyKernels.chosen();
    for (int y = 0; y < page.height; ++y)
        kernels.channelRow(page.row(y) + channel, grey.row(y), page.width);
    return grey;
}

void packRow(const std::uint8_t* levels, int width, int threshold, std::uint8_t* bits) {
    if (threshold < 0) {
        std::memset(bits, 0xff, (width + 7) / 8);
        return;
    }
    kGreyKernels.chosen().packRow(levels, width, std::min(threshold, 255), bits);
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
