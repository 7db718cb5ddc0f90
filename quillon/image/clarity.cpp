// clarity.cpp — "advanced clarity": binarization of degraded pages.
//
//   binarizeClarity(grey)
//
// The page is first flattened and its strokes restored (flat_page.h): divided by the
// paper's estimated brightness, so that shading, shadows and stains wider than a few strokes
// read as paper, while ink keeps its ratio to the paper around it and bold or solid ink
// stays dark; then thin strokes deepened back towards the ink the optics spread, and heavy
// sensor noise smoothed. What is ink is then decided on those levels by hysteresis against
// the page's own ink level:
//
//   - candidates: levels darker than halfway from the paper to the ink, which is where a
//     stroke's edge lies when the ink covers half a pixel, where the level falls steeply
//     somewhere in the 5 x 5 neighbourhood (a step between neighbours of at least 30 % of
//     the way from the paper to the core), as it does at a printed or written edge; the
//     back page showing through is as dark, but blurred by the paper into slopes, so
//     between the half and 60 % of the way it stays paper. Levels past 60 % of the way are
//     candidates however gently they fall. Either kind only where a seed lies in the 5 x 5
//     neighbourhood or the 9 x 9 one rises almost back to the paper: a soft stretch of the
//     back page that touches a letter is neither, and would be kept with it. And faint
//     strokes (hairlines, a fading pen) down to half their own depth: levels below the
//     faint limit and darker than halfway between the darkest level of their 5 x 5
//     neighbourhood (the stroke's core) and the paper, where that core falls well short of
//     the ink and the neighbourhood also reaches almost back to the paper. Inside a wide
//     faint area the core is the pixel's own level, so a stain's body or a shadow never
//     qualifies, and the back page showing through is too blurred to rise back to the paper
//     so close by.
//     Faint strokes are not looked for on stained or shaded paper (paper darker than most
//     of the page's): there the stain's own mottling and the lines where a drop dried pass
//     the faint test too, and would join the letters they touch;
//   - seeds: levels darker than most of the way to the ink; only ink reaches that deep, not
//     a stain's rim, a crease or the back page showing through. Where the page's ink is
//     measured on dark print, a paragraph in faded ink beside it never reaches that deep:
//     so pale seeds too, levels darker than halfway at a steep edge, where the 5 x 5
//     neighbourhood rises almost back to the paper, as a printed or written stroke does and
//     the blurred back page does not, or levels past 60 % of the way at a steep edge whose
//     9 x 9 neighbourhood does, as at the edge of a wide grey stroke (not on stained or
//     shaded paper, as for faint strokes);
//   - ink: the candidates of the 8-connected components that hold a seed, or more pale
//     seeds than a speck of the paper's fibres or its mottling holds, where a gap of one
//     pixel next to a faint stroke does not part a component: a hairline that fades just
//     where it meets its stroke stays joined to it. A speck, a crease or a show-through
//     stroke on its own is not kept at all;
//   - faded edges: a stroke lighter than the page's ink (a pen running dry, ink faded
//     unevenly) has its edge where it is half as dark as its own core, outside the page's
//     halfway level; so the ink is grown by one pixel into the pixels beside it that are
//     that dark, where the 9 x 9 neighbourhood also rises almost back to the paper, as for
//     faint strokes: grown into the soft back page or a stain's rim beside a letter, the
//     ink would glue them to it. The wider neighbourhood reaches the paper from the inside
//     of a broad pale stroke too, whose restored edges are darker than its inside, so that
//     it is filled instead of drawn as its outline;
//   - dark holes: the inside of a stroke wider still, too far from its edges to be a
//     candidate, is a hole of the ink; where a hole is darker than halfway nearly all over,
//     it is filled. A letter's counter, or the paper between strokes, is lighter;
//   - blocks: inside a block of ink that the paper's light found (paper_light.h), and in
//     the cells round it, every level darker than halfway is a candidate. A box in grey
//     behind white lettering is flat, so it has no steep step inside, and its letters open
//     it to the paper, so it is no hole either.
// These shares are for text at 300 dpi. A page that states a finer resolution spreads its
// edges over more pixels: the steep test asks for less and only truly pale cores count as
// faded there. On a coarser one the neighbourhoods span more of the paper: faint strokes
// must rise all the way back to it, and the grain is smoothed less (scanShares).
//
// Each restored row goes once into a ring of nine rows, whose minima and maxima give the
// 5 x 5 neighbourhoods (and two 5 x 5 maxima, either side, the 9 x 9 one), as the maxima of
// the steps between neighbours give the steepest; candidates, faint strokes, seeds, pale
// seeds, faded edges and the levels below halfway go straight into 1-bit pages, and the
// components (of the ink, and of the paper for the holes) are runs joined by union-find
// (components.h), so the cost of the hysteresis follows the runs, not the pixels.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/components.h"
#include "quillon/image/flat_page.h"
#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/vector_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if QUILLON_HAVE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace quillon {
namespace {

constexpr double kEdgeShare = 0.5;  // of the way from the paper to the ink
constexpr double kFirmShare = 0.6;  // ink this deep needs no steep edge
constexpr double kSeedShare = 0.7;
// A component without a seed is ink with this many pale seeds: more than a speck of paper.
constexpr std::uint64_t kMinPaleSeeds = 6;
// A hole of the ink darker than halfway over this share of it is the inside of a stroke.
constexpr double kDarkHoleShare = 0.9;
constexpr double kFaintShare = 0.25;  // faint ink is at least this deep ...
constexpr int kFaintFloor = 16;       // ... and this many levels
constexpr int kGrainFactor = 3;       // ... and this many times the paper's grain
constexpr int kCoreRadius = kClarityCoreRadius;
// A faded stroke's edge grows where the paper comes back within this many pixels: wide
// enough for the inside of a pale pen stroke, too narrow for a stain's body.
constexpr int kFadedRadius = 2 * kCoreRadius;
// Paper darker than this share of the page's median paper is stained or shaded.
constexpr double kStainedPaperShare = 0.85;
// A faint stroke's core is lighter than this share of the way to the ink: a thin stroke of
// full ink, whose blurred core falls short of the ink, keeps the ordinary edge.
constexpr double kFaintCoreShare = 0.75;
// Within the neighbourhood, a faint stroke rises to this share of its depth back to the
// paper: a sharp stroke does, the blurred back page showing through does not.
constexpr int kCrispPercent = 90;
// An edge's steepest step between neighbours, as a share of the depth from the paper to the
// core, that a printed or written edge reaches and blurred show-through does not.
constexpr int kSteepPercent = 30;
// A stroke whose core is lighter than the page's ink is faded: its edge is where it is half
// as dark as its own core, which lies outside the page's halfway level.
constexpr double kPaleCoreShare = 1.0;
// The steps, windows and growths above are sized for text at kWorkingDpi (flat_page.h); a
// page that states another resolution gets the shares of scanShares(), in full from
// kFineDpi on, or at kCoarseDpi and below.
constexpr int kFineDpi = 450;

static_assert(kCrispPercent * 255 <= INT16_MAX, "the crisp test runs on 16-bit lanes");
static_assert(kSteepPercent * 255 <= INT16_MAX && 100 * 255 <= INT16_MAX, "the steep test runs on 16-bit lanes");

using Levels = ClarityLevels;

// On a page scanned finer than kWorkingDpi, the optics spread every edge over more pixels:
//   - a step between neighbours covers less of an edge, in proportion to the resolution, so
//     the steep test asks for that much less;
//   - the pixel beside a thin stroke of full ink, whose blurred core falls short of the
//     ink, lies inside the halfway level of that core rather than mostly outside it, and
//     the faded-edge growth would thicken every such stroke by a pixel all along: there,
//     as for faint strokes, only a core lighter than kFaintCoreShare of the way to the ink
//     is faded. The share moves there from kPaleCoreShare between kWorkingDpi and kFineDpi.
// On a coarser page the 5 x 5 neighbourhood spans more of the paper, and the back page
// showing through, blurred over fewer pixels, rises almost back to the paper within it:
// there a faint stroke must rise all the way back, as a sharp one does.
// Unstated resolutions keep the working shares.
struct ScanShares {
    int steepPercent;
    double paleCoreShare;
    int crispPercent;
};

ScanShares scanShares(int dpi) {
    if (dpi <= kWorkingDpi) {
        const double coarse = coarserScan(dpi);
        return {kSteepPercent, kPaleCoreShare,
                static_cast<int>(std::lround(kCrispPercent + coarse * (100 - kCrispPercent)))};
    }
    const double fine = std::min(1.0, static_cast<double>(dpi - kWorkingDpi) / (kFineDpi - kWorkingDpi));
    return {static_cast<int>(std::lround(static_cast<double>(kSteepPercent) * kWorkingDpi / dpi)),
            kPaleCoreShare + fine * (kFaintCoreShare - kPaleCoreShare), kCrispPercent};
}

Levels inkLevels(const FlatTones& tones, int dpi) {
    const int faintDepth =
        std::max({kFaintFloor, kGrainFactor * tones.grain, static_cast<int>(kFaintShare * tones.contrast())});
    const ScanShares scan = scanShares(dpi);
    return {tones.paper,
            tones.towardsInk(kEdgeShare),
            tones.towardsInk(kSeedShare),
            tones.paper - faintDepth,
            tones.towardsInk(kFaintCoreShare),
            scan.crispPercent,
            tones.towardsInk(kFirmShare),
            scan.steepPercent,
            tones.towardsInk(scan.paleCoreShare)};
}

// The darkest and the lightest level of each pixel's horizontal neighbourhood, from x on;
// `padded` holds the row with kCoreRadius copies of its end levels on either side. The
// compiler keeps this loop scalar (it reuses each load for the next pixel instead), so the
// vector forms below take shifted loads themselves.
void rowExtremesFrom(const std::uint8_t* __restrict padded, int x, int width, std::uint8_t* __restrict low,
                     std::uint8_t* __restrict high) {
    for (; x < width; ++x) {
        std::uint8_t darkest = padded[x], lightest = padded[x];
        for (int k = 1; k <= 2 * kCoreRadius; ++k) {
            darkest = std::min(darkest, padded[x + k]);
            lightest = std::max(lightest, padded[x + k]);
        }
        low[x] = darkest;
        high[x] = lightest;
    }
}

#if defined(__SSE2__)
// Sixteen pixels at a time; returns where it stopped.
int rowExtremesSixteens(const std::uint8_t* padded, int width, std::uint8_t* low, std::uint8_t* high) {
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i darkest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + x)), lightest = darkest;
        for (int k = 1; k <= 2 * kCoreRadius; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + x + k));
            darkest = _mm_min_epu8(darkest, v);
            lightest = _mm_max_epu8(lightest, v);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(low + x), darkest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(high + x), lightest);
    }
    return x;
}
#endif

void rowExtremesBaseline(const std::uint8_t* padded, int width, std::uint8_t* low, std::uint8_t* high) {
    int x = 0;
#if defined(__SSE2__)
    x = rowExtremesSixteens(padded, width, low, high);
#endif
    rowExtremesFrom(padded, x, width, low, high);
}

#if QUILLON_HAVE_AVX2_KERNELS
QUILLON_AVX2_KERNEL void rowExtremesAvx2(const std::uint8_t* padded, int width, std::uint8_t* low, std::uint8_t* high) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i darkest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded + x)), lightest = darkest;
        for (int k = 1; k <= 2 * kCoreRadius; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded + x + k));
            darkest = _mm256_min_epu8(darkest, v);
            lightest = _mm256_max_epu8(lightest, v);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + x), darkest);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(high + x), lightest);
    }
    rowExtremesFrom(padded, x, width, low, high);
}
#endif

constexpr int kRing = kClarityRing;
// Rows kept of the restored page and its extremes: those around a faded edge.
constexpr int kRows = 2 * kFadedRadius + 1;

QUILLON_KERNEL_BODY std::uint8_t levelDistance(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::max(a, b) - std::min(a, b));
}

QUILLON_KERNEL_BODY void rowSteps(const std::uint8_t* row, const std::uint8_t* above, int width, std::uint8_t* out) {
    if (width <= 0)
        return;
    out[0] = levelDistance(row[0], above[0]);
    for (int x = 1; x < width; ++x)
        out[x] = std::max(levelDistance(row[x], row[x - 1]), levelDistance(row[x], above[x]));
}

// The darkest and the lightest level of each column over a neighbourhood's rows, each in
// one pass.
QUILLON_KERNEL_BODY void darkestOf(const std::uint8_t* const* rows, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t darkest = rows[0][x];
        for (int k = 1; k < kRing; ++k)
            darkest = std::min(darkest, rows[k][x]);
        out[x] = darkest;
    }
}

QUILLON_KERNEL_BODY void lightestOf(const std::uint8_t* const* rows, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t lightest = rows[0][x];
        for (int k = 1; k < kRing; ++k)
            lightest = std::max(lightest, rows[k][x]);
        out[x] = lightest;
    }
}

QUILLON_KERNEL_BODY std::uint8_t lightestAt(const std::uint8_t* upper, const std::uint8_t* lower, int left, int right) {
    return std::max(std::max(upper[left], upper[right]), std::max(lower[left], lower[right]));
}

// The lightest level of each pixel's wide neighbourhood from the lightest of the core's
// neighbourhood over the wide one's upper and lower rows, kCoreRadius columns either side;
// columns past the row's ends repeat its first and last, as the row extremes do.
QUILLON_KERNEL_BODY void wideLightest(const std::uint8_t* upper, const std::uint8_t* lower, int width,
                                      std::uint8_t* out) {
    constexpr int r = kFadedRadius - kCoreRadius;
    int x = 0;
    for (; x < std::min(r, width); ++x)
        out[x] = lightestAt(upper, lower, 0, std::min(width - 1, x + r));
    for (; x + r < width; ++x)
        out[x] = lightestAt(upper, lower, x - r, x + r);
    for (; x < width; ++x)
        out[x] = lightestAt(upper, lower, std::max(0, x - r), width - 1);
}

using Lane = std::int16_t;
// A limit that levels are compared with: below 0 every level passes one side of it, above
// 255 the other, so it is cut to -1 .. 256.
Lane limitLane(int limit) { return static_cast<Lane>(std::clamp(limit, -1, 256)); }

// 0 (black) where a level is a candidate, a faint stroke (a candidate by the faint rule
// alone), a seed or a pale seed, 255 elsewhere.
QUILLON_KERNEL_BODY void markRow(const std::uint8_t* flat, const std::uint8_t* core, const std::uint8_t* high,
                                 const std::uint8_t* wideHigh, const std::uint8_t* steep, int width,
                                 const Levels& levels, std::uint8_t* candidate, std::uint8_t* faintOnly,
                                 std::uint8_t* seed, std::uint8_t* paleSeed, std::uint8_t* fadedEdge,
                                 std::uint8_t* belowEdge) {
    // Levels, limits and the products below all fit 16 bits (the paper is a level, and the
    // limits are cut to where they still decide the same for levels 0 .. 255); so typed,
    // the loop runs on 16-bit lanes.
    const Lane edge = limitLane(levels.edge), faint = limitLane(levels.faint), deep = limitLane(levels.seed),
               faintCore = limitLane(levels.faintCore), paper = static_cast<Lane>(std::clamp(levels.paper, 0, 255)),
               crispPercent = static_cast<Lane>(std::clamp(levels.crispPercent, 0, 128)), firm = limitLane(levels.firm),
               steepPercent = static_cast<Lane>(std::clamp(levels.steepPercent, 0, 128)),
               paleCore = limitLane(levels.paleCore);
    for (int x = 0; x < width; ++x) {
        const Lane v = flat[x], c = core[x], h = high[x], wide = wideHigh[x], s = steep[x];
        const Lane crispRise = static_cast<Lane>(crispPercent * (paper - c));
        const bool crisp = static_cast<Lane>(100 * (h - c)) >= crispRise,
                   crispWide = static_cast<Lane>(100 * (wide - c)) >= crispRise;
        const Lane twice = static_cast<Lane>(2 * v), halfway = static_cast<Lane>(c + paper);
        const bool faintStroke = crisp & (c >= faintCore) & (v < faint) & (twice < halfway);
        const bool sharp = static_cast<Lane>(100 * s) >= static_cast<Lane>(steepPercent * (paper - c));
        const bool nearSeedOrCrisp = (c < deep) | crispWide;
        candidate[x] = (((v < firm) | ((v < edge) & sharp)) & nearSeedOrCrisp) | faintStroke ? 0 : 255;
        faintOnly[x] = (v >= edge) & faintStroke ? 0 : 255;
        seed[x] = v < deep ? 0 : 255;
        paleSeed[x] = ((v < edge) & sharp & crisp) | ((v < firm) & sharp & crispWide) ? 0 : 255;
        fadedEdge[x] = (twice <= halfway) & crispWide & (c > paleCore) ? 0 : 255;
        belowEdge[x] = v < edge ? 0 : 255;
    }
}

}  // namespace

const KernelTable<ClarityKernels> kClarityKernels = {{
    {rowExtremesBaseline, KernelVariants<rowSteps>::baseline, KernelVariants<darkestOf>::baseline,
     KernelVariants<lightestOf>::baseline, KernelVariants<wideLightest>::baseline, KernelVariants<markRow>::baseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {rowExtremesAvx2, KernelVariants<rowSteps>::avx2, KernelVariants<darkestOf>::avx2, KernelVariants<lightestOf>::avx2,
     KernelVariants<wideLightest>::avx2, KernelVariants<markRow>::avx2},
    // avx512: the avx2 kernels
    {rowExtremesAvx2, KernelVariants<rowSteps>::avx2, KernelVariants<darkestOf>::avx2, KernelVariants<lightestOf>::avx2,
     KernelVariants<wideLightest>::avx2, KernelVariants<markRow>::avx2},
#endif
}};

namespace {

// The spans of columns, per row of paper cells, over the cells that a mask of the paper's
// grid marks.
class CellSpans {
public:
    CellSpans(const std::vector<std::uint8_t>& marked, const PaperLight& light)
        : cell_(light.cell), spans_(light.levels.height) {
        if (marked.size() != light.levels.pixels.size())
            return;
        for (int cy = 0; cy < light.levels.height; ++cy)
            for (int cx = 0; cx < light.levels.width; ++cx)
                if (marked[static_cast<std::size_t>(cy) * light.levels.width + cx])
                    addCell(spans_[cy], cx);
    }
    // [x0, x1) spans of row y, possibly reaching past the page's right edge.
    const std::vector<std::pair<int, int>>& spans(int y) const {
        static const std::vector<std::pair<int, int>> none;
        if (spans_.empty() || cell_ <= 0)
            return none;
        return spans_[std::min(static_cast<int>(spans_.size()) - 1, y / cell_)];
    }

private:
    void addCell(std::vector<std::pair<int, int>>& spans, int cx) const {
        if (!spans.empty() && spans.back().second == cx * cell_)
            spans.back().second += cell_;
        else
            spans.emplace_back(cx * cell_, (cx + 1) * cell_);
    }

    int cell_;
    std::vector<std::vector<std::pair<int, int>>> spans_;
};

// The cells where the paper is stained or shaded.
std::vector<std::uint8_t> stainedCells(const PaperLight& light) {
    const std::vector<std::uint8_t>& levels = light.levels.pixels;
    std::vector<std::uint8_t> stained(levels.size(), 0);
    if (levels.empty())
        return stained;
    const int median = percentileLevel(levelHistogram(levels.data(), levels.size()), 0.5);
    const int limit = static_cast<int>(kStainedPaperShare * median);
    for (std::size_t i = 0; i < levels.size(); ++i)
        stained[i] = levels[i] < limit;
    return stained;
}

// The cells of the blocks of ink the paper's light found, and the cells beside them, which
// hold a block's edge.
std::vector<std::uint8_t> blockCells(const PaperLight& light) {
    const int w = light.levels.width, h = light.levels.height;
    std::vector<std::uint8_t> near(light.blocks.size(), 0);
    if (light.blocks.size() != static_cast<std::size_t>(w) * h)
        return near;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (light.blocks[static_cast<std::size_t>(y) * w + x])
                for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
                    for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
                        near[static_cast<std::size_t>(ny) * w + nx] = 1;
    return near;
}

// Inside a block of ink every level darker than halfway is a candidate.
void addBlockInsides(const std::vector<std::pair<int, int>>& spans, int width, const std::uint8_t* flat, int edge,
                     std::uint8_t* __restrict candidate) {
    for (const auto& [x0, x1] : spans)
        for (int x = x0; x < std::min(x1, width); ++x)
            if (flat[x] < edge)
                candidate[x] = 0;
}

// Faint strokes alone are no candidates on stained paper, and pale seeds no seeds. Marks
// are 0 or 255, so a faint stroke's candidate mark is cleared by OR-ing in the inverse of its
// faint mark.
void dropFaintMarksOnStains(const std::vector<std::pair<int, int>>& spans, int width,
                            std::uint8_t* __restrict candidate, std::uint8_t* __restrict faintOnly,
                            std::uint8_t* __restrict paleSeed) {
    for (const auto& [x0, x1] : spans)
        for (int x = x0; x < std::min(x1, width); ++x) {
            candidate[x] |= static_cast<std::uint8_t>(~faintOnly[x]);
            faintOnly[x] = 255;
            paleSeed[x] = 255;
        }
}

// The marks of markRow for every row, as 1-bit pages.
struct Marks {
    Page candidates, faint, seeds, paleSeeds, fadedEdges, belowEdge;
};

void markRows(const Page& grey, const FlatPage& flatPage, const Levels& levels, Marks& marks) {
    const int width = grey.width, height = grey.height;
    if (width <= 0 || height <= 0)
        return;
    const ClarityKernels& kernels = kClarityKernels.chosen();
    // Flattened rows are written kCoreRadius levels into their buffer, so that the ends can
    // be padded in place for the row minima.
    const int paddedWidth = width + 2 * kCoreRadius;
    std::array<std::vector<std::uint8_t>, kRows> flat, minima, maxima, steepest;
    for (int i = 0; i < kRows; ++i) {
        flat[i].resize(paddedWidth);
        minima[i].resize(width);
        maxima[i].resize(width);
        steepest[i].resize(width);
    }
    // The lightest of the row maxima from each row down over kRing rows: the core's lightest
    // for the row kCoreRadius below, and the upper half of the wide one kFadedRadius below.
    std::array<std::vector<std::uint8_t>, kRing> lightestDown;
    for (auto& row : lightestDown)
        row.resize(width);
    std::vector<std::uint8_t> aboveHigh(width), aboveUpper(width), wideHigh(width), steep(width), steps(paddedWidth),
        unusedLow(width);
    const int packedBytes = (width + 7) / 8;
    std::vector<std::uint8_t> core(width), isCandidate(width), isFaint(width), isSeed(width), isPaleSeed(width),
        isFadedEdge(width), isBelowEdge(width);
    const CellSpans stained(stainedCells(flatPage.light), flatPage.light),
        blocks(blockCells(flatPage.light), flatPage.light);
    RestoredRows restored(grey, flatPage);
    const auto load = [&](int y) {
        std::vector<std::uint8_t>& row = flat[y % kRows];
        restored.next(row.data() + kCoreRadius);
        std::fill(row.begin(), row.begin() + kCoreRadius, row[kCoreRadius]);
        std::fill(row.end() - kCoreRadius, row.end(), row[kCoreRadius + width - 1]);
        kernels.rowExtremes(row.data(), width, minima[y % kRows].data(), maxima[y % kRows].data());
        // The first row has no row above: it steps down from itself.
        kernels.rowSteps(row.data(), flat[std::max(0, y - 1) % kRows].data(), paddedWidth, steps.data());
        kernels.rowExtremes(steps.data(), width, unusedLow.data(), steepest[y % kRows].data());
    };
    // Rows past the page's edges repeat its first and last, which changes no extreme.
    const auto ringRows = [&](const std::array<std::vector<std::uint8_t>, kRows>& ring, int first) {
        std::array<const std::uint8_t*, kRing> rows;
        for (int k = 0; k < kRing; ++k)
            rows[k] = ring[std::clamp(first + k, 0, height - 1) % kRows].data();
        return rows;
    };
    // The lightest down from row `first`; rows above the page have none of their own, so
    // theirs is taken into `scratch`.
    const auto lightestDownFrom = [&](int first, std::vector<std::uint8_t>& scratch) -> const std::uint8_t* {
        if (first >= 0)
            return lightestDown[first % kRing].data();
        kernels.lightestOf(ringRows(maxima, first).data(), width, scratch.data());
        return scratch.data();
    };
    for (int y = 0; y < std::min(height, kFadedRadius); ++y)
        load(y);
    for (int y = 0; y < height; ++y) {
        if (y + kFadedRadius < height)
            load(y + kFadedRadius);
        kernels.darkestOf(ringRows(minima, y - kCoreRadius).data(), width, core.data());
        kernels.lightestOf(ringRows(steepest, y - kCoreRadius).data(), width, steep.data());
        std::uint8_t* lower = lightestDown[y % kRing].data();
        kernels.lightestOf(ringRows(maxima, y).data(), width, lower);
        const std::uint8_t* high = lightestDownFrom(y - kCoreRadius, aboveHigh);
        kernels.wideLightest(lightestDownFrom(y - kFadedRadius, aboveUpper), lower, width, wideHigh.data());
        kernels.markRow(flat[y % kRows].data() + kCoreRadius, core.data(), high, wideHigh.data(), steep.data(), width,
                        levels, isCandidate.data(), isFaint.data(), isSeed.data(), isPaleSeed.data(),
                        isFadedEdge.data(), isBelowEdge.data());
        dropFaintMarksOnStains(stained.spans(y), width, isCandidate.data(), isFaint.data(), isPaleSeed.data());
        addBlockInsides(blocks.spans(y), width, flat[y % kRows].data() + kCoreRadius, levels.edge, isCandidate.data());
        const std::pair<const std::vector<std::uint8_t>*, Page*> rows[] = {
            {&isCandidate, &marks.candidates}, {&isFaint, &marks.faint},          {&isSeed, &marks.seeds},
            {&isPaleSeed, &marks.paleSeeds},   {&isFadedEdge, &marks.fadedEdges}, {&isBelowEdge, &marks.belowEdge}};
        for (const auto& [levels01, page] : rows) {
            packRow(levels01->data(), width, 127, page->row(y));
            std::memset(page->row(y) + packedBytes, 0, page->stride - packedBytes);
        }
    }
}

// One byte of a row with black grown by one pixel either way, from its neighbours.
inline std::uint8_t grownByte(unsigned before, unsigned byte, unsigned after) {
    return static_cast<std::uint8_t>(byte & ((byte >> 1) | (before << 7)) & ((byte << 1) | (after >> 7)));
}

// The bytes between the row's ends have both neighbours, so that loop vectorizes; the ends
// take white beyond the row.
void growAcross(const std::uint8_t* __restrict in, int bytes, std::uint8_t* __restrict out) {
    if (bytes == 1) {
        out[0] = grownByte(0xFF, in[0], 0xFF);
        return;
    }
    out[0] = grownByte(0xFF, in[0], in[1]);
    for (int b = 1; b + 1 < bytes; ++b)
        out[b] = grownByte(in[b - 1], in[b], in[b + 1]);
    out[bytes - 1] = grownByte(in[bytes - 2], in[bytes - 1], 0xFF);
}

// Black grown by one pixel in every direction (black bits are 0, so growing black is an AND
// of the row and its neighbours, shifted by one pixel either way).
void growBlack(const Page& bw, Page& grown) {
    const int bytes = (bw.width + 7) / 8;
    std::vector<std::uint8_t> across(bytes);
    for (int y = 0; y < bw.height; ++y)
        std::memset(grown.row(y), 0xFF, grown.stride);
    for (int y = 0; y < bw.height; ++y) {
        growAcross(bw.row(y), bytes, across.data());
        for (int k = std::max(0, y - 1); k <= std::min(bw.height - 1, y + 1); ++k) {
            std::uint8_t* out = grown.row(k);
            for (int b = 0; b < bytes; ++b)
                out[b] &= across[b];
        }
    }
}

// Runs are a few pixels to a few hundred long: the partial bytes at their ends are masked,
// the bytes between taken whole.
std::uint8_t fromBit(int x) { return static_cast<std::uint8_t>(0xFF >> (x & 7)); }
std::uint8_t throughBit(int x) { return static_cast<std::uint8_t>(0xFF << (7 - (x & 7))); }

// The black pixels of a row over [x0, x1).
int countBlack(const std::uint8_t* row, int x0, int x1) {
    const auto blackIn = [](std::uint8_t byte, std::uint8_t mask) {
        return std::popcount(static_cast<unsigned>(static_cast<std::uint8_t>(~byte) & mask));
    };
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    if (first == last)
        return blackIn(row[first], fromBit(x0) & throughBit(x1 - 1));
    int black = blackIn(row[first], fromBit(x0)) + blackIn(row[last], throughBit(x1 - 1));
    for (int b = first + 1; b < last; ++b)
        black += blackIn(row[b], 0xFF);
    return black;
}

// Copies the black of `from` into `to` over [x0, x1) of a row.
void copyBlack(const std::uint8_t* from, std::uint8_t* to, int x0, int x1) {
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    if (first == last) {
        to[first] &= static_cast<std::uint8_t>(from[first] | ~(fromBit(x0) & throughBit(x1 - 1)));
        return;
    }
    to[first] &= static_cast<std::uint8_t>(from[first] | ~fromBit(x0));
    for (int b = first + 1; b < last; ++b)
        to[b] &= from[b];
    to[last] &= static_cast<std::uint8_t>(from[last] | ~throughBit(x1 - 1));
}

// A faded stroke's edge reaches one pixel further, to the pixels beside it that are half as
// dark as its core. `grown` is scratch of the page's size.
void extendFadedEdges(const Page& fadedEdges, Page& grown, Page& bw) {
    growBlack(bw, grown);
    const int bytes = (bw.width + 7) / 8;
    for (int y = 0; y < bw.height; ++y) {
        std::uint8_t* __restrict out = bw.row(y);
        const std::uint8_t* __restrict near = grown.row(y);
        const std::uint8_t* __restrict faded = fadedEdges.row(y);
        for (int b = 0; b < bytes; ++b)
            out[b] &= static_cast<std::uint8_t>(near[b] | faded[b]);
    }
}

// The inside of a wide stroke lighter than the seeds (a heading in grey or colour, a
// coloured bar) is too far from its edges to be a candidate: the stroke is kept as its
// outline, and its inside is a hole of the ink that is darker than halfway nearly all over.
// The counter of a letter, or the paper between strokes, is lighter in most of it. Holes
// are the components of the paper that do not reach the page's edge; `paper` is scratch of
// the page's size.
void fillDarkHoles(const Page& belowEdge, Page& paper, Page& bw) {
    const int bytes = (bw.width + 7) / 8;
    for (int y = 0; y < bw.height; ++y) {
        const std::uint8_t* __restrict in = bw.row(y);
        std::uint8_t* __restrict out = paper.row(y);
        for (int b = 0; b < bytes; ++b)
            out[b] = static_cast<std::uint8_t>(~in[b]);
    }
    const Components holes = findComponents(paper);
    std::vector<std::uint8_t> open(holes.runs.size(), 0);
    std::vector<std::uint64_t> dark(holes.runs.size(), 0);
    for (std::size_t i = 0; i < holes.runs.size(); ++i) {
        const Run& r = holes.runs[i];
        const std::uint32_t root = holes.root[i];
        open[root] |= static_cast<std::uint8_t>(r.y == 0 || r.y == bw.height - 1 || r.x0 == 0 || r.x1 == bw.width);
        if (!open[root])
            dark[root] += countBlack(belowEdge.row(r.y), r.x0, r.x1);
    }
    for (std::size_t i = 0; i < holes.runs.size(); ++i) {
        const std::uint32_t root = holes.root[i];
        if (!open[root] && static_cast<double>(dark[root]) >= kDarkHoleShare * static_cast<double>(holes.areas[root]))
            copyBlack(paper.row(holes.runs[i].y), bw.row(holes.runs[i].y), holes.runs[i].x0, holes.runs[i].x1);
    }
}

}  // namespace

Page binarizeClarity(const Page& grey) {
    const FlatPage flat = measureFlatPage(grey, Strokes::restored);
    if (flat.light.levels.pixels.empty())
        return Page{};
    // Both directions must be fine: a fax's 100 dpi down the page keeps its steps there.
    const Levels levels = inkLevels(flat.tones, std::min(grey.xDpi, grey.yDpi));
    const auto onePage = [&] { return makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi); };
    Marks marks{onePage(), onePage(), onePage(), onePage(), onePage(), onePage()};
    Page joined = onePage();
    if (!marks.candidates.pixels || !marks.faint.pixels || !marks.seeds.pixels || !marks.paleSeeds.pixels ||
        !marks.fadedEdges.pixels || !marks.belowEdge.pixels || !joined.pixels)
        return Page{};
    markRows(grey, flat, levels, marks);
    // Faint strokes reach one pixel further when components are joined, so that a hairline
    // meets the stroke it fades into; ordinary candidates join only where they touch, or the
    // back page's strokes beside the text would join it.
    growBlack(marks.faint, joined);
    const int bytes = (joined.width + 7) / 8;
    for (int y = 0; y < joined.height; ++y) {
        std::uint8_t* __restrict out = joined.row(y);
        const std::uint8_t* __restrict in = marks.candidates.row(y);
        for (int b = 0; b < bytes; ++b)
            out[b] &= in[b];
    }

    const Components parts = findComponents(joined);
    std::vector<std::uint8_t> seeded(parts.runs.size(), 0);
    std::vector<std::uint64_t> paleSeeds(parts.runs.size(), 0);
    for (std::size_t i = 0; i < parts.runs.size(); ++i) {
        const Run& r = parts.runs[i];
        const std::uint32_t root = parts.root[i];
        if (seeded[root])
            continue;
        paleSeeds[root] += countBlack(marks.paleSeeds.row(r.y), r.x0, r.x1);
        seeded[root] = countBlack(marks.seeds.row(r.y), r.x0, r.x1) > 0 || paleSeeds[root] >= kMinPaleSeeds;
    }
    // The joined page is done with: it becomes the output.
    Page& bw = joined;
    for (int y = 0; y < bw.height; ++y)
        std::memset(bw.row(y), 0xFF, bw.stride);
    for (std::size_t i = 0; i < parts.runs.size(); ++i)
        if (seeded[parts.root[i]])
            copyBlack(marks.candidates.row(parts.runs[i].y), bw.row(parts.runs[i].y), parts.runs[i].x0,
                      parts.runs[i].x1);
    extendFadedEdges(marks.fadedEdges, marks.faint, bw);
    fillDarkHoles(marks.belowEdge, marks.candidates, bw);
    return std::move(bw);
}

}  // namespace quillon
