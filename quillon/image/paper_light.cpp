// paper_light.cpp — see paper_light.h.
//
// Cell maxima are taken in two steps: the rows of a band of cells are folded into one row
// by a running maximum (a plain loop the compiler vectorizes), and that row is reduced cell
// by cell once per band. The grey closing is separable and works on whole cell rows. Blocks
// are flooded from their sharp border cells into every cell darker than halfway between
// the block's border level and the paper beside it, and kept where a share of the flood is
// as dark as that border may be; grey blocks the same way from cells well below the paper,
// where nearly all the flood's rim is sharp and the flood is thin, or flat and dark with
// lighter cells within its bounds, as a box behind white lettering is. The paper under
// them is filled in by pull-push: a pyramid of weighted means where filled cells weigh
// nothing, then each level takes the coarser level's value where it had no weight of its
// own. The blocks are kept with the light, for clarity's candidates.
#include "quillon/image/paper_light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "quillon/image/histogram.h"
#include "quillon/image/page_frame.h"
#include "quillon/image/vector_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillon {
namespace {

constexpr double kInkQuantile = 0.3;    // of the dark pixels' share of the paper: below stains
constexpr int kStrokeRowStep = 16;      // rows between those whose runs are counted
constexpr int kMaxStroke = 64;          // longer runs are shading or blocks, not strokes
constexpr int kPaperBlock = 32;         // pixels per block when the paper beside a pixel is found
constexpr int kMinDarkDepth = 24;       // a pixel this far below the paper beside it is dark ...
constexpr int kDarkRatioNumerator = 3;  // ... if it is also below three quarters of it
constexpr int kDarkRatioDenominator = 4;
constexpr int kMinCell = 2;
constexpr int kMaxCell = 16;
constexpr int kClosingCells = 2;        // radius of the closing, in cells
constexpr int kMinBlockStep = 48;       // a block's border drops at least this far below the paper
constexpr double kBlockInkShare = 0.1;  // a block is no lighter than this share of the way
                                        // from the ink to the paper beside it ...
constexpr int kBlockInkCellsPart = 4;   // ... over at least a quarter of its cells
constexpr int kGreyBlockDepth = 64;     // a grey block lies at least this far below the paper,
constexpr int kGreyBlockRimParts = 10;  // ... a sharp step on all but a tenth of its rim,
constexpr int kGreyBlockThickness = 4;  // ... and its cells are at most four per rim cell;
// or it is a box behind light lettering:
constexpr int kBoxDeepParts = 10;       // all but a tenth of it darker than halfway to the ink,
constexpr int kBoxSpread = 8;           // the middle half of its cells within this many levels,
constexpr int kBoxLetteringPart = 100;  // lighter cells within its bounds, a hundredth of its own
constexpr int kMinPaper = 16;           // flattening divides by at least this level

// The paper beside each pixel of a row: the brightest level of its block of kPaperBlock
// pixels and of the blocks on either side.
void paperBeside(const std::uint8_t* row, int width, std::vector<std::uint8_t>& blocks, std::uint8_t* out) {
    const int count = (width + kPaperBlock - 1) / kPaperBlock;
    blocks.resize(count);
    for (int b = 0; b < count; ++b) {
        const std::uint8_t* from = row + b * kPaperBlock;
        const int n = std::min(kPaperBlock, width - b * kPaperBlock);
        std::uint8_t brightest = 0;
        for (int i = 0; i < n; ++i)
            brightest = std::max(brightest, from[i]);
        blocks[b] = brightest;
    }
    for (int b = 0; b < count; ++b) {
        const std::uint8_t level =
            std::max({blocks[std::max(0, b - 1)], blocks[b], blocks[std::min(count - 1, b + 1)]});
        std::uint8_t* into = out + b * kPaperBlock;
        const int n = std::min(kPaperBlock, width - b * kPaperBlock);
        for (int i = 0; i < n; ++i)
            into[i] = level;
    }
}

// Whether a level is dark against the paper beside it. Sums stay within 16 bits, so that
// loops over a row vectorize.
inline bool isDark(std::uint16_t level, std::uint16_t paper) {
    return (level + kMinDarkDepth <= paper) & (level * kDarkRatioDenominator < paper * kDarkRatioNumerator);
}

// 1 where a level is dark against the paper beside it, 0 elsewhere.
void markDark(const std::uint8_t* __restrict row, const std::uint8_t* __restrict beside, int width,
              std::uint8_t* __restrict dark) {
    for (int x = 0; x < width; ++x)
        dark[x] = static_cast<std::uint8_t>(isDark(row[x], beside[x]));
}

// The level below which `quantile` of the counts lie, or `fallback` when there are none.
int quantileLevel(const std::array<std::uint64_t, 256>& counts, double quantile, int fallback) {
    std::uint64_t total = 0;
    for (auto n : counts)
        total += n;
    std::uint64_t seen = 0;
    for (int i = 0; i < 256 && total > 0; ++i) {
        seen += counts[i];
        if (static_cast<double>(seen) >= quantile * static_cast<double>(total))
            return i;
    }
    return fallback;
}

// Row loops take their width by value: a store through a byte pointer could otherwise
// alias anything, and the compiler would reload and not vectorize.
QUILLON_KERNEL_BODY void brighterRows(std::uint8_t* into, const std::uint8_t* from, int width) {
    for (int x = 0; x < width; ++x)
        into[x] = std::max(into[x], from[x]);
}

QUILLON_KERNEL_BODY void darkerRows(std::uint8_t* into, const std::uint8_t* from, int width) {
    for (int x = 0; x < width; ++x)
        into[x] = std::min(into[x], from[x]);
}

QUILLON_KERNEL_BODY void brighterShifted(std::uint8_t* into, const std::uint8_t* from, int shift, int width) {
    for (int x = 0; x < width; ++x)
        into[x] = std::max(from[x], from[x + shift]);
}

// 255 / paper in 16.16 fixed point, for each paper level.
constexpr std::array<std::int32_t, 256> kPaperReciprocal = [] {
    std::array<std::int32_t, 256> r{};
    for (int level = 0; level < 256; ++level)
        r[level] = (255 << 16) / std::max(kMinPaper, level);
    return r;
}();

// Levels times the reciprocal between two rows of reciprocals, `weight` of 256 of the way.
QUILLON_KERNEL_BODY void flattenLevels(const std::uint8_t* in, const std::int32_t* upper, const std::int32_t* lower,
                                       int weight, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const std::int32_t r = upper[x] + (((lower[x] - upper[x]) * weight) >> 8);
        out[x] = static_cast<std::uint8_t>(std::min(255, (in[x] * r + (1 << 15)) >> 16));
    }
}

// out[x] = cells[left[x]] + (cells[left[x] + 1] - cells[left[x]]) * weight[x] / 256, rounded
// down: the reciprocals of a cell row between the cell centres on either side of each column.
QUILLON_KERNEL_BODY void interpolateCells(const std::int32_t* __restrict cells, const std::int32_t* __restrict left,
                                          const std::int32_t* __restrict weight, int from, int to,
                                          std::int32_t* __restrict out) {
    for (int x = from; x < to; ++x) {
        const std::int32_t before = cells[left[x]];
        out[x] = before + (((cells[left[x] + 1] - before) * weight[x]) >> 8);
    }
}

void interpolateRowBaseline(const std::int32_t* cells, const std::int32_t* left, const std::int32_t* weight, int width,
                            std::int32_t* out) {
    interpolateCells(cells, left, weight, 0, width, out);
}

#if QUILLON_HAVE_AVX2_KERNELS
// Eight columns at a time: a cell is at least two columns wide, so eight columns lie
// between at most five cell centres, and one load of eight cells holds both neighbours of
// each column; a permutation picks them. Where cells are narrower the columns are done
// one by one. `cells` is readable eight entries past each left[x].
QUILLON_AVX2_KERNEL void interpolateRowAvx2(const std::int32_t* cells, const std::int32_t* left,
                                            const std::int32_t* weight, int width, std::int32_t* out) {
    const __m256i one = _mm256_set1_epi32(1);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const int first = left[x];
        if (left[x + 7] - first > 6) {
            interpolateCells(cells, left, weight, x, x + 8, out);
            continue;
        }
        const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + first));
        const __m256i index =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + x)), _mm256_set1_epi32(first));
        const __m256i before = _mm256_permutevar8x32_epi32(near, index);
        const __m256i after = _mm256_permutevar8x32_epi32(near, _mm256_add_epi32(index, one));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + x));
        const __m256i step = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(after, before), w), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_add_epi32(before, step));
    }
    interpolateCells(cells, left, weight, x, width, out);
}
#endif

}  // namespace

const KernelTable<PaperLightKernels> kPaperLightKernels = {{
    {KernelVariants<brighterRows>::baseline, KernelVariants<darkerRows>::baseline,
     KernelVariants<brighterShifted>::baseline, interpolateRowBaseline, KernelVariants<flattenLevels>::baseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {KernelVariants<brighterRows>::avx2, KernelVariants<darkerRows>::avx2, KernelVariants<brighterShifted>::avx2,
     interpolateRowAvx2, KernelVariants<flattenLevels>::avx2},
    // avx512: the avx2 kernels
    {KernelVariants<brighterRows>::avx2, KernelVariants<darkerRows>::avx2, KernelVariants<brighterShifted>::avx2,
     interpolateRowAvx2, KernelVariants<flattenLevels>::avx2},
#endif
}};

namespace {

using RowPick = void (*)(std::uint8_t* into, const std::uint8_t* from, int width);

GreyImage makeGrid(int width, int height) {
    GreyImage g;
    g.width = width;
    g.height = height;
    g.pixels.resize(static_cast<std::size_t>(width) * height);
    return g;
}

// out[c] = the brightest of band[c * cell] .. band[c * cell + cell - 1], for `cells` cells:
// maxima of runs that double in length are taken over the whole band, then two runs
// overlapping within each cell give its maximum. The band and both scratch rows hold
// cells * cell + cell levels, zeros from the page's width on; only the band's levels
// before that are ever written.
void cellPeaks(const PaperLightKernels& kernels, const std::uint8_t* band, std::uint8_t* scratch0,
               std::uint8_t* scratch1, int cells, int cell, std::uint8_t* out) {
    const int n = cells * cell;
    const std::uint8_t* peaks = band;
    int span = 1;
    for (; 2 * span <= cell; span *= 2) {
        std::uint8_t* into = peaks == scratch0 ? scratch1 : scratch0;
        kernels.brighterShifted(into, peaks, span, n);
        peaks = into;
    }
    const int reach = cell - span;
    for (int c = 0; c < cells; ++c)
        out[c] = std::max(peaks[c * cell], peaks[c * cell + reach]);
}

GreyImage cellMaxima(const PaperLightKernels& kernels, const Page& grey, int cell) {
    GreyImage g = makeGrid((grey.width + cell - 1) / cell, (grey.height + cell - 1) / cell);
    const std::size_t padded = static_cast<std::size_t>(g.width + 1) * cell;
    std::vector<std::uint8_t> band(padded, 0), scratch0(padded, 0), scratch1(padded, 0);
    for (int cy = 0; cy < g.height; ++cy) {
        const int y0 = cy * cell, y1 = std::min(grey.height, y0 + cell);
        std::copy(grey.row(y0), grey.row(y0) + grey.width, band.begin());
        for (int y = y0 + 1; y < y1; ++y)
            kernels.brighterRows(band.data(), grey.row(y), grey.width);
        cellPeaks(kernels, band.data(), scratch0.data(), scratch1.data(), g.width, cell, g.row(cy));
    }
    return g;
}

// The brightest (or darkest) level within `radius` cells, a square neighbourhood. Rows are
// padded with their end cells so that each pass is a whole-row loop over shifted copies.
GreyImage rankFilter(const GreyImage& in, int radius, RowPick pick) {
    GreyImage across = makeGrid(in.width, in.height);
    std::vector<std::uint8_t> padded(in.width + 2 * radius);
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* src = in.row(y);
        std::fill(padded.begin(), padded.begin() + radius, src[0]);
        std::copy(src, src + in.width, padded.begin() + radius);
        std::fill(padded.end() - radius, padded.end(), src[in.width - 1]);
        std::uint8_t* dst = across.row(y);
        std::copy(padded.begin(), padded.begin() + in.width, dst);
        for (int k = 1; k <= 2 * radius; ++k)
            pick(dst, padded.data() + k, in.width);
    }
    GreyImage out = makeGrid(in.width, in.height);
    for (int y = 0; y < in.height; ++y) {
        std::uint8_t* dst = out.row(y);
        std::copy(across.row(y), across.row(y) + in.width, dst);
        for (int k = std::max(0, y - radius); k <= std::min(in.height - 1, y + radius); ++k)
            pick(dst, across.row(k), in.width);
    }
    return out;
}

// A cell is unreached, reached by the flood under way, or settled: a block or let go.
enum CellState : std::uint8_t { kUnreached, kBlock, kLetGo, kFlooding };

// Floods the grid's cells, 4-connected, from `start` into every unreached cell no lighter
// than `limit`; `onCell(c, onRim)` sees each flooded cell, and whether it borders a lighter
// cell or the grid's edge. The flooded cells are left in `flooded`, marked kFlooding.
template <class OnCell>
void flood(const GreyImage& paper, std::size_t start, int limit, std::vector<std::uint8_t>& state,
           std::vector<std::size_t>& stack, std::vector<std::size_t>& flooded, OnCell onCell) {
    const int w = paper.width, h = paper.height;
    state[start] = kFlooding;
    stack.assign(1, start);
    flooded.clear();
    while (!stack.empty()) {
        const std::size_t c = stack.back();
        stack.pop_back();
        flooded.push_back(c);
        const int x = static_cast<int>(c % w), y = static_cast<int>(c / w);
        bool onRim = x == 0 || y == 0 || x + 1 == w || y + 1 == h;
        const auto visit = [&](std::size_t n) {
            if (paper.pixels[n] > limit) {
                onRim = true;
            } else if (state[n] == kUnreached) {
                state[n] = kFlooding;
                stack.push_back(n);
            }
        };
        if (x > 0)
            visit(c - 1);
        if (x + 1 < w)
            visit(c + 1);
        if (y > 0)
            visit(c - w);
        if (y + 1 < h)
            visit(c + w);
        onCell(c, onRim);
    }
}

// The flooded cells' levels spread over no more than kBoxSpread in their middle half.
bool isFlat(const GreyImage& paper, const std::vector<std::size_t>& flooded) {
    Histogram levels;
    for (std::size_t c : flooded)
        ++levels.count[paper.pixels[c]];
    return percentileLevel(levels, 0.75) - percentileLevel(levels, 0.25) <= kBoxSpread;
}

// The cells lighter than `limit` within the flood's bounds. Not only those it closes in: a
// box's margin round its lettering may be narrower than the closing, which then joins the
// letters to the paper beside the box.
std::size_t lighterCellsWithin(const GreyImage& paper, const std::vector<std::size_t>& flooded, int limit) {
    const int w = paper.width;
    int left = w, right = -1, top = paper.height, bottom = -1;
    for (std::size_t c : flooded) {
        const int x = static_cast<int>(c % w), y = static_cast<int>(c / w);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    std::size_t lighter = 0;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = paper.row(y);
        for (int x = left; x <= right; ++x)
            lighter += row[x] > limit;
    }
    return lighter;
}

// Cells of ink too wide for the closing. Ink blocks are dark as ink, entered from the paper
// by a sharp step, and dark as ink over much of their body. A dark stain can pass the first
// two at one dark spot of its rim, where its edge is sharp (a drop that dried, a coarse
// scan); its mottled body, though, is lighter than ink almost everywhere, so the flood from
// that spot is let go. Grey blocks, the strokes of a heading in grey or colour, are lighter
// than ink but well below the paper, entered by a sharp step nearly all round, and no
// thicker than a stroke: a stain's rim is soft somewhere, and its body wider. A printed box
// behind white lettering is wider, but flat, where a stain is mottled, and its letters are
// lighter cells inside it (dark lettering on a box falls within the flood): divided out,
// it would leave the letters' outlines, drawn by the light of their own cells.
std::vector<std::uint8_t> findBlocks(const PaperLightKernels& kernels, const GreyImage& paper, const PageTones& tones) {
    const double blockRatio = tones.inkRatio + kBlockInkShare * (1 - tones.inkRatio);
    const double halfwayRatio = (1 + tones.inkRatio) / 2;
    // The lightest level a block's border may have, for each level of the paper beside it.
    std::array<int, 256> borderLimit{};
    for (int beside = 0; beside < 256; ++beside)
        borderLimit[beside] = std::min(beside - kMinBlockStep, static_cast<int>(std::floor(blockRatio * beside)));
    const GreyImage around = rankFilter(paper, 1, kernels.brighterRows);
    std::vector<std::uint8_t> state(paper.pixels.size(), kUnreached);
    std::vector<std::size_t> stack, flooded;
    const auto settle = [&](bool block) {
        for (std::size_t c : flooded)
            state[c] = block ? kBlock : kLetGo;
    };
    for (std::size_t i = 0; i < state.size(); ++i) {
        const int level = paper.pixels[i], beside = around.pixels[i];
        if (level > borderLimit[beside] || state[i] != kUnreached)
            continue;
        std::size_t inkCells = 0;
        flood(paper, i, (level + beside) / 2, state, stack, flooded,
              [&](std::size_t c, bool) { inkCells += paper.pixels[c] <= borderLimit[beside]; });
        settle(inkCells * kBlockInkCellsPart >= flooded.size());
    }
    for (std::size_t i = 0; i < state.size(); ++i) {
        const int level = paper.pixels[i], beside = around.pixels[i];
        if (level > beside - kGreyBlockDepth || state[i] != kUnreached)
            continue;
        const int limit = (level + beside) / 2, halfway = static_cast<int>(std::floor(halfwayRatio * beside));
        std::size_t rim = 0, sharpRim = 0, deep = 0;
        flood(paper, i, limit, state, stack, flooded, [&](std::size_t c, bool onRim) {
            rim += onRim;
            sharpRim += onRim && paper.pixels[c] + kMinBlockStep <= around.pixels[c];
            deep += paper.pixels[c] <= halfway;
        });
        const bool sharp = sharpRim * kGreyBlockRimParts >= rim * (kGreyBlockRimParts - 1);
        const auto isLetteredBox = [&] {
            return deep * kBoxDeepParts >= flooded.size() * (kBoxDeepParts - 1) && isFlat(paper, flooded) &&
                   lighterCellsWithin(paper, flooded, limit) * kBoxLetteringPart >= flooded.size();
        };
        settle(sharp && (flooded.size() <= kGreyBlockThickness * rim || isLetteredBox()));
    }
    for (auto& s : state)
        s = s == kBlock;
    return state;
}

// Gives the cells marked in `hole` the paper around them, coarse to fine.
void fillHoles(GreyImage& grid, const std::vector<std::uint8_t>& hole) {
    struct Level {
        int width, height;
        std::vector<float> value, weight;
    };
    if (std::find(hole.begin(), hole.end(), 1) == hole.end())
        return;
    std::vector<Level> pyramid;
    Level base{grid.width, grid.height, std::vector<float>(hole.size()), std::vector<float>(hole.size())};
    for (std::size_t i = 0; i < hole.size(); ++i) {
        base.weight[i] = hole[i] ? 0.f : 1.f;
        base.value[i] = hole[i] ? 0.f : grid.pixels[i];
    }
    pyramid.push_back(std::move(base));
    while (pyramid.back().width > 1 || pyramid.back().height > 1) {
        const Level& fine = pyramid.back();
        Level coarse{(fine.width + 1) / 2, (fine.height + 1) / 2, {}, {}};
        coarse.value.assign(static_cast<std::size_t>(coarse.width) * coarse.height, 0.f);
        coarse.weight.assign(coarse.value.size(), 0.f);
        for (int y = 0; y < fine.height; ++y)
            for (int x = 0; x < fine.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * fine.width + x;
                const std::size_t j = static_cast<std::size_t>(y / 2) * coarse.width + x / 2;
                coarse.value[j] += fine.value[i] * fine.weight[i];
                coarse.weight[j] += fine.weight[i];
            }
        for (std::size_t j = 0; j < coarse.value.size(); ++j) {
            if (coarse.weight[j] > 0)
                coarse.value[j] /= coarse.weight[j];
            coarse.weight[j] = std::min(1.f, coarse.weight[j]);
        }
        pyramid.push_back(std::move(coarse));
    }
    for (int l = static_cast<int>(pyramid.size()) - 2; l >= 0; --l) {
        Level& fine = pyramid[l];
        const Level& coarse = pyramid[l + 1];
        for (int y = 0; y < fine.height; ++y)
            for (int x = 0; x < fine.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * fine.width + x;
                const float from = coarse.value[static_cast<std::size_t>(y / 2) * coarse.width + x / 2];
                fine.value[i] = fine.weight[i] * fine.value[i] + (1 - fine.weight[i]) * from;
            }
    }
    for (std::size_t i = 0; i < hole.size(); ++i)
        if (hole[i])
            grid.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::lround(pyramid[0].value[i]), 0L, 255L));
}

// The mean of three levels, rounded; sums of three levels fit 16 bits, so that the
// division by three vectorizes.
inline std::uint8_t meanOfThree(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(a + b + c + 1) / 3);
}

GreyImage boxBlur(const GreyImage& in) {
    GreyImage across = makeGrid(in.width, in.height), out = makeGrid(in.width, in.height);
    const int width = in.width, last = width - 1;
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* __restrict src = in.row(y);
        std::uint8_t* __restrict dst = across.row(y);
        dst[0] = meanOfThree(src[0], src[0], src[std::min(last, 1)]);
        for (int x = 1; x < last; ++x)
            dst[x] = meanOfThree(src[x - 1], src[x], src[x + 1]);
        if (last > 0)
            dst[last] = meanOfThree(src[last - 1], src[last], src[last]);
    }
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* __restrict up = across.row(std::max(0, y - 1));
        const std::uint8_t* __restrict mid = across.row(y);
        const std::uint8_t* __restrict down = across.row(std::min(in.height - 1, y + 1));
        std::uint8_t* __restrict dst = out.row(y);
        for (int x = 0; x < width; ++x)
            dst[x] = meanOfThree(up[x], mid[x], down[x]);
    }
    return out;
}

// Position of pixel p between cell centres: the cell before it and the next one's weight
// out of 256.
void between(int p, int cell, int cells, int& before, int& weight) {
    const double f = std::clamp((p + 0.5) / cell - 0.5, 0.0, static_cast<double>(cells - 1));
    before = std::min(cells - 1, static_cast<int>(f));
    weight = before + 1 < cells ? static_cast<int>(std::lround((f - before) * 256)) : 0;
}

// The frame around the sheet (page_frame.h) on the rows whose runs are counted.
std::vector<std::uint8_t> frameOfSampledRows(const Page& grey) {
    const int rows = (grey.height + kStrokeRowStep - 1) / kStrokeRowStep;
    const auto stride = static_cast<std::ptrdiff_t>(kStrokeRowStep) * grey.stride;
    return frameOf({grey.row(0), grey.width, rows, stride, 1, kStrokeRowStep},
                   otsuThreshold(levelHistogram(grey, kStrokeRowStep)));
}

// Clears the marks of the frame's pixels on sampled row `r`.
void leaveOutFrame(const std::vector<std::uint8_t>& frame, int r, std::vector<std::uint8_t>& dark) {
    if (frame.empty())
        return;
    const std::uint8_t* onFrame = frame.data() + static_cast<std::size_t>(r) * dark.size();
    for (std::size_t x = 0; x < dark.size(); ++x)
        dark[x] &= static_cast<std::uint8_t>(onFrame[x] ^ 1);
}

// A single dark pixel is a stroke only where something dark goes on above or below it; on
// its own it is the sensor's noise, which would pass for the thinnest strokes.
bool goesOnUpOrDown(const Page& grey, int x, int y, int paper) {
    for (const int yy : {y - 1, y + 1}) {
        if (yy < 0 || yy >= grey.height)
            continue;
        const std::uint8_t* row = grey.row(yy);
        for (int xx = std::max(0, x - 1); xx <= std::min(grey.width - 1, x + 1); ++xx)
            if (isDark(row[xx], paper))
                return true;
    }
    return false;
}

// Counts the dark run of `length` pixels from (x, y) among the strokes; a lone pixel of
// noise is taken back out of the ink's ratios too.
void countRun(const Page& grey, int x, int y, int length, int paper, std::vector<std::uint64_t>& runs,
              std::array<std::uint64_t, 256>& ratios) {
    if (length > kMaxStroke)
        return;
    if (length == 1 && !goesOnUpOrDown(grey, x, y, paper)) {
        --ratios[grey.row(y)[x] * 255 / paper];
        return;
    }
    ++runs[length];
}

}  // namespace

PageTones measureTones(const Page& grey) {
    std::vector<std::uint64_t> runs(kMaxStroke + 1, 0);
    std::array<std::uint64_t, 256> ratios{};
    std::vector<std::uint8_t> beside(grey.width), blocks, dark(grey.width);
    const std::vector<std::uint8_t> frame = frameOfSampledRows(grey);
    for (int y = 0; y < grey.height; y += kStrokeRowStep) {
        const std::uint8_t* row = grey.row(y);
        paperBeside(row, grey.width, blocks, beside.data());
        markDark(row, beside.data(), grey.width, dark.data());
        leaveOutFrame(frame, y / kStrokeRowStep, dark);
        int run = 0;
        for (int x = 0; x < grey.width;) {
            // Most of a row is paper: eight pixels at a time until something dark comes.
            std::uint64_t eight = 0;
            if (run == 0 && x + 8 <= grey.width && (std::memcpy(&eight, dark.data() + x, 8), eight == 0)) {
                x += 8;
                continue;
            }
            if (dark[x]) {
                ++run;
                ++ratios[row[x] * 255 / beside[x]];
            } else {
                if (run > 0)
                    countRun(grey, x - run, y, run, beside[x - 1], runs, ratios);
                run = 0;
            }
            ++x;
        }
        if (run > 0)
            countRun(grey, grey.width - run, y, run, beside[grey.width - 1], runs, ratios);
    }
    PageTones tones;
    std::uint64_t total = 0;
    for (auto n : runs)
        total += n;
    std::uint64_t seen = 0;
    for (int i = 1; i <= kMaxStroke && total > 0; ++i) {
        seen += runs[i];
        if (seen * 2 >= total) {
            tones.stroke = i;
            break;
        }
    }
    tones.inkRatio = quantileLevel(ratios, kInkQuantile, static_cast<int>(tones.inkRatio * 255)) / 255.0;
    return tones;
}

PaperLight estimatePaperLight(const Page& grey, const PageTones& tones) {
    PaperLight light;
    light.cell = std::clamp(tones.stroke, kMinCell, kMaxCell);
    const PaperLightKernels& kernels = kPaperLightKernels.chosen();
    GreyImage paper = rankFilter(rankFilter(cellMaxima(kernels, grey, light.cell), kClosingCells, kernels.brighterRows),
                                 kClosingCells, kernels.darkerRows);
    light.blocks = findBlocks(kernels, paper, tones);
    fillHoles(paper, light.blocks);
    light.levels = boxBlur(paper);
    return light;
}

Flattener::Flattener(const PaperLight& light, int width)
    : kernels_(kPaperLightKernels.chosen()),
      light_(light),
      leftCell_(width),
      weight_(width),
      cellReciprocal_(light.levels.width + kCellPadding),
      upper_(width),
      lower_(width) {
    for (int x = 0; x < width; ++x)
        between(x, light.cell, light.levels.width, leftCell_[x], weight_[x]);
}

void Flattener::interpolateAcross(int cy, std::vector<std::int32_t>& out) {
    const GreyImage& levels = light_.levels;
    const std::uint8_t* paper = levels.row(std::min(levels.height - 1, cy));
    for (int cx = 0; cx < levels.width; ++cx)
        cellReciprocal_[cx] = kPaperReciprocal[paper[cx]];
    std::fill(cellReciprocal_.begin() + levels.width, cellReciprocal_.end(), cellReciprocal_[levels.width - 1]);
    kernels_.interpolateRow(cellReciprocal_.data(), leftCell_.data(), weight_.data(), static_cast<int>(out.size()),
                            out.data());
}

void Flattener::row(const Page& grey, int y, std::uint8_t* out) {
    int top = 0, weight = 0;
    between(y, light_.cell, light_.levels.height, top, weight);
    if (top != upperRow_) {
        if (upperRow_ >= 0 && top == upperRow_ + 1) {
            upper_.swap(lower_);
        } else {
            interpolateAcross(top, upper_);
        }
        interpolateAcross(top + 1, lower_);
        upperRow_ = top;
    }
    kernels_.flattenRow(grey.row(y), upper_.data(), lower_.data(), weight, static_cast<int>(upper_.size()), out);
}

}  // namespace quillon
