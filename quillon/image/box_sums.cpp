// box_sums.cpp — see box_sums.h. Every step of a row works on whole vectors of columns:
// the sliding update and the differences are plain loops that vectorize, and the prefix
// sums are built four columns at a time (eight with AVX2). Each step is a kernel of the
// chosen instruction set (vector_kernels.h).
#include "quillon/image/box_sums.h"

#include <algorithm>

#include "quillon/image/vector_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace {
// A level's square fits 16 bits; saying so lets the loops multiply sixteen lanes at a time.
inline std::uint16_t square(std::uint8_t v) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) * static_cast<std::uint16_t>(v));
}

QUILLON_KERNEL_BODY
void slideLevelRows(std::uint32_t* __restrict s, std::uint32_t* __restrict q, const std::uint8_t* entering,
                    const std::uint8_t* leaving, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t a = entering[x], b = leaving[x];
        s[x] += a - b;
        q[x] += std::uint32_t{square(entering[x])} - square(leaving[x]);
    }
}

// Prefix sums of whole vectors of columns: two shifted adds make the sums within a vector,
// and the running total of the vectors before is added to all of its lanes. The carry
// waits only on the carry before it, not on the vector's own sums. Each returns how many
// columns it did and leaves their total in `running`.
#if QUILLON_HAVE_AVX2_KERNELS
QUILLON_AVX2_KERNEL int prefixEights(const std::uint32_t* cols, int w, std::uint32_t* prefix, std::uint32_t& running) {
    __m256i carry = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + x));
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
        // The shifts stay within 128-bit halves: the upper half still needs the lower's total.
        v = _mm256_add_epi32(v, _mm256_shuffle_epi32(_mm256_permute2x128_si256(v, v, 0x08), 0xff));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + x), _mm256_add_epi32(v, carry));
        carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(7)));
    }
    running = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(carry));
    return x;
}
#endif

#if defined(__SSE2__)
int prefixFours(const std::uint32_t* cols, int w, std::uint32_t* prefix, std::uint32_t& running) {
    __m128i carry = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + x));
        v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + x), _mm_add_epi32(v, carry));
        carry = _mm_add_epi32(carry, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    running = static_cast<std::uint32_t>(_mm_cvtsi128_si32(carry));
    return x;
}
#endif

// The columns from `x` on, after a vector kernel did those before it.
void finishPrefixSums(const std::uint32_t* cols, int w, std::uint32_t* prefix, int x, std::uint32_t running) {
    for (; x < w; ++x) {
        running += cols[x];
        prefix[x + 1] = running;
    }
}

void prefixSumsBaseline(const std::uint32_t* cols, int w, std::uint32_t* prefix) {
    prefix[0] = 0;
    int x = 0;
    std::uint32_t running = 0;
#if defined(__SSE2__)
    x = prefixFours(cols, w, prefix + 1, running);
#endif
    finishPrefixSums(cols, w, prefix, x, running);
}

#if QUILLON_HAVE_AVX2_KERNELS
void prefixSumsAvx2(const std::uint32_t* cols, int w, std::uint32_t* prefix) {
    prefix[0] = 0;
    std::uint32_t running = 0;
    const int x = prefixEights(cols, w, prefix + 1, running);
    finishPrefixSums(cols, w, prefix, x, running);
}
#endif

// Window sums of x in from .. to - 1 from prefix sums that start at column `base`.
QUILLON_KERNEL_BODY
void differences(const std::uint32_t* p, int base, int w, int radius, int from, int to, std::int32_t* out) {
    const int innerFrom = std::clamp(radius, from, to), innerTo = std::clamp(w - radius - 1, innerFrom, to);
    const auto at = [p, base](int x) { return p[x - base]; };
    for (int x = from; x < innerFrom; ++x)
        out[x] = static_cast<std::int32_t>(at(std::min(w, x + radius + 1)) - at(std::max(0, x - radius)));
    for (int x = innerFrom; x < innerTo; ++x)
        out[x] = static_cast<std::int32_t>(p[x + radius + 1 - base] - p[x - radius - base]);
    for (int x = innerTo; x < to; ++x)
        out[x] = static_cast<std::int32_t>(at(std::min(w, x + radius + 1)) - at(std::max(0, x - radius)));
}

}  // namespace

const KernelTable<BoxSumKernels> kBoxSumKernels = {{
    {KernelVariants<slideLevelRows>::baseline, prefixSumsBaseline, KernelVariants<differences>::baseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {KernelVariants<slideLevelRows>::avx2, prefixSumsAvx2, KernelVariants<differences>::avx2},
    // avx512: the avx2 kernels
    {KernelVariants<slideLevelRows>::avx2, prefixSumsAvx2, KernelVariants<differences>::avx2},
#endif
}};

void slideLevels(ColumnSums& sum, ColumnSums& squares, const std::uint8_t* entering, const std::uint8_t* leaving) {
    kBoxSumKernels.chosen().slideLevels(sum.sum.data(), squares.sum.data(), entering, leaving,
                                        static_cast<int>(sum.sum.size()));
}

template <std::size_t N>
void windowSums(const std::array<const ColumnSums*, N>& cols, int radius, std::vector<std::uint32_t>& prefix,
                const std::array<std::int32_t*, N>& out, int from, int to) {
    const int w = static_cast<int>(cols[0]->sum.size());
    if (from >= to)
        return;
    // Only the prefix sums from the leftmost to the rightmost column the windows reach.
    const int base = std::max(0, from - radius), end = std::min(w, to + radius);
    prefix.resize(static_cast<std::size_t>(end - base) + 1);
    const BoxSumKernels& kernels = kBoxSumKernels.chosen();
    for (std::size_t k = 0; k < N; ++k) {
        kernels.prefixSums(cols[k]->sum.data() + base, end - base, prefix.data());
        kernels.differences(prefix.data(), base, w, radius, from, to, out[k]);
    }
}

template void windowSums<2>(const std::array<const ColumnSums*, 2>&, int, std::vector<std::uint32_t>&,
                            const std::array<std::int32_t*, 2>&, int, int);

void windowSums64(const ColumnSums& cols, int radius, std::vector<std::uint64_t>& prefix, double* out) {
    const int w = static_cast<int>(cols.sum.size());
    prefix.resize(w + 1);
    std::uint64_t running = 0;
    prefix[0] = 0;
    for (int x = 0; x < w; ++x) {
        running += cols.sum[x];
        prefix[x + 1] = running;
    }
    for (int x = 0; x < w; ++x)
        out[x] = static_cast<double>(prefix[std::min(w, x + radius + 1)] - prefix[std::max(0, x - radius)]);
}

void windowColumns(int width, int radius, std::int32_t* out) {
    for (int x = 0; x < width; ++x)
        out[x] = std::min(width, x + radius + 1) - std::max(0, x - radius);
}

}  // namespace quillon
