// tone_curve.cpp — see tone_curve.h.
//
// The pass reads and writes each row once. In the AVX2 kernel the 256-entry table is
// cut into sixteen tables of sixteen, each of which fits a byte shuffle register. The
// shuffle looks up the low four bits of an index and gives 0 for indices of 128 or more,
// so one add or subtract per table moves the samples of a band of high nibbles below 128
// and all others above it; the tables are stored as XOR differences so that the XOR of
// the lookups a sample reaches is its own entry. Sixteen shuffles then map thirty-two
// samples with no branch and no load that depends on a sample; the kernel is bound by the
// shuffles, about 0.35 ns a sample against 0.1 for the memory traffic. The baseline kernel
// maps four samples per step with scalar loads.
#include "quillon/image/tone_curve.h"

#include <cstring>

#include "quillon/image/vector_kernels.h"
#if QUILLON_HAVE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace quillon {
namespace {

constexpr int kSubTables = 16;
constexpr int kSubTableSize = 16;

void mapRowScalar(std::uint8_t* p, std::size_t samples, const std::uint8_t* lut) {
    std::size_t i = 0;
    for (; i + 4 <= samples; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, p + i, 4);
        v = lut[v & 0xff] | (lut[(v >> 8) & 0xff] << 8) | (lut[(v >> 16) & 0xff] << 16) |
            (static_cast<std::uint32_t>(lut[v >> 24]) << 24);
        std::memcpy(p + i, &v, 4);
    }
    for (; i < samples; ++i)
        p[i] = lut[p[i]];
}

std::size_t samplesPerRow(const Page& page) { return static_cast<std::size_t>(page.width) * (page.bpp / 8); }

void mapPageScalar(Page& page, const std::uint8_t* lut) {
    const std::size_t samples = samplesPerRow(page);
    for (int y = 0; y < page.height; ++y)
        mapRowScalar(page.row(y), samples, lut);
}

#if QUILLON_HAVE_AVX2_KERNELS
constexpr int kVector = 32;
constexpr int kSaturatingTables = 8;  // tables 0..7 saturate, 8..15 wrap

// Each sub-table and the offset that brings its samples below 128, as 32-byte rows (a
// table repeated in both 128-bit lanes: the shuffle works per lane).
struct ShuffleTables {
    alignas(kVector) std::uint8_t table[kSubTables][kVector];
    alignas(kVector) std::uint8_t offset[kSubTables][kVector];
};

// The sub-tables T'k are such that the XOR of T'k over the tables a sample reaches is the
// table of its high four bits h (h <= 7 reaches k = h..h+7, h >= 8 reaches k = h..15).
// Kept out of line so that the kernel reads the offsets from memory rather than rebuilding
// them as constants inside its loop, which costs more than it saves.
[[gnu::noinline]] void buildShuffleTables(const std::uint8_t* lut, ShuffleTables& out) {
    std::uint8_t part[kSubTables + 1][kSubTableSize] = {};
    for (int k = kSubTables - 1; k >= 0; --k)
        for (int j = 0; j < kSubTableSize; ++j) {
            const int next = k + 1 < kSubTables ? lut[(k + 1) * kSubTableSize + j] : 0;
            const int wrapped = k < kSaturatingTables ? part[k + kSaturatingTables][j] : 0;
            part[k][j] = static_cast<std::uint8_t>(lut[k * kSubTableSize + j] ^ next ^ wrapped);
        }
    for (int k = 0; k < kSubTables; ++k) {
        for (int j = 0; j < kVector; ++j)
            out.table[k][j] = part[k][j % kSubTableSize];
        // Table k < 8 adds (saturating): samples up to 16 k + 15 land on 0..127. Table
        // k >= 8 subtracts (wrapping): samples 16 k - 112 .. 16 k + 15 land on 0..127.
        const int offset = k < kSaturatingTables ? 112 - 16 * k : 16 * k - 112;
        std::memset(out.offset[k], offset, kVector);
    }
}

// Two vectors at a time, so that every table and offset read serves two shuffles.
QUILLON_AVX2_KERNEL void mapPageAvx2(Page& page, const std::uint8_t* lut) {
    const std::size_t samples = samplesPerRow(page);
    ShuffleTables t;
    buildShuffleTables(lut, t);
    for (int y = 0; y < page.height; ++y) {
        std::uint8_t* p = page.row(y);
        std::size_t i = 0;
        for (; i + 2 * kVector <= samples; i += 2 * kVector) {
            auto* at = reinterpret_cast<__m256i*>(p + i);
            const __m256i v0 = _mm256_loadu_si256(at), v1 = _mm256_loadu_si256(at + 1);
            __m256i out0 = _mm256_setzero_si256(), out1 = _mm256_setzero_si256();
            for (int k = 0; k < kSaturatingTables; ++k) {
                const __m256i table = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.table[k]));
                const __m256i offset = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.offset[k]));
                out0 = _mm256_xor_si256(out0, _mm256_shuffle_epi8(table, _mm256_adds_epu8(v0, offset)));
                out1 = _mm256_xor_si256(out1, _mm256_shuffle_epi8(table, _mm256_adds_epu8(v1, offset)));
            }
            for (int k = kSaturatingTables; k < kSubTables; ++k) {
                const __m256i table = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.table[k]));
                const __m256i offset = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.offset[k]));
                out0 = _mm256_xor_si256(out0, _mm256_shuffle_epi8(table, _mm256_sub_epi8(v0, offset)));
                out1 = _mm256_xor_si256(out1, _mm256_shuffle_epi8(table, _mm256_sub_epi8(v1, offset)));
            }
            _mm256_storeu_si256(at, out0);
            _mm256_storeu_si256(at + 1, out1);
        }
        mapRowScalar(p + i, samples - i, lut);
    }
}

#endif

}  // namespace

const KernelTable<ToneKernels> kToneKernels = {{
    {mapPageScalar},
#if QUILLON_HAVE_AVX2_KERNELS
    {mapPageAvx2},
    // avx512: the avx2 kernels
    {mapPageAvx2},
#endif
}};

ToneCurve ToneCurve::identity() {
    ToneCurve c;
    for (int i = 0; i < 256; ++i)
        c.level[i] = static_cast<std::uint8_t>(i);
    return c;
}

ToneCurve ToneCurve::then(const ToneCurve& next) const {
    ToneCurve c;
    for (int i = 0; i < 256; ++i)
        c.level[i] = next.level[level[i]];
    return c;
}

bool ToneCurve::isIdentity() const {
    for (int i = 0; i < 256; ++i)
        if (level[i] != i)
            return false;
    return true;
}

void applyToneCurve(Page& page, const ToneCurve& curve) {
    if (page.bpp == 1)
        return;
    kToneKernels.chosen().mapPage(page, curve.level.data());
}

}  // namespace quillon
