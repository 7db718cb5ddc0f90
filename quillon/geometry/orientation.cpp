// orientation.cpp — see orientation.h.
//
//   findOrientation(page)   the turn, from the letters' boxes read both ways
//
// The page is reduced to 150..300 dpi and thresholded, and its letters are taken as the
// boxes of connected components of letter size. Letters are then chained into text lines
// twice: along the rows, and along the columns (the boxes transposed; a mirror image, which
// does not change which side the ascenders are on). Along a line, a robust slope (the
// median over pairs of letters a few letter heights apart, so skew does not matter) is
// taken out, and the line's x-height band is the most common top and the most common
// bottom of its letters: most Latin letters sit between the mean line and the baseline.
//
// The way the lines run is the one with more letters that fill their band exactly; across
// the lines, widths vary too much for a band. Along that way, ascenders (sitting on the
// baseline, rising clearly over the mean line; capitals and digits count too) outnumber
// descenders (hanging from the mean line, reaching clearly under the baseline) in Latin
// text by about four to one, so the side they rise to is up. The confidence is the
// difference of the two counts in standard deviations, (a - d) / sqrt(a + d).
//
// The page is turned only when that is clear: enough banded letters on several lines, one
// way of reading much better than the other, and a count that is both large and lopsided.
// All-capital lines and digits have no ascenders or descenders, so they give no evidence;
// photographs and blank pages give no bands.
#include "quillon/geometry/orientation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <chrono>
#include <cstdlib>

#include "quillon/image/components.h"
#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "quillon/image/reduce.h"
#include "quillon/image/resolution.h"

namespace quillon::geometry {
namespace {

constexpr int kWorkingDpi = 150;              // the reduced copy's lowest resolution
constexpr int kBitsThreshold = 128;           // a reduced 1-bit block half black or more is ink
constexpr int kMinInkContrast = 40;           // levels between paper and the threshold
constexpr double kMinGlyphInches = 0.025;     // lower: dots, specks, punctuation
constexpr double kMaxGlyphInches = 0.4;       // higher: rules, pictures, display type
constexpr double kMaxGlyphWidthInches = 1.5;  // wider: rules, blocks (touching words pass)
constexpr double kMaxGapShare = 0.8;          // widest gap between neighbours, in letter heights
constexpr double kMaxKernShare = 0.3;         // how far neighbours' boxes may overlap, in widths
constexpr double kMinOverlapShare = 0.5;      // common height of neighbours, of the smaller
constexpr std::size_t kMinLineLetters = 5;
constexpr double kSlopeSpan = 4;              // letter heights between the two of a slope pair
constexpr double kBandShare = 0.1;            // tolerance on the band's edges, in letter heights
constexpr double kMinBandTolerance = 1.0;     // pixels
constexpr double kMinXHeight = 3.0;           // pixels
constexpr double kExtentShare = 0.15;         // an ascender's or descender's reach, in x-heights

// When the evidence is clear.
constexpr int kMinBandedLetters = 60;
constexpr double kMinWayRatio = 2.0;          // banded letters, the lines' way over the other
constexpr int kMinLines = 3;
constexpr double kMinConfidence = 5.0;
constexpr double kMinCountRatio = 1.5;        // ascenders over descenders, or the reverse

struct Box {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    double centre() const { return 0.5 * (x0 + x1); }
};

struct Evidence {
    int banded = 0;      // letters whose top and bottom both lie on their line's band
    int ascenders = 0;
    int descenders = 0;
    int lines = 0;       // lines long enough to read
};

// The reduced page as 1-bit, black where there is ink; an empty page when there is none.
Page inkAtWorkingResolution(const Page& page, int factor) {
    const GreyImage reduced = reduceToGrey(page, factor);
    if (reduced.width == 0 || reduced.height == 0)
        return {};
    int threshold = kBitsThreshold;
    if (page.bpp != 1) {
        const Histogram hist = levelHistogram(reduced.pixels.data(), reduced.pixels.size());
        threshold = otsuThreshold(hist);
        if (paperLevel(hist) - threshold < kMinInkContrast)
            return {};
    }
    const int dpi = page.xDpi / factor;
    Page bw = makePage(reduced.width, reduced.height, 1, dpi, dpi);
    if (!bw.pixels)
        throw std::bad_alloc();
    for (int y = 0; y < reduced.height; ++y)
        packRow(reduced.row(y), reduced.width, threshold, bw.row(y));
    return bw;
}

std::vector<Box> letterBoxes(const Page& bw, int dpi) {
    const Components found = findComponents(bw);
    std::vector<int> boxOfRoot(found.runs.size(), -1);
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < found.runs.size(); ++i) {
        const Run& run = found.runs[i];
        int& index = boxOfRoot[found.root[i]];
        if (index < 0) {
            index = static_cast<int>(boxes.size());
            boxes.push_back({run.x0, run.y, run.x1, run.y + 1});
            continue;
        }
        Box& box = boxes[static_cast<std::size_t>(index)];
        box.x0 = std::min(box.x0, run.x0);
        box.x1 = std::max(box.x1, run.x1);
        box.y0 = std::min(box.y0, run.y);
        box.y1 = std::max(box.y1, run.y + 1);
    }
    const double minSide = kMinGlyphInches * dpi, maxSide = kMaxGlyphInches * dpi;
    const double maxWidth = kMaxGlyphWidthInches * dpi;
    std::erase_if(boxes, [&](const Box& b) {
        return b.height() < minSide || b.height() > maxSide || b.width() > maxWidth;
    });
    return boxes;
}

Box transposed(const Box& b) { return {b.y0, b.x0, b.y1, b.x1}; }

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

int medianHeight(const std::vector<Box>& boxes) {
    std::vector<double> heights;
    heights.reserve(boxes.size());
    for (const Box& b : boxes)
        heights.push_back(b.height());
    return static_cast<int>(median(std::move(heights)));
}

// Letters grouped by the band of rows their centre lies in, each band in order of left
// edge, so that a letter's neighbours are found among a few bands instead of the page.
class LetterIndex {
public:
    LetterIndex(const std::vector<Box>& boxes, double bandHeight) : boxes_(boxes), bandHeight_(std::max(1.0, bandHeight)) {
        int bottom = 0;
        for (const Box& b : boxes)
            bottom = std::max(bottom, b.y1);
        bands_.resize(static_cast<std::size_t>(bandOf(bottom)) + 1);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            bands_[static_cast<std::size_t>(bandOf(0.5 * (boxes[i].y0 + boxes[i].y1)))].push_back(static_cast<int>(i));
        for (auto& band : bands_)
            std::sort(band.begin(), band.end(), [&](int a, int b) { return boxes[a].x0 < boxes[b].x0; });
    }

    // Calls visit(j) for every letter whose centre lies within one band of rows y0..y1 and
    // whose left edge lies in [left, right].
    template <typename Visit>
    void near(double y0, double y1, double left, double right, Visit visit) const {
        const int first = std::max(0, bandOf(y0 - bandHeight_));
        const int last = std::min(static_cast<int>(bands_.size()) - 1, bandOf(y1 + bandHeight_));
        for (int k = first; k <= last; ++k) {
            const auto& band = bands_[static_cast<std::size_t>(k)];
            auto it = std::lower_bound(band.begin(), band.end(), left,
                                       [&](int j, double x) { return boxes_[j].x0 < x; });
            for (; it != band.end() && boxes_[*it].x0 <= right; ++it)
                visit(*it);
        }
    }

private:
    const std::vector<Box>& boxes_;
    double bandHeight_;
    std::vector<std::vector<int>> bands_;

    int bandOf(double y) const { return static_cast<int>(std::floor(y / bandHeight_)); }
};

// For each letter, the letter that follows it on its line, or -1.
std::vector<int> nextOnLine(const std::vector<Box>& boxes, double letterHeight) {
    const int n = static_cast<int>(boxes.size());
    const LetterIndex index(boxes, letterHeight);
    const double maxGap = kMaxGapShare * letterHeight;
    std::vector<int> next(static_cast<std::size_t>(n), -1);
    std::vector<double> gapToNext(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const Box& a = boxes[i];
        double bestGap = maxGap + 1;
        index.near(a.y0, a.y1, a.x1 - kMaxKernShare * a.width(), a.x1 + maxGap, [&](int j) {
            const Box& b = boxes[j];
            const double gap = b.x0 - a.x1;
            if (j == i || b.centre() <= a.centre() || gap < -kMaxKernShare * std::min(a.width(), b.width()))
                return;
            const int common = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            if (common < kMinOverlapShare * std::min(a.height(), b.height()) || gap >= bestGap)
                return;
            bestGap = gap;
            next[i] = j;
            gapToNext[i] = gap;
        });
    }
    // Two letters may pick the same follower; the nearer keeps it, so lines do not fork.
    std::vector<int> previous(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const int j = next[i];
        if (j < 0)
            continue;
        const int rival = previous[j];
        if (rival >= 0 && gapToNext[rival] <= gapToNext[i]) {
            next[i] = -1;
            continue;
        }
        if (rival >= 0)
            next[rival] = -1;
        previous[j] = i;
    }
    return next;
}

// Lines of at least kMinLineLetters letters, each in reading order.
std::vector<std::vector<int>> textLines(const std::vector<Box>& boxes, double letterHeight) {
    const std::vector<int> next = nextOnLine(boxes, letterHeight);
    std::vector<char> hasPrevious(boxes.size(), 0);
    for (int j : next)
        if (j >= 0)
            hasPrevious[j] = 1;
    std::vector<std::vector<int>> lines;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (hasPrevious[i])
            continue;
        std::vector<int> line;
        for (int k = static_cast<int>(i); k >= 0; k = next[k])
            line.push_back(k);
        if (line.size() >= kMinLineLetters)
            lines.push_back(std::move(line));
    }
    return lines;
}

// The lines' common slope: the median over pairs of letters at least kSlopeSpan letter
// heights apart of the slope of their tops and of their bottoms.
double lineSlope(const std::vector<Box>& boxes, const std::vector<std::vector<int>>& lines, double letterHeight) {
    std::vector<double> slopes;
    const double span = kSlopeSpan * letterHeight;
    for (const auto& line : lines) {
        std::size_t far = 0;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const Box& a = boxes[line[k]];
            far = std::max(far, k + 1);
            while (far < line.size() && boxes[line[far]].centre() - a.centre() < span)
                ++far;
            if (far == line.size())
                break;
            const Box& b = boxes[line[far]];
            const double dx = b.centre() - a.centre();
            slopes.push_back((b.y0 - a.y0) / dx);
            slopes.push_back((b.y1 - a.y1) / dx);
        }
    }
    return median(std::move(slopes));
}

// The most common value of `values` within +-tolerance: the mean of the fullest window.
double commonValue(std::vector<double> values, double tolerance) {
    std::sort(values.begin(), values.end());
    std::size_t best = 0, bestCount = 0, end = 0;
    for (std::size_t start = 0; start < values.size(); ++start) {
        end = std::max(end, start);
        while (end < values.size() && values[end] - values[start] <= 2 * tolerance)
            ++end;
        if (end - start > bestCount) {
            bestCount = end - start;
            best = start;
        }
    }
    double sum = 0;
    for (std::size_t k = best; k < best + bestCount; ++k)
        sum += values[k];
    return bestCount ? sum / static_cast<double>(bestCount) : 0;
}

void readLine(const std::vector<Box>& boxes, const std::vector<int>& line, double slope, double tolerance,
              Evidence& evidence) {
    std::vector<double> tops, bottoms;
    for (int i : line) {
        const double shift = slope * boxes[i].centre();
        tops.push_back(boxes[i].y0 - shift);
        bottoms.push_back(boxes[i].y1 - shift);
    }
    const double meanLine = commonValue(tops, tolerance);
    const double baseLine = commonValue(bottoms, tolerance);
    const double xHeight = baseLine - meanLine;
    if (xHeight < kMinXHeight)
        return;
    const double reach = std::max(tolerance + 1, kExtentShare * xHeight);
    ++evidence.lines;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const bool onMeanLine = std::abs(tops[k] - meanLine) <= tolerance;
        const bool onBaseLine = std::abs(bottoms[k] - baseLine) <= tolerance;
        if (std::getenv("ORIENT_BOXES")) {
            static FILE* f = std::fopen(std::getenv("ORIENT_BOXES"), "w");
            const Box& b = boxes[line[k]];
            std::fprintf(f, "%d %d %d %d %d %d %d %.1f %.1f\n", b.x0, b.y0, b.x1, b.y1, onMeanLine && onBaseLine,
                         onBaseLine && tops[k] < meanLine - reach, onMeanLine && bottoms[k] > baseLine + reach, meanLine, baseLine);
            std::fflush(f);
        }
        evidence.banded += onMeanLine && onBaseLine;
        evidence.ascenders += onBaseLine && tops[k] < meanLine - reach;
        evidence.descenders += onMeanLine && bottoms[k] > baseLine + reach;
    }
}

// The evidence of lines running along x.
Evidence readLines(const std::vector<Box>& boxes) {
    Evidence evidence;
    if (boxes.size() < kMinLineLetters)
        return evidence;
    const double letterHeight = medianHeight(boxes);
    const auto lines = textLines(boxes, letterHeight);
    const double slope = lineSlope(boxes, lines, letterHeight);
    const double tolerance = std::max(kMinBandTolerance, kBandShare * letterHeight);
    for (const auto& line : lines)
        readLine(boxes, line, slope, tolerance, evidence);
    return evidence;
}

double confidenceOf(const Evidence& e) {
    const int total = e.ascenders + e.descenders;
    return total ? (e.ascenders - e.descenders) / std::sqrt(static_cast<double>(total)) : 0;
}

bool clear(const Evidence& chosen, const Evidence& other) {
    const int most = std::max(chosen.ascenders, chosen.descenders);
    const int least = std::min(chosen.ascenders, chosen.descenders);
    return chosen.banded >= kMinBandedLetters && chosen.banded >= kMinWayRatio * other.banded &&
           chosen.lines >= kMinLines && std::abs(confidenceOf(chosen)) >= kMinConfidence &&
           most >= kMinCountRatio * least;
}

}  // namespace

Orientation findOrientation(const Page& page) {
    const int dpi = dpiOrAssumed(page.xDpi);
    const int factor = std::max(1, dpi / kWorkingDpi);
    auto t0 = std::chrono::steady_clock::now();
    const Page bw = inkAtWorkingResolution(page, factor);
    if (!bw.pixels)
        return {};
    auto t1 = std::chrono::steady_clock::now();
    const std::vector<Box> rows = letterBoxes(bw, dpi / factor);
    auto t2 = std::chrono::steady_clock::now();
    std::vector<Box> columns(rows.size());
    std::transform(rows.begin(), rows.end(), columns.begin(), transposed);
    const Evidence alongRows = readLines(rows);
    const Evidence alongColumns = readLines(columns);
    auto t3 = std::chrono::steady_clock::now();
    if (std::getenv("ORIENT_TIME"))
        std::fprintf(stderr, "TIME ink %.2f boxes %.2f lines %.2f (%zu boxes)\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                     std::chrono::duration<double, std::milli>(t2 - t1).count(), std::chrono::duration<double, std::milli>(t3 - t2).count(), rows.size());

    // Along the columns, the boxes' top is the page's left: ascenders rising to the left
    // mean the page lies turned counter-clockwise.
    const bool rowsRead = alongRows.banded >= alongColumns.banded;
    const Evidence& chosen = rowsRead ? alongRows : alongColumns;
    const double confidence = confidenceOf(chosen);
    const bool upright = confidence >= 0;
    Orientation found;
    found.turn = rowsRead ? (upright ? 0 : 180) : (upright ? 90 : 270);
    found.confidence = std::abs(confidence);
    found.decided = clear(chosen, rowsRead ? alongColumns : alongRows);
    if (std::getenv("ORIENT_DEBUG"))
        std::fprintf(stderr, "DBG rows b%d a%d d%d l%d | cols b%d a%d d%d l%d | turn %d conf %.1f dec %d\n",
                     alongRows.banded, alongRows.ascenders, alongRows.descenders, alongRows.lines, alongColumns.banded,
                     alongColumns.ascenders, alongColumns.descenders, alongColumns.lines, found.turn, found.confidence,
                     found.decided);
    return found;
}

}  // namespace quillon::geometry
