// tone_curve.cpp — see tone_curve.h.
//
// The pass reads and writes each row once. On processors with AVX2 the 256-entry table is
// cut into sixteen tables of sixteen, each of which fits a byte shuffle register: for
// table k every sample whose high four bits are k is moved to an index 0x70..0x7F (the
// shuffle keeps its low four bits) and every other sample to 0x80 or more (the shuffle
// gives 0), so ORing the sixteen shuffles maps thirty-two samples with no branch and no
// memory lookup. Elsewhere a scalar loop maps four samples per step.
#include "quillon/image/tone_curve.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUILLON_HAVE_AVX2_KERNEL 1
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

#if QUILLON_HAVE_AVX2_KERNEL
__attribute__((target("avx2"))) void mapPageAvx2(Page& page, std::size_t samples, const std::uint8_t* lut) {
    // Each sub-table repeated in both 128-bit lanes: the shuffle works per lane.
    __m256i part[kSubTables];
    for (int k = 0; k < kSubTables; ++k)
        part[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lut + k * kSubTableSize)));
    const __m256i step = _mm256_set1_epi8(kSubTableSize);
    const __m256i toIndex = _mm256_set1_epi8(0x70);
    for (int y = 0; y < page.height; ++y) {
        std::uint8_t* p = page.row(y);
        std::size_t i = 0;
        for (; i + 32 <= samples; i += 32) {
            auto* at = reinterpret_cast<__m256i*>(p + i);
            __m256i shifted = _mm256_loadu_si256(at);  // sample - 16 k, wrapping
            __m256i out = _mm256_setzero_si256();
            for (int k = 0; k < kSubTables; ++k) {
                // Samples of table k are now 0..15 and become 0x70..0x7F; all others are
                // 16 or more and saturate to 0x80 or above.
                const __m256i index = _mm256_adds_epu8(shifted, toIndex);
                out = _mm256_or_si256(out, _mm256_shuffle_epi8(part[k], index));
                shifted = _mm256_sub_epi8(shifted, step);
            }
            _mm256_storeu_si256(at, out);
        }
        mapRowScalar(p + i, samples - i, lut);
    }
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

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
    const std::size_t samples = static_cast<std::size_t>(page.width) * (page.bpp / 8);
    const std::uint8_t* lut = curve.level.data();
#if QUILLON_HAVE_AVX2_KERNEL
    if (hasAvx2()) {
        mapPageAvx2(page, samples, lut);
        return;
    }
#endif
    for (int y = 0; y < page.height; ++y)
        mapRowScalar(page.row(y), samples, lut);
}

}  // namespace quillon
