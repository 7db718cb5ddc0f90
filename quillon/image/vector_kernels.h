// vector_kernels.h — the engine's vector kernels: one table per instruction set, one choice.
//
//   KernelSet                   baseline (any x86-64; plain loops on other processors), avx2,
//                               avx512 (AVX-512 F, BW, VL and VBMI with GFNI)
//   chosenKernelSet()           the set this process uses, decided on the first call: the
//                               widest the processor runs; QUILLON_NO_AVX512 caps it at avx2
//                               and QUILLON_NO_AVX2 keeps the baseline
//   runnableKernelSets()        every set this processor can run, baseline first
//   kernelSetName(set)          "baseline", "avx2" or "avx512"
//   KernelTable<K>              one K per set: table[set], table.chosen()
//   KernelVariants<body>        an always-inline loop compiled as one function per set
//
// A hot row loop is written once as a plain loop for the compiler to vectorize (or, where
// its own vector form is poor, with intrinsics for each set) and put in its concern's
// table below, one entry per set. A caller takes table.chosen() (once per page where it
// can) and calls through it once per row, so the choice costs nothing per pixel; every
// caller takes the same set, so QUILLON_NO_AVX2 puts the whole engine on the baseline
// kernels (the tests run once that way), and the tests reach every set's kernels through
// table[set]. The avx512 set reuses the avx2 kernels wherever its own are not faster
// (most loops here are bound by memory, and wider vectors slow the clock on some
// processors); its entry is then the avx2 one again.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/page.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLON_HAVE_AVX2_KERNELS 1
#define QUILLON_AVX2_KERNEL __attribute__((target("avx2")))
#define QUILLON_AVX512_KERNEL __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))
#else
#define QUILLON_HAVE_AVX2_KERNELS 0
#endif

// A kernel's loop, inlined into each set's function and vectorized there for that set.
#define QUILLON_KERNEL_BODY [[gnu::always_inline]] inline

namespace quillon {

enum class KernelSet { baseline, avx2, avx512 };
constexpr int kKernelSets = QUILLON_HAVE_AVX2_KERNELS ? 3 : 1;

KernelSet chosenKernelSet();
std::vector<KernelSet> runnableKernelSets();
const char* kernelSetName(KernelSet set);

template <typename Kernels>
struct KernelTable {
    Kernels bySet[kKernelSets];

    const Kernels& operator[](KernelSet set) const { return bySet[static_cast<int>(set)]; }
    const Kernels& chosen() const { return (*this)[chosenKernelSet()]; }
};

// Pointers of a kernel's arguments are restrict: what a kernel writes, it reaches through
// one argument only, so the compiler need not check the rows for overlap.
template <typename T>
struct Unaliased {
    using type = T;
};
template <typename T>
struct Unaliased<T*> {
    using type = T* __restrict;
};

template <auto body, typename Signature = decltype(body)>
struct KernelVariants;

template <auto body, typename Result, typename... Args>
struct KernelVariants<body, Result (*)(Args...)> {
    static Result baseline(typename Unaliased<Args>::type... args) { return body(args...); }
#if QUILLON_HAVE_AVX2_KERNELS
    QUILLON_AVX2_KERNEL static Result avx2(typename Unaliased<Args>::type... args) { return body(args...); }
#endif
};

// grey.cpp
struct GreyKernels {
    void (*luminanceRow)(const std::uint8_t* bgr, std::uint8_t* out, int width);
    void (*channelRow)(const std::uint8_t* in, std::uint8_t* out, int width);  // every third byte
    // One packed 1-bit row, black (0) where a level is at most `threshold` (0 .. 255);
    // writes (width + 7) / 8 bytes, the bits past the row white.
    void (*packRow)(const std::uint8_t* levels, int width, int threshold, std::uint8_t* bits);
};
extern const KernelTable<GreyKernels> kGreyKernels;

// paper_light.cpp
struct PaperLightKernels {
    // into[x] = the brighter (darker) of into[x] and from[x].
    void (*brighterRows)(std::uint8_t* into, const std::uint8_t* from, int width);
    void (*darkerRows)(std::uint8_t* into, const std::uint8_t* from, int width);
    // into[x] = the brighter of from[x] and from[x + shift].
    void (*brighterShifted)(std::uint8_t* into, const std::uint8_t* from, int shift, int width);
    // out[x] = c + (cells[left[x] + 1] - c) * weight[x] / 256, rounded down, where
    // c = cells[left[x]]; `cells` is readable eight entries past every left[x].
    void (*interpolateRow)(const std::int32_t* cells, const std::int32_t* left, const std::int32_t* weight, int width,
                           std::int32_t* out);
    // out[x] = min(255, (in[x] r + 2^15) / 2^16), rounded down, where r = u + (lower[x] - u)
    // * weight / 256, rounded down, and u = upper[x].
    void (*flattenRow)(const std::uint8_t* in, const std::int32_t* upper, const std::int32_t* lower, int weight,
                       int width, std::uint8_t* out);
};
extern const KernelTable<PaperLightKernels> kPaperLightKernels;

// flat_page.cpp
struct FlatPageKernels {
    // col[x] = above[x] + 2 row[x] + below[x].
    void (*columnSums)(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int width,
                       std::uint16_t* col);
    // With m the 3 x 3 binomial mean, (col[x - 1] + 2 col[x] + col[x + 1] + 8) / 16 (col[-1]
    // and col[width] are read), v = row[x] and d = v - max(0, m - v) deepen / 256, both
    // rounded down: out[x] = d + (m - d) smooth / 256, rounded down and clamped.
    void (*restoreRow)(const std::uint16_t* col, const std::uint8_t* row, int width, int deepen, int smooth,
                       std::uint8_t* out);
    // out[x] = the lightest of a[x], b[x] and c[x].
    void (*lightestOfThree)(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, int width,
                            std::uint8_t* out);
};
extern const KernelTable<FlatPageKernels> kFlatPageKernels;

// clarity.cpp
// A stroke's core is the darkest level within this many pixels either way, across and down.
constexpr int kClarityCoreRadius = 2;
constexpr int kClarityRing = 2 * kClarityCoreRadius + 1;  // rows of a core's neighbourhood
// The levels a flattened row is marked against (clarity.cpp says how they are chosen); the
// crisp and steep shares are at most 128 percent.
struct ClarityLevels {
    int paper, edge, seed, faint, faintCore, crispPercent, firm, steepPercent, paleCore;
};
struct ClarityKernels {
    // The darkest and the lightest of padded[x] .. padded[x + 2 kClarityCoreRadius].
    void (*rowExtremes)(const std::uint8_t* padded, int width, std::uint8_t* low, std::uint8_t* high);
    // out[0] = |row[0] - above[0]|, out[x] = the larger of |row[x] - row[x - 1]| and
    // |row[x] - above[x]|: the steepest step into each pixel from the left or from above.
    void (*rowSteps)(const std::uint8_t* row, const std::uint8_t* above, int width, std::uint8_t* out);
    // The darkest (lightest) of rows[0][x] .. rows[kClarityRing - 1][x].
    void (*darkestOf)(const std::uint8_t* const* rows, int width, std::uint8_t* out);
    void (*lightestOf)(const std::uint8_t* const* rows, int width, std::uint8_t* out);
    // The lightest of each pixel's neighbourhood reaching 2 kClarityCoreRadius each way, from
    // lightestOf the row maxima over its upper and its lower kClarityRing rows: out[x] is the
    // lightest of upper and lower at x - kClarityCoreRadius and x + kClarityCoreRadius, both
    // held within the row.
    void (*wideLightest)(const std::uint8_t* upper, const std::uint8_t* lower, int width, std::uint8_t* out);
    // 0 (black) or 255 for each pixel of a flattened row: with v = flat[x], c = core[x],
    // h = high[x], w = wideHigh[x] and s = steep[x], a faint stroke is
    // 100 (h - c) >= crispPercent (paper - c), c >= faintCore, v < faint and 2 v < c + paper;
    // with wide crisp meaning 100 (w - c) >= crispPercent (paper - c), a candidate is a faint
    // stroke, or v < firm or v < edge with 100 s >= steepPercent (paper - c), where c < seed
    // or wide crisp; faintOnly a faint stroke with v >= edge, a seed v < seed, a pale seed
    // v < edge with 100 s >= steepPercent (paper - c) and 100 (h - c) >= crispPercent
    // (paper - c), or v < firm with that steep step and wide crisp, a faded edge
    // 2 v <= c + paper where wide crisp and c > paleCore, and belowEdge v < edge.
    void (*markRow)(const std::uint8_t* flat, const std::uint8_t* core, const std::uint8_t* high,
                    const std::uint8_t* wideHigh, const std::uint8_t* steep, int width, const ClarityLevels& levels,
                    std::uint8_t* candidate, std::uint8_t* faintOnly, std::uint8_t* seed, std::uint8_t* paleSeed,
                    std::uint8_t* fadedEdge, std::uint8_t* belowEdge);
};
extern const KernelTable<ClarityKernels> kClarityKernels;

// tone_curve.cpp
struct ToneKernels {
    void (*mapPage)(Page& page, const std::uint8_t* lut);  // every sample of a grey or colour page
};
extern const KernelTable<ToneKernels> kToneKernels;

// box_sums.cpp; see box_sums.h for what the sums hold.
struct BoxSumKernels {
    void (*slideLevels)(std::uint32_t* sum, std::uint32_t* squares, const std::uint8_t* entering,
                        const std::uint8_t* leaving, int width);
    // prefix[0] = 0, prefix[x + 1] = cols[0] + .. + cols[x], wrapping in 32 bits.
    void (*prefixSums)(const std::uint32_t* cols, int width, std::uint32_t* prefix);
    // out[x] = prefix of min(width, x + radius + 1) - prefix of max(0, x - radius) for x in
    // from .. to - 1, with `prefix` starting at column `base`.
    void (*differences)(const std::uint32_t* prefix, int base, int width, int radius, int from, int to,
                        std::int32_t* out);
};
extern const KernelTable<BoxSumKernels> kBoxSumKernels;

// sharpen.cpp
struct SharpenKernels {
    // col = r0 + 4 r1 + 6 r2 + 4 r3 + r4, sample by sample.
    void (*columnSums)(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, const std::uint8_t* r3,
                       const std::uint8_t* r4, std::uint16_t* col, int samples);
    // Blurs column sums across (neighbours d apart; col[-2d] .. col[samples + 2d - 1] are
    // read) and writes original + amount / 256 x (original - blurred), clamped.
    void (*sharpenRow)(const std::uint16_t* col, const std::uint8_t* original, std::uint8_t* out, int samples, int d,
                       int amount);
};
extern const KernelTable<SharpenKernels> kSharpenKernels;

// threshold_local.cpp
struct SauvolaKernels {
    void (*sauvolaRow)(const float* sums, const float* squares, const std::int32_t* columns, int rows, int width,
                       float k, std::int16_t* threshold);
};
extern const KernelTable<SauvolaKernels> kSauvolaKernels;

// blank_detect.cpp
struct BlankKernels {
    // Adds to cells[x / 8] the levels at or below `ink`, for x in 0 .. width - 1.
    void (*countDark)(const std::uint8_t* levels, int width, std::uint8_t ink, std::uint32_t* cells);
};
extern const KernelTable<BlankKernels> kBlankKernels;

// geometry/turn.cpp
struct TurnKernels {
    // Every pixel of a grey (colour) page turned a quarter clockwise (or counter-clockwise)
    // into `out`, which has the turned size; leaves the row padding alone.
    void (*turnGrey)(const Page& in, Page& out, bool clockwise);
    void (*turnColour)(const Page& in, Page& out, bool clockwise);
    // The same for a 1-bit page; the bits past each output row's width come out zero.
    void (*turnBits)(const Page& in, Page& out, bool clockwise);
    // out = the row of `width` pixels in reverse order (for a half turn); 1-bit rows write
    // (width + 7) / 8 bytes, the bits past the width zero.
    void (*reverseGrey)(const std::uint8_t* in, std::uint8_t* out, int width);
    void (*reverseColour)(const std::uint8_t* in, std::uint8_t* out, int width);
    void (*reverseBits)(const std::uint8_t* in, std::uint8_t* out, int width);
};
extern const KernelTable<TurnKernels> kTurnKernels;

// geometry/rotate.cpp
struct RotateKernels {
    // `count` colour pixels blended bilinearly (8-bit fractions) along a walk from (x, y) by
    // (dx, dy), all 32.32 fixed point; every neighbourhood lies inside the source with its
    // left column at most width - 3.
    void (*colourRun)(const std::uint8_t* source, std::size_t stride, std::int64_t x, std::int64_t y, std::int64_t dx,
                      std::int64_t dy, int count, std::uint8_t* out);
    // The same on a grey page, whose neighbourhoods' left column is at most width - 4 and
    // whose bytes number less than 2^31.
    void (*greyRun)(const std::uint8_t* source, std::size_t stride, std::int64_t x, std::int64_t y, std::int64_t dx,
                    std::int64_t dy, int count, std::uint8_t* out);
};
extern const KernelTable<RotateKernels> kRotateKernels;

}  // namespace quillon
