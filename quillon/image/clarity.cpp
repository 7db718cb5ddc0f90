// clarity.cpp — "advanced clarity": binarization of degraded pages.
//
//   binarizeClarity(grey, dpi)
//
// The method follows the road of the background-estimation and stroke-edge binarizers:
//
//   1. Paper estimate. The page is reduced to cells of about 1/40 in, each holding the
//      brightest level in it (a cell with any paper in it sees the paper). A grey closing
//      (maximum, then minimum, over a few cells) removes strokes too wide for that, and two
//      box blurs smooth what is left: the paper's brightness, stains and shading included.
//   2. Flattening. Each level is divided by the paper estimate (bilinear between cell
//      centres; the reciprocal is interpolated so that the pass is one multiply), so the
//      paper becomes white everywhere and ink keeps its ratio to the paper around it.
//   3. Stroke edges. The contrast of the flattened page is the 3x3 maximum minus minimum.
//      Edge pixels are those whose contrast passes a floor above the paper's own grain (so
//      a clean page stays clean) and a share of the strong strokes' contrast (so
//      bleed-through stays out while faint ink on a page without strong ink gets in).
//   4. Stroke width. Horizontal dark runs of a global split of the flattened page give the
//      most common stroke width; the local window is about twice that, at most 63 pixels.
//      Steps 3 and 4 read their statistics from every sixteenth row.
//   5. Local threshold. A pixel is ink when its window holds at least two edge pixels per
//      pixel of its side and its level is at most the mean of those edge pixels plus a
//      quarter of their deviation: edges sit halfway between ink and paper, so their mean
//      is the right threshold for the contrast found here, faint or strong.
//
// Steps 2, 3 and 5 run as one pass down the page over rings of a window's rows, so the
// flattened and contrast pages are never held whole and stay in the cache. The window's
// edge count, level sum and squared levels are running column sums (box_sums.h); rows
// and columns that no edge reaches are skipped, and the row loops are vector kernels of
// the chosen instruction set (vector_kernels.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/box_sums.h"
#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/vector_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace {

constexpr double kCellInches = 1.0 / 40;
constexpr double kClosingInches = 0.06;  // strokes up to about twice this vanish from the paper
constexpr int kMinEdgeContrast = 24;     // on the flattened scale, paper at 255
constexpr int kGrainFactor = 2;
constexpr double kPaperQuantile = 0.25;
constexpr double kStrongQuantile = 0.9;
constexpr double kEdgeShare = 0.35;
constexpr int kMinWindow = 9;
constexpr float kStdShare = 0.25f;  // of the edge levels' deviation, added to their mean
constexpr int kEdgesPerSide = 2;  // a window needs this many edge pixels per pixel of its side
constexpr int kMaxStroke = 60;
// The window's radius of 31 still reaches an edge from the middle of a stroke kMaxStroke
// wide, and keeps the edge count and level sum of a window packed in one 32-bit sum.
constexpr int kMaxWindow = 63;
constexpr int kSampleStep = 16;  // rows between those the survey looks at

struct Grid {
    int width = 0, height = 0;
    std::vector<float> v;
    float& at(int x, int y) { return v[static_cast<std::size_t>(y) * width + x]; }
    float at(int x, int y) const { return v[static_cast<std::size_t>(y) * width + x]; }
    float* row(int y) { return v.data() + static_cast<std::size_t>(y) * width; }
    const float* row(int y) const { return v.data() + static_cast<std::size_t>(y) * width; }
};

Grid cellMaxima(const Page& grey, int cell) {
    Grid g;
    g.width = (grey.width + cell - 1) / cell;
    g.height = (grey.height + cell - 1) / cell;
    g.v.assign(static_cast<std::size_t>(g.width) * g.height, 0.0f);
    // Maxima of each row first (one vector pass), then of each cell's run of columns.
    const int width = grey.width;
    std::vector<std::uint8_t> rowMax(g.width), columnMax(width);
    for (int cy = 0; cy < g.height; ++cy) {
        std::fill(columnMax.begin(), columnMax.end(), 0);
        const int y1 = std::min(grey.height, (cy + 1) * cell);
        std::uint8_t* cm = columnMax.data();
        for (int y = cy * cell; y < y1; ++y) {
            const std::uint8_t* row = grey.row(y);
            for (int x = 0; x < width; ++x)
                cm[x] = std::max(cm[x], row[x]);
        }
        for (int cx = 0; cx < g.width; ++cx) {
            const int x0 = cx * cell, x1 = std::min(width, x0 + cell);
            std::uint8_t m = 0;
            for (int x = x0; x < x1; ++x)
                m = std::max(m, cm[x]);
            rowMax[cx] = m;
        }
        for (int cx = 0; cx < g.width; ++cx)
            g.at(cx, cy) = rowMax[cx];
    }
    return g;
}

// Separable minimum or maximum filter over (2r+1) cells, cut at the grid's edges. Each
// offset is one pass over a whole row or column of rows, which vectorizes; cutting the
// window at an edge picks the same as repeating the edge cell, which is what the clamped
// indices do.
template <typename Pick>
Grid rankFilter(const Grid& in, int r, Pick pick) {
    Grid tmp = in, out;
    const int w = in.width, h = in.height;
    for (int y = 0; y < h; ++y) {
        const float* src = &in.v[static_cast<std::size_t>(y) * w];
        float* dst = &tmp.v[static_cast<std::size_t>(y) * w];
        for (int d = 1; d <= r; ++d) {
            for (int x = 0; x < w; ++x) {
                const float left = src[x >= d ? x - d : 0], right = src[x + d < w ? x + d : w - 1];
                dst[x] = pick(dst[x], pick(left, right));
            }
        }
    }
    out = tmp;
    for (int d = 1; d <= r; ++d)
        for (int y = 0; y < h; ++y) {
            const float* above = &tmp.v[static_cast<std::size_t>(std::max(0, y - d)) * w];
            const float* below = &tmp.v[static_cast<std::size_t>(std::min(h - 1, y + d)) * w];
            float* dst = &out.v[static_cast<std::size_t>(y) * w];
            for (int x = 0; x < w; ++x)
                dst[x] = pick(dst[x], pick(above[x], below[x]));
        }
    return out;
}

// Mean of the 3x3 neighbourhood of each inner cell of a row, summed in the same order as
// the cut neighbourhoods at the edges so that both agree exactly; a vector loop along x.
QUILLON_KERNEL_BODY
void innerMeans(const float* __restrict above, const float* __restrict row, const float* __restrict below,
                int width, float* __restrict out) {
    for (int x = 1; x < width - 1; ++x) {
        float s = 0;
        s += above[x - 1];
        s += above[x];
        s += above[x + 1];
        s += row[x - 1];
        s += row[x];
        s += row[x + 1];
        s += below[x - 1];
        s += below[x];
        s += below[x + 1];
        out[x] = s / 9.0f;
    }
}

// Mean of each cell's 3x3 neighbourhood, cut at the grid's edges.
Grid boxBlur(const Grid& in) {
    const ClarityKernels& kernels = kClarityKernels.chosen();
    Grid out = in;
    const auto cutMean = [&in](int x, int y) {
        float s = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= in.width || yy >= in.height)
                    continue;
                s += in.at(xx, yy);
                ++n;
            }
        return s / static_cast<float>(n);
    };
    for (int y = 0; y < in.height; ++y) {
        if (y > 0 && y < in.height - 1 && in.width > 2) {
            kernels.innerMeans(in.row(y - 1), in.row(y), in.row(y + 1), in.width, out.row(y));
            out.at(0, y) = cutMean(0, y);
            out.at(in.width - 1, y) = cutMean(in.width - 1, y);
            continue;
        }
        for (int x = 0; x < in.width; ++x)
            out.at(x, y) = cutMean(x, y);
    }
    return out;
}

Grid paperEstimate(const Page& grey, int cell, int closingCells) {
    Grid g = cellMaxima(grey, cell);
    g = rankFilter(g, closingCells, [](float a, float b) { return std::max(a, b); });
    g = rankFilter(g, closingCells, [](float a, float b) { return std::min(a, b); });
    g = boxBlur(boxBlur(g));
    return g;
}

// Interpolation weights from pixel positions to cell centres along one axis.
struct Axis {
    std::vector<int> index;     // left (or upper) cell
    std::vector<float> weight;  // weight of the next cell
};

Axis axisWeights(int pixels, int cell, int cells) {
    Axis a;
    a.index.resize(pixels);
    a.weight.resize(pixels);
    for (int p = 0; p < pixels; ++p) {
        const float c = (static_cast<float>(p) + 0.5f) / static_cast<float>(cell) - 0.5f;
        int i = static_cast<int>(std::floor(c));
        float w = c - static_cast<float>(i);
        if (i < 0) {
            i = 0;
            w = 0;
        }
        if (i >= cells - 1) {
            i = cells - 1;
            w = 0;
        }
        a.index[p] = i;
        a.weight[p] = w;
    }
    return a;
}

QUILLON_KERNEL_BODY
void flattenRow(const std::uint8_t* __restrict in, const float* __restrict up, const float* __restrict down,
                float wy, int width, std::uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) {
        float v = static_cast<float>(in[x]) * (up[x] + (down[x] - up[x]) * wy);
        v = v < 255.0f ? v : 255.0f;
        out[x] = static_cast<std::uint8_t>(static_cast<int>(v));
    }
}

// One cell row of gains interpolated to every pixel column.
QUILLON_KERNEL_BODY
void interpolateRow(const float* __restrict cells, const int* __restrict left, const int* __restrict right,
                    const float* __restrict weight, int width, float* __restrict out) {
    for (int x = 0; x < width; ++x)
        out[x] = cells[left[x]] * (1 - weight[x]) + cells[right[x]] * weight[x];
}

// Flattening, one row at a time: level x 255 / paper, clamped to 255. The reciprocal of
// the paper estimate is interpolated between cell centres; the two cell rows around the
// current pixel row are expanded to full width once per cell row.
class Flattener {
public:
    Flattener(const Page& grey, const Grid& paper, int cell)
        : grey_(grey), gain_(paper), ax_(axisWeights(grey.width, cell, paper.width)),
          ay_(axisWeights(grey.height, cell, paper.height)) {
        for (auto& v : gain_.v)
            v = 255.0f / std::max(v, 1.0f);
        for (auto& slot : expanded_)
            slot.gain.resize(grey.width);
        nextIndex_.resize(grey.width);
        for (int x = 0; x < grey.width; ++x)
            nextIndex_[x] = std::min(ax_.index[x] + 1, gain_.width - 1);
    }

    void row(int y, std::uint8_t* out) {
        const int cy = ay_.index[y];
        const float* upper = expandedRow(cy);
        const float* lower = expandedRow(std::min(cy + 1, gain_.height - 1));
        kernels_.flattenRow(grey_.row(y), upper, lower, ay_.weight[y], grey_.width, out);
    }

private:
    // A cell row interpolated to full width. Three are kept, enough for the two cell rows
    // that rows y - 1 .. y + 1 lie between, so each is made once however rows are visited.
    struct Expanded {
        int cellRow = -1;
        std::vector<float> gain;
    };

    const float* expandedRow(int cy) {
        Expanded& slot = expanded_[cy % 3];
        if (slot.cellRow != cy) {
            kernels_.interpolateRow(&gain_.at(0, cy), ax_.index.data(), nextIndex_.data(), ax_.weight.data(),
                                    grey_.width, slot.gain.data());
            slot.cellRow = cy;
        }
        return slot.gain.data();
    }

    const ClarityKernels& kernels_ = kClarityKernels.chosen();
    const Page& grey_;
    Grid gain_;
    Axis ax_, ay_;
    std::vector<int> nextIndex_;  // the cell right of ax_.index, cut at the last one
    std::array<Expanded, 3> expanded_;
};

// 3x3 maximum and minimum along a row. Edge pixels are kept out of the loop so that it
// vectorizes.
QUILLON_KERNEL_BODY
void horizontalRange(const std::uint8_t* __restrict r, int w, std::uint8_t* __restrict mx,
                     std::uint8_t* __restrict mn) {
    if (w == 1) {
        mx[0] = mn[0] = r[0];
        return;
    }
    mx[0] = std::max(r[0], r[1]);
    mn[0] = std::min(r[0], r[1]);
    for (int x = 1; x < w - 1; ++x) {
        const std::uint8_t a = r[x - 1], b = r[x], c = r[x + 1];
        const std::uint8_t high = a > b ? a : b, low = a < b ? a : b;
        mx[x] = high > c ? high : c;
        mn[x] = low < c ? low : c;
    }
    mx[w - 1] = std::max(r[w - 2], r[w - 1]);
    mn[w - 1] = std::min(r[w - 2], r[w - 1]);
}

// The 3x3 range from the horizontal ranges of three rows.
QUILLON_KERNEL_BODY
void verticalRange(const std::uint8_t* __restrict x0, const std::uint8_t* __restrict x1,
                   const std::uint8_t* __restrict x2, const std::uint8_t* __restrict n0,
                   const std::uint8_t* __restrict n1, const std::uint8_t* __restrict n2, int w,
                   std::uint8_t* __restrict out) {
    for (int x = 0; x < w; ++x)
        out[x] = static_cast<std::uint8_t>(std::max(std::max(x0[x], x1[x]), x2[x]) -
                                           std::min(std::min(n0[x], n1[x]), n2[x]));
}

// Rows of the flattened page with their horizontal ranges, and the contrast rows (3x3
// maximum minus minimum) made from them, produced in order into rings deep enough for the
// window that moves down the page.
class RowSource {
public:
    RowSource(const Page& grey, const Grid& paper, int cell, int depth)
        : flattener_(grey, paper, cell), w_(grey.width), h_(grey.height), depth_(depth),
          flat_(ringBytes()), hmax_(ringBytes()), hmin_(ringBytes()), contrast_(ringBytes()) {}

    const std::uint8_t* flat(int y) {
        while (flatDone_ <= y)
            makeFlat(flatDone_++);
        return slot(flat_, y);
    }

    const std::uint8_t* contrast(int y) {
        while (contrastDone_ <= y)
            makeContrast(contrastDone_++);
        return slot(contrast_, y);
    }

private:
    std::size_t ringBytes() const { return static_cast<std::size_t>(depth_) * w_; }
    std::uint8_t* slot(std::vector<std::uint8_t>& ring, int y) {
        return ring.data() + static_cast<std::size_t>(y % depth_) * w_;
    }
    void makeFlat(int y) {
        flattener_.row(y, slot(flat_, y));
        kernels_.horizontalRange(slot(flat_, y), w_, slot(hmax_, y), slot(hmin_, y));
    }
    void makeContrast(int y) {
        const int above = std::max(0, y - 1), below = std::min(h_ - 1, y + 1);
        flat(below);
        const std::uint8_t *x0 = slot(hmax_, above), *x1 = slot(hmax_, y), *x2 = slot(hmax_, below);
        const std::uint8_t *n0 = slot(hmin_, above), *n1 = slot(hmin_, y), *n2 = slot(hmin_, below);
        kernels_.verticalRange(x0, x1, x2, n0, n1, n2, w_, slot(contrast_, y));
    }

    const ClarityKernels& kernels_ = kClarityKernels.chosen();
    Flattener flattener_;
    int w_, h_, depth_;
    std::vector<std::uint8_t> flat_, hmax_, hmin_, contrast_;
    int flatDone_ = 0, contrastDone_ = 0;
};

// What a first look at every kSampleStep-th row of the flattened page gives: the contrast
// histogram (for the edge threshold) and the most common stroke width.
struct Survey {
    Histogram contrast;
    int strokeWidth = 2;
};

// Bit i set where levels[i] <= split, for n <= 64 levels.
std::uint64_t darkMask(const std::uint8_t* levels, int n, std::uint8_t split) {
    std::uint64_t mask = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(static_cast<char>(split));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        const auto dark = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v)));
        mask |= std::uint64_t{dark} << i;
    }
#endif
    for (; i < n; ++i)
        mask |= std::uint64_t{levels[i] <= split} << i;
    return mask;
}

// Adds the lengths of one row's dark runs to `runs`. Runs are found from the changes
// between neighbouring pixels, 64 at a time, so the cost follows the runs.
void countRuns(const std::uint8_t* row, int w, std::uint8_t split, std::vector<std::uint64_t>& runs) {
    int start = -1;
    std::uint64_t before = 0;  // the pixel left of the word: 1 when dark
    const auto record = [&](int end) {
        if (end - start <= kMaxStroke)
            ++runs[end - start];
        start = -1;
    };
    for (int x0 = 0; x0 < w; x0 += 64) {
        const int n = std::min(64, w - x0);
        const std::uint64_t dark = darkMask(row + x0, n, split);
        for (std::uint64_t changes = dark ^ ((dark << 1) | before); changes; changes &= changes - 1) {
            const int at = __builtin_ctzll(changes);
            if (at >= n)
                break;
            if ((dark >> at) & 1)
                start = x0 + at;
            else
                record(x0 + at);
        }
        before = (dark >> (n - 1)) & 1;
    }
    if (start >= 0)
        record(w);
}

// The most common horizontal run of dark pixels under a global split of the flattened rows.
int strokeWidth(const std::vector<std::uint8_t>& rows, int w, const Histogram& levels) {
    const auto split = static_cast<std::uint8_t>(otsuThreshold(levels));
    std::vector<std::uint64_t> runs(kMaxStroke + 1, 0);
    for (std::size_t start = 0; start + w <= rows.size(); start += w)
        countRuns(rows.data() + start, w, split, runs);
    int best = 2;
    for (int i = 2; i <= kMaxStroke; ++i)
        if (runs[i] > runs[best])
            best = i;
    return best;
}

// Adds a row to a histogram through four partial tables, so that runs of equal values
// (paper, mostly) do not wait on one counter.
void countRow(const std::uint8_t* values, int w, std::array<std::array<std::uint32_t, 256>, 4>& parts) {
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        ++parts[0][values[x]];
        ++parts[1][values[x + 1]];
        ++parts[2][values[x + 2]];
        ++parts[3][values[x + 3]];
    }
    for (; x < w; ++x)
        ++parts[0][values[x]];
}

void addParts(const std::array<std::array<std::uint32_t, 256>, 4>& parts, Histogram& h) {
    for (int i = 0; i < 256; ++i)
        h.count[i] += std::uint64_t{parts[0][i]} + parts[1][i] + parts[2][i] + parts[3][i];
}

Survey survey(const Page& grey, const Grid& paper, int cell) {
    const ClarityKernels& kernels = kClarityKernels.chosen();
    const int w = grey.width, h = grey.height;
    Flattener flattener(grey, paper, cell);
    std::vector<std::uint8_t> rows[3], hmax[3], hmin[3], contrast(w), sampled;
    for (int i = 0; i < 3; ++i) {
        rows[i].resize(w);
        hmax[i].resize(w);
        hmin[i].resize(w);
    }
    // Sampled rows number at most a page's height over kSampleStep, so 32-bit parts hold.
    std::array<std::array<std::uint32_t, 256>, 4> contrastParts{}, levelParts{};
    for (int y = 0; y < h; y += kSampleStep) {
        for (int i = 0; i < 3; ++i) {
            flattener.row(std::clamp(y - 1 + i, 0, h - 1), rows[i].data());
            kernels.horizontalRange(rows[i].data(), w, hmax[i].data(), hmin[i].data());
        }
        kernels.verticalRange(hmax[0].data(), hmax[1].data(), hmax[2].data(), hmin[0].data(), hmin[1].data(),
                              hmin[2].data(), w, contrast.data());
        countRow(contrast.data(), w, contrastParts);
        countRow(rows[1].data(), w, levelParts);
        sampled.insert(sampled.end(), rows[1].begin(), rows[1].end());
    }
    Survey result;
    Histogram levels;
    addParts(contrastParts, result.contrast);
    addParts(levelParts, levels);
    result.strokeWidth = strokeWidth(sampled, w, levels);
    return result;
}

// The paper's grain sets a floor: a quarter of any page is paper, and the 3x3 range of
// noise seldom exceeds twice its lower quartile. Above the floor, an edge must also reach
// a share of the strong strokes' contrast, which keeps bleed-through and other faint
// structure out when the page has real ink, and lets faint ink in when it has not.
int edgeThreshold(Histogram h) {
    const int floor = std::max(kMinEdgeContrast, kGrainFactor * percentileLevel(h, kPaperQuantile));
    for (int i = 0; i <= floor && i < 256; ++i)
        h.count[i] = 0;
    if (h.total() == 0)
        return floor;
    const int strong = percentileLevel(h, kStrongQuantile);
    return std::max(floor, static_cast<int>(strong * kEdgeShare));
}

// Marks the pixels whose contrast passes `edge` and keeps their levels; returns how many.
QUILLON_KERNEL_BODY
int markEdges(const std::uint8_t* __restrict f, const std::uint8_t* __restrict c, int edge, int w,
              std::uint8_t* __restrict marks, std::uint8_t* __restrict levels) {
    if (edge >= 255) {
        std::memset(marks, 0, w);
        std::memset(levels, 0, w);
        return 0;
    }
    const auto limit = static_cast<std::uint8_t>(edge);
    int found = 0;
    for (int x = 0; x < w; ++x) {
        const std::uint8_t isEdge = c[x] > limit ? 1 : 0;
        marks[x] = isEdge;
        levels[x] = static_cast<std::uint8_t>(f[x] & (0u - isEdge));
        found += isEdge;
    }
    return found;
}

// Count, levels and squared levels of the edge pixels, in column sums over the window's
// rows. The count and the levels share one sum (box_sums.h): at most kMaxWindow
// squared edges of at most 255 each stay below the count's bits. Each row is reduced once,
// as it enters, to its edge marks and its levels kept only at edges; rows without an edge
// leave the sums alone, and a window with too few edges in all of it makes its row white
// without any per-pixel work.
class EdgeWindow {
public:
    EdgeWindow(int width, int height, int edge, int depth)
        : w_(width), edge_(edge), depth_(depth), packed_(width), squares_(width),
          marks_(ringBytes()), levels_(ringBytes()), zeros_(width, 0), rows_(height) {}

    // Reduces row y to its marks and edge levels; call before the row enters.
    void mark(int y, const std::uint8_t* flat, const std::uint8_t* contrast) {
        const std::uint8_t* marks = slot(marks_, y);
        RowEdges& row = rows_[y];
        row.count = kernels_.markEdges(flat, contrast, edge_, w_, slot(marks_, y), slot(levels_, y));
        if (row.count == 0)
            return;
        row.from = 0;
        row.to = w_;
        while (marks[row.from] == 0)
            ++row.from;
        while (marks[row.to - 1] == 0)
            --row.to;
    }

    // Row `entering` joins the window and row `leaving` drops out; -1 for none. Only the
    // columns between the two rows' outermost edges change.
    void slide(int entering, int leaving) {
        const RowEdges none;
        const RowEdges& in = entering >= 0 ? rows_[entering] : none;
        const RowEdges& out = leaving >= 0 ? rows_[leaving] : none;
        if (in.count == 0 && out.count == 0)
            return;
        const int from = std::min(in.count ? in.from : w_, out.count ? out.from : w_);
        const int to = std::max(in.count ? in.to : 0, out.count ? out.to : 0);
        const std::uint8_t* zeros = zeros_.data();
        slideMarkedLevels(packed_, squares_, in.count ? slot(levels_, entering) : zeros,
                          in.count ? slot(marks_, entering) : zeros, out.count ? slot(levels_, leaving) : zeros,
                          out.count ? slot(marks_, leaving) : zeros, from, to);
        edges_ += in.count - out.count;
    }

    std::int64_t edges() const { return edges_; }

    // The columns whose windows hold an edge, [from, to); empty when none does.
    std::pair<int, int> reach(int radius) const {
        const std::uint32_t* c = packed_.sum.data();
        int first = 0, last = w_ - 1;
        while (first < w_ && c[first] == 0)
            ++first;
        if (first == w_)
            return {0, 0};
        while (c[last] == 0)
            --last;
        return {std::max(0, first - radius), std::min(w_, last + radius + 1)};
    }

    void sums(int radius, int from, int to, std::int32_t* packed, std::int32_t* squares) {
        windowSums<2>({&packed_, &squares_}, radius, prefix_, {packed, squares}, from, to);
    }

private:
    std::size_t ringBytes() const { return static_cast<std::size_t>(depth_) * w_; }
    std::uint8_t* slot(std::vector<std::uint8_t>& ring, int y) {
        return ring.data() + static_cast<std::size_t>(y % depth_) * w_;
    }

    const ClarityKernels& kernels_ = kClarityKernels.chosen();
    int w_, edge_, depth_;
    ColumnSums packed_, squares_;
    std::vector<std::uint8_t> marks_, levels_, zeros_;
    struct RowEdges {
        int count = 0;
        int from = 0, to = 0;  // the columns from the first edge to past the last
    };
    std::vector<RowEdges> rows_;
    std::vector<std::uint32_t> prefix_;
    std::int64_t edges_ = 0;
};

QUILLON_KERNEL_BODY
void thresholdRow(const std::int32_t* packed, const std::int32_t* q, int width, std::int32_t minEdges,
                  std::int16_t* threshold) {
    for (int x = 0; x < width; ++x) {
        const auto v = static_cast<std::uint32_t>(packed[x]);
        const auto n = static_cast<std::int32_t>(v >> kMarkShift);
        const auto s = static_cast<std::int32_t>(v & kLevelMask);
        const float inverse = 1.0f / static_cast<float>(std::max(n, 1));
        const float mean = static_cast<float>(s) * inverse;
        const float var = std::max(0.0f, static_cast<float>(q[x]) * inverse - mean * mean);
        const float t = std::min(255.0f, mean + std::sqrt(var) * kStdShare);
        threshold[x] = static_cast<std::int16_t>(n >= minEdges ? static_cast<int>(t) : -1);
    }
}

void whiteRow(int width, std::uint8_t* bits) { std::memset(bits, 0xff, (width + 7) / 8); }

Page strokeThreshold(const Page& grey, const Grid& paper, int cell, int edge, int side) {
    Page bw = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    if (!bw.pixels)
        return bw;
    const int w = grey.width, h = grey.height, r = side / 2;
    const int depth = side + 3;
    RowSource rows(grey, paper, cell, depth);
    EdgeWindow window(w, h, edge, depth);
    const auto marked = [&](int y) {
        window.mark(y, rows.flat(y), rows.contrast(y));
        return y;
    };
    std::vector<std::int32_t> packed(w), q(w);
    std::vector<std::int16_t> threshold(w);
    const std::int32_t minEdges = kEdgesPerSide * side;
    const ClarityKernels& kernels = kClarityKernels.chosen();
    for (int y = 0; y < r && y < h; ++y)
        window.slide(marked(y), -1);
    for (int y = 0; y < h; ++y) {
        window.slide(y + r < h ? marked(y + r) : -1, y - r - 1);
        std::uint8_t* out = bw.row(y);
        std::memset(out, 0, bw.stride);
        if (window.edges() < minEdges) {
            whiteRow(w, out);
            continue;
        }
        // Beyond the outermost edges every window is short of edges: white, as -1 gives.
        const auto [from, to] = window.reach(r);
        std::fill(threshold.begin(), threshold.end(), std::int16_t{-1});
        window.sums(r, from, to, packed.data(), q.data());
        kernels.thresholdRow(packed.data() + from, q.data() + from, to - from, minEdges, threshold.data() + from);
        packRowPerPixel(rows.flat(y), threshold.data(), w, out);
    }
    return bw;
}

}  // namespace

const KernelTable<ClarityKernels> kClarityKernels = {{
    {KernelVariants<innerMeans>::baseline, KernelVariants<flattenRow>::baseline,
     KernelVariants<interpolateRow>::baseline, KernelVariants<horizontalRange>::baseline,
     KernelVariants<verticalRange>::baseline, KernelVariants<markEdges>::baseline,
     KernelVariants<thresholdRow>::baseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {KernelVariants<innerMeans>::avx2, KernelVariants<flattenRow>::avx2, KernelVariants<interpolateRow>::avx2,
     KernelVariants<horizontalRange>::avx2, KernelVariants<verticalRange>::avx2, KernelVariants<markEdges>::avx2,
     KernelVariants<thresholdRow>::avx2},
#endif
}};

Page binarizeClarity(const Page& grey, int dpi) {
    const int cell = std::max(2, static_cast<int>(std::lround(dpi * kCellInches)));
    const int closingCells = std::max(1, static_cast<int>(std::lround(dpi * kClosingInches / cell)));
    const Grid paper = paperEstimate(grey, cell, closingCells);
    const Survey look = survey(grey, paper, cell);
    const int side = std::min(kMaxWindow, std::max(kMinWindow, 2 * look.strokeWidth + 1) | 1);
    return strokeThreshold(grey, paper, cell, edgeThreshold(look.contrast), side);
}

}  // namespace quillon
