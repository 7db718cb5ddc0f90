// blank_detect.cpp — decides whether the output page is blank and how much content it has.
//
// Content is measured on a grid of cells inside a 3 % border: cells are 8 pixels wide
// (about 1/32 in at 300 dpi, one byte of a 1-bit row) and as tall as an eighth of a
// quarter inch. Ink is counted per cell on every other row; a cell is content when it
// holds ink and belongs to a group of touching inked cells with more ink than a speck.
// Counting cells rather than ink pixels makes one typed line weigh what it covers, not
// the few percent of its area that thin strokes blacken, and keeps the figure stable
// across fonts. Ink on a grey or colour page is what lies below both Otsu's split and the
// paper's level less a margin that grows with the paper's grain, so an empty sheet's grain
// never counts. Light falling across the page or a shadow widens the paper's peak until no
// level is left for ink, so a page that looks blank as scanned is measured again divided by
// the paper's light (paper_light.h); only pages taken for blank pay for that.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "quillon/image/paper_light.h"
#include "quillon/image/resolution.h"
#include "quillon/image/vector_kernels.h"
#include "quillon/ops/ops.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace {
constexpr double kBorderFraction = 0.03;
constexpr int kCellWidth = 8;
constexpr double kCellInches = 1.0 / 32;
constexpr double kSpeckInches = 0.015;  // specks: no more ink than this square
constexpr int kInkDepth = 40;           // levels below the paper that ink must reach
constexpr int kRowStep = 2;             // rows looked at: every other one
constexpr int kGrainProbe = 6;          // levels below the paper's peak where its height is taken

struct Grid {
    int left, top, width, height;  // the inner region, in pixels
    int cellsX, cellsY, cellHeight;
    std::vector<std::uint32_t> ink;
    std::uint32_t& at(int cx, int cy) { return ink[static_cast<std::size_t>(cy) * cellsX + cx]; }
};

Grid makeGrid(const Page& page) {
    Grid g;
    // The left border is rounded to whole bytes so that 1-bit cells are whole bytes.
    g.left = static_cast<int>(std::lround(page.width * kBorderFraction / kCellWidth)) * kCellWidth;
    g.top = static_cast<int>(std::lround(page.height * kBorderFraction));
    g.width = std::max(1, page.width - 2 * g.left);
    g.height = std::max(1, page.height - 2 * g.top);
    const int dpi = dpiOrAssumed(page.yDpi);
    g.cellHeight = std::max(kRowStep, static_cast<int>(std::lround(dpi * kCellInches)));
    g.cellsX = (g.width + kCellWidth - 1) / kCellWidth;
    g.cellsY = (g.height + g.cellHeight - 1) / g.cellHeight;
    g.ink.assign(static_cast<std::size_t>(g.cellsX) * g.cellsY, 0);
    return g;
}

// Dark pixels of whole vectors of a row of levels, added to their cells (eight levels a
// cell, one sum of absolute differences each); each returns how many levels it did.
#if QUILLON_HAVE_AVX2_KERNELS
QUILLON_AVX2_KERNEL int countThirtyTwos(const std::uint8_t* levels, int width, std::uint8_t ink, std::uint32_t* cells) {
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(ink));
    const __m256i one = _mm256_set1_epi8(1);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + x));
        const __m256i dark = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v, limit), v), one);
        const __m256i sums = _mm256_sad_epu8(dark, _mm256_setzero_si256());
        std::uint32_t* c = cells + x / kCellWidth;
        c[0] += static_cast<std::uint32_t>(_mm256_extract_epi64(sums, 0));
        c[1] += static_cast<std::uint32_t>(_mm256_extract_epi64(sums, 1));
        c[2] += static_cast<std::uint32_t>(_mm256_extract_epi64(sums, 2));
        c[3] += static_cast<std::uint32_t>(_mm256_extract_epi64(sums, 3));
    }
    return x;
}
#endif

#if defined(__SSE2__)
int countSixteens(const std::uint8_t* levels, int width, std::uint8_t ink, std::uint32_t* cells) {
    const __m128i limit = _mm_set1_epi8(static_cast<char>(ink));
    const __m128i one = _mm_set1_epi8(1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x));
        const __m128i dark = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v), one);
        const __m128i sums = _mm_sad_epu8(dark, _mm_setzero_si128());
        cells[x / kCellWidth] += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
        cells[x / kCellWidth + 1] += static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return x;
}
#endif

// The levels from `x` on, after a vector kernel did those before it.
void countDarkTail(const std::uint8_t* levels, int width, std::uint8_t ink, std::uint32_t* cells, int x) {
    for (; x < width; ++x)
        cells[x / kCellWidth] += levels[x] <= ink ? 1u : 0u;
}

void countDarkBaseline(const std::uint8_t* levels, int width, std::uint8_t ink, std::uint32_t* cells) {
    int x = 0;
#if defined(__SSE2__)
    x = countSixteens(levels, width, ink, cells);
#endif
    countDarkTail(levels, width, ink, cells, x);
}

#if QUILLON_HAVE_AVX2_KERNELS
void countDarkAvx2(const std::uint8_t* levels, int width, std::uint8_t ink, std::uint32_t* cells) {
    countDarkTail(levels, width, ink, cells, countThirtyTwos(levels, width, ink, cells));
}
#endif

}  // namespace

const KernelTable<BlankKernels> kBlankKernels = {{
    {countDarkBaseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {countDarkAvx2},
    // avx512: the avx2 kernels
    {countDarkAvx2},
#endif
}};

namespace {

// How far below the paper's level ink must lie: a margin, widened on grainy paper to
// twice the distance at which the paper's peak has fallen to a hundredth of its height.
// Counts are summed over five levels, so the gaps of a stretched histogram do not stop
// the walk early.
int inkDepth(const Histogram& levels, int paper) {
    const auto near = [&](int level) {
        std::uint64_t n = 0;
        for (int d = -2; d <= 2; ++d)
            n += levels.count[std::clamp(level + d, 0, 255)];
        return n;
    };
    std::uint64_t peak = 0;
    for (int level = std::max(0, paper - kGrainProbe); level <= paper; ++level)
        peak = std::max(peak, near(level));
    int edge = paper;
    while (edge > 0 && near(edge - 1) * 100 > peak)
        --edge;
    return std::max(kInkDepth, 2 * (paper - edge));
}

// The darkest level that is not ink: below Otsu's split and the paper's depth margin alike.
int inkLimit(const Histogram& levels) {
    const int paper = paperLevel(levels);
    return std::min(otsuThreshold(levels), paper - inkDepth(levels, paper));
}

// Set bits of each byte; the baseline x86-64 has no popcount instruction, and the
// library call costs more than the table.
constexpr auto kBlackPixels = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned v = b; v; v &= v - 1)
            ++table[b];
    return table;
}();

// Adds the pixels at or below `ink` of every other row to their cells. An ink level below
// zero (paper darker than the ink margin) marks nothing.
void countGrey(const Page& page, int ink, Grid& g) {
    if (ink < 0)
        return;
    const auto limit = static_cast<std::uint8_t>(std::min(ink, 255));
    const BlankKernels& kernels = kBlankKernels.chosen();
    std::vector<std::uint8_t> grey(page.bpp == 24 ? g.width : 0);
    for (int y = g.top; y < g.top + g.height; y += kRowStep) {
        const std::uint8_t* row = page.row(y) + static_cast<std::size_t>(g.left) * (page.bpp / 8);
        if (page.bpp == 24) {
            luminanceRow(row, grey.data(), g.width);
            row = grey.data();
        }
        kernels.countDark(row, g.width, limit, &g.at(0, (y - g.top) / g.cellHeight));
    }
}

// The same on the grey page divided by the paper's light.
void countFlattened(const Page& grey, Grid& g) {
    const PaperLight light = estimatePaperLight(grey, measureTones(grey));
    Flattener flattener(light, grey.width);
    std::vector<std::uint8_t> flat(grey.width);
    Histogram levels;
    for (int y = g.top; y < g.top + g.height; y += kRowStep) {
        flattener.row(grey, y, flat.data());
        for (int x = g.left; x < g.left + g.width; ++x)
            ++levels.count[flat[x]];
    }
    const int ink = inkLimit(levels);
    if (ink < 0)
        return;
    const auto limit = static_cast<std::uint8_t>(std::min(ink, 255));
    const BlankKernels& kernels = kBlankKernels.chosen();
    for (int y = g.top; y < g.top + g.height; y += kRowStep) {
        flattener.row(grey, y, flat.data());
        kernels.countDark(flat.data() + g.left, g.width, limit, &g.at(0, (y - g.top) / g.cellHeight));
    }
}

void countBits(const Page& page, Grid& g) {
    const int lastBits = g.width % kCellWidth;
    for (int y = g.top; y < g.top + g.height; y += kRowStep) {
        const std::uint8_t* row = page.row(y) + g.left / kCellWidth;
        std::uint32_t* cells = &g.at(0, (y - g.top) / g.cellHeight);
        for (int c = 0; c < g.cellsX; ++c) {
            unsigned black = static_cast<std::uint8_t>(~row[c]);
            if (c == g.cellsX - 1 && lastBits)
                black &= 0xffu << (kCellWidth - lastBits);
            cells[c] += kBlackPixels[black];
        }
    }
}

// Cells of groups (8-connected) whose ink is more than a speck. Each cell row is cut into
// runs of inked cells; a run joins every run of the row above that touches it, corners
// included, in a union-find over runs, so the cost follows the runs rather than the cells.
class RunGroups {
public:
    int add(std::uint64_t ink, std::uint64_t cells) {
        parent_.push_back(static_cast<int>(parent_.size()));
        ink_.push_back(ink);
        cells_.push_back(cells);
        return parent_.back();
    }

    void join(int a, int b) {
        a = root(a);
        b = root(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

    std::uint64_t contentCells(std::uint64_t speck) {
        const int n = static_cast<int>(parent_.size());
        for (int i = 0; i < n; ++i) {
            const int r = root(i);
            if (r != i) {
                ink_[r] += ink_[i];
                cells_[r] += cells_[i];
            }
        }
        std::uint64_t content = 0;
        for (int i = 0; i < n; ++i)
            if (parent_[i] == i && ink_[i] * kRowStep > speck)
                content += cells_[i];
        return content;
    }

private:
    int root(int i) {
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }

    std::vector<int> parent_;
    std::vector<std::uint64_t> ink_, cells_;
};

struct CellRun {
    int from, to;  // cells [from, to)
    int group;
};

std::uint64_t contentCells(Grid& g, std::uint64_t speck) {
    RunGroups groups;
    std::vector<CellRun> above, current;
    for (int cy = 0; cy < g.cellsY; ++cy) {
        current.clear();
        const std::uint32_t* ink = &g.at(0, cy);
        for (int cx = 0; cx < g.cellsX;) {
            if (ink[cx] == 0) {
                ++cx;
                continue;
            }
            const int from = cx;
            std::uint64_t sum = 0;
            for (; cx < g.cellsX && ink[cx] != 0; ++cx)
                sum += ink[cx];
            current.push_back(CellRun{from, cx, groups.add(sum, static_cast<std::uint64_t>(cx - from))});
        }
        // Runs touch, corners included, when each starts no later than one past the other's end.
        std::size_t a = 0;
        for (const CellRun& run : current) {
            while (a < above.size() && above[a].to < run.from)
                ++a;
            for (std::size_t k = a; k < above.size() && above[k].from <= run.to; ++k)
                groups.join(run.group, above[k].group);
        }
        std::swap(above, current);
    }
    return groups.contentCells(speck);
}

std::uint64_t speckArea(const Page& page) {
    const int dpi = dpiOrAssumed(page.xDpi);
    const double side = dpi * kSpeckInches;
    return static_cast<std::uint64_t>(std::max(2.0, side * side));
}

constexpr auto kBlankDetectRow =
    boolRow("blank.detect", &Settings::blankDetect, true, "decide whether the page is blank");
constexpr auto kBlankThresholdRow =
    numberRow("blank.threshold", &Settings::blankThreshold, {0, 100}, 0.3,
              "percent of the page (inside a 3 % border, specks ignored) that must be content");
constexpr const Property* kRows[] = {&kBlankDetectRow, &kBlankThresholdRow};

// Percent of the grid's cells that are content.
double contentPercent(Grid& grid, const Page& page) {
    const double total = static_cast<double>(grid.cellsX) * grid.cellsY;
    return 100.0 * static_cast<double>(contentCells(grid, speckArea(page))) / total;
}

int blankDetect(Page& page, OpContext& ctx) {
    if (!ctx.settings.blankDetect)
        return 0;
    Grid grid = makeGrid(page);
    double content = 0;
    if (page.bpp == 1) {
        countBits(page, grid);
        content = contentPercent(grid, page);
    } else {
        countGrey(page, inkLimit(ctx.levels(page)), grid);
        content = contentPercent(grid, page);
        if (content < ctx.settings.blankThreshold) {
            const Page converted = page.bpp == 24 ? toGrey(page) : Page{};
            if (page.bpp == 24 && !converted.pixels)
                return QUILLON_ERR_MEMORY;
            Grid flattened = makeGrid(page);
            countFlattened(page.bpp == 24 ? converted : page, flattened);
            content = std::max(content, contentPercent(flattened, page));
        }
    }
    BlankPage blank;
    blank.contentPercent = content;
    blank.isBlank = content < ctx.settings.blankThreshold;
    ctx.result.blank = blank;
    return 0;
}

}  // namespace

constinit const Operation kBlankDetect{"blank detection", OpKind::Page, blankDetect, kRows};

}  // namespace quillon
