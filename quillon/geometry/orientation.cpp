// orientation.cpp — see orientation.h.
//
//   findOrientation(page)   the turn, from the boxes of the page's letters read both ways
//
// The page is reduced by a whole factor to between 150 and 300 dpi (a page below that is
// read as it is) and thresholded against the paper around each spot, so uneven light and
// shadows do not become ink. The boxes of its connected components are the letters (or
// touching letters) and the marks (dots, accents, quotes, specks, too small for letters).
//
// Letters are chained into text lines twice: along the rows, and along the columns (the
// boxes transposed; a mirror image, which does not change which side ascenders are on).
// Along a line, a robust slope (the median over pairs of letters a few letter heights
// apart, so skew does not matter) is taken out, and the line's x-height band is the most
// common top and the most common bottom of its letters: most Latin letters sit between the
// mean line and the baseline.
//
// The way the lines run is the one with more letters that fill their band exactly; across
// the lines, widths vary too much for a band. Along that way, ascenders (sitting on the
// baseline, rising clearly over the mean line; capitals and digits count too) outnumber
// descenders (hanging from the mean line, reaching clearly under the baseline) in Latin
// text by about four to one, and dots, accents and quotes stand over the band while
// nothing small hangs under it; so the side they rise to is up. The confidence is the
// difference of the two counts in standard deviations, (up - down) / sqrt(up + down).
//
// The page is turned only when that is clear: enough banded letters on several lines, one
// way of reading much better than the other, and counts far enough apart. All-capital
// lines and digits have no ascenders or descenders, so they give no evidence; photographs
// and blank pages give no bands; a lone line gives too few letters.
#include "quillon/geometry/orientation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/components.h"
#include "quillon/image/grey.h"
#include "quillon/image/reduce.h"
#include "quillon/image/resolution.h"

namespace quillon::geometry {
namespace {

constexpr int kWorkingDpi = 150;              // the reduced copy's lowest resolution
constexpr int kBitsThreshold = 128;           // a reduced 1-bit block half black or more is ink
constexpr int kPaperBlock = 16;               // side of a block of the reduced copy whose paper is measured
constexpr int kMinInkContrast = 40;           // levels under the paper around it that ink is at least
constexpr double kInkDepth = 0.4;             // and the share of the paper's level it is darker by
constexpr double kMinGlyphInches = 0.025;     // lower: dots, specks, punctuation
constexpr double kMaxGlyphInches = 0.4;       // higher: rules, pictures, display type
constexpr double kMaxGlyphWidthInches = 1.5;  // wider: rules, blocks (touching words pass)
constexpr double kMaxGapShare = 1.5;          // widest gap between neighbours, in letter heights
constexpr double kMaxKernShare = 0.3;         // how far neighbours' boxes may overlap, in widths
constexpr double kMinOverlapShare = 0.5;      // common height of neighbours, of the smaller
constexpr std::size_t kMinLineLetters = 4;
constexpr double kSlopeSpan = 4;           // letter heights between the two of a slope pair
constexpr double kBandShare = 0.1;         // tolerance on the band's edges, in letter heights
constexpr double kMinBandTolerance = 1.0;  // pixels
constexpr double kMinXHeight = 3.0;        // pixels
constexpr double kExtentShare = 0.15;      // an ascender's or descender's reach, in x-heights

// When the evidence is clear.
constexpr int kMinBandedLetters = 60;
constexpr double kMinWayRatio = 2.0;  // banded letters, the lines' way over the other
constexpr int kMinLines = 3;
constexpr double kMinConfidence = 4.5;
constexpr double kMinCountRatio = 1.5;  // ascenders over descenders, or the reverse

struct Box {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    double centre() const { return 0.5 * (x0 + x1); }
};

// A page's letters, and its marks: dots, accents, quotes and specks, too small for letters.
struct Shapes {
    std::vector<Box> letters;
    std::vector<Box> marks;
};

struct Evidence {
    int banded = 0;      // letters whose top and bottom both lie on their line's band
    int ascenders = 0;   // and marks wholly over the band
    int descenders = 0;  // and marks wholly under the band
    int lines = 0;       // lines long enough to read
};

// The paper's level around each block of the reduced copy: the lightest level of the
// block and its eight neighbours, so that a block filled by a bold letter still sees paper.
class PaperAround {
public:
    explicit PaperAround(const GreyImage& grey)
        : columns_((grey.width + kPaperBlock - 1) / kPaperBlock),
          rows_((grey.height + kPaperBlock - 1) / kPaperBlock),
          levels_(static_cast<std::size_t>(columns_) * rows_, 0) {
        std::vector<std::uint8_t> lightest(levels_.size(), 0);
        for (int y = 0; y < grey.height; ++y) {
            const std::uint8_t* row = grey.row(y);
            std::uint8_t* block = lightest.data() + static_cast<std::size_t>(y / kPaperBlock) * columns_;
            for (int bx = 0; bx < columns_; ++bx) {
                const int end = std::min(grey.width, (bx + 1) * kPaperBlock);
                std::uint8_t level = block[bx];
                for (int x = bx * kPaperBlock; x < end; ++x)
                    level = std::max(level, row[x]);
                block[bx] = level;
            }
        }
        for (int by = 0; by < rows_; ++by)
            for (int bx = 0; bx < columns_; ++bx) {
                std::uint8_t level = 0;
                for (int ny = std::max(0, by - 1); ny <= std::min(rows_ - 1, by + 1); ++ny)
                    for (int nx = std::max(0, bx - 1); nx <= std::min(columns_ - 1, bx + 1); ++nx)
                        level = std::max(level, lightest[static_cast<std::size_t>(ny) * columns_ + nx]);
                levels_[static_cast<std::size_t>(by) * columns_ + bx] = level;
            }
    }

    // The level under which a pixel of row y is ink, for every column (it changes only
    // from block to block).
    void inkThresholds(int y, std::vector<std::int16_t>& thresholds) const {
        const std::uint8_t* block = levels_.data() + static_cast<std::size_t>(y / kPaperBlock) * columns_;
        const int width = static_cast<int>(thresholds.size());
        for (int bx = 0; bx < columns_; ++bx) {
            const int paper = block[bx];
            const auto threshold =
                static_cast<std::int16_t>(paper - std::max(kMinInkContrast, static_cast<int>(kInkDepth * paper)));
            std::fill(thresholds.begin() + bx * kPaperBlock,
                      thresholds.begin() + std::min(width, (bx + 1) * kPaperBlock), threshold);
        }
    }

private:
    int columns_, rows_;
    std::vector<std::uint8_t> levels_;
};

// The reduced page as 1-bit, black where there is ink: a reduced 1-bit page where half a
// block is black, a grey or colour page where it is clearly darker than the paper around
// it, so that shadows and unevenly lit paper do not read as ink.
Page inkAtWorkingResolution(const Page& page, int factor) {
    const GreyImage reduced = reduceToGrey(page, factor);
    if (reduced.width == 0 || reduced.height == 0)
        return {};
    const int dpi = page.xDpi / factor;
    Page bw = makePage(reduced.width, reduced.height, 1, dpi, dpi);
    if (!bw.pixels)
        throw std::bad_alloc();
    if (page.bpp == 1) {
        for (int y = 0; y < reduced.height; ++y)
            packRow(reduced.row(y), reduced.width, kBitsThreshold, bw.row(y));
        return bw;
    }
    const PaperAround paper(reduced);
    std::vector<std::int16_t> thresholds(static_cast<std::size_t>(reduced.width));
    for (int y = 0; y < reduced.height; ++y) {
        if (y % kPaperBlock == 0)
            paper.inkThresholds(y, thresholds);
        packRowPerPixel(reduced.row(y), thresholds.data(), reduced.width, bw.row(y));
    }
    return bw;
}

// The boxes of the black components of a 1-bit page.
std::vector<Box> componentBoxes(const Page& bw) {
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
    return boxes;
}

Box transposed(const Box& b) { return {b.y0, b.x0, b.y1, b.x1}; }

// Letters and marks among the boxes, for lines that run along x: the sizes that tell them
// apart are across the lines, so each way of reading sorts the boxes anew.
Shapes shapesAlongX(const std::vector<Box>& boxes, int dpi, bool transpose) {
    const double minSide = kMinGlyphInches * dpi, maxSide = kMaxGlyphInches * dpi;
    const double maxWidth = kMaxGlyphWidthInches * dpi;
    Shapes shapes;
    for (const Box& given : boxes) {
        const Box b = transpose ? transposed(given) : given;
        if (b.height() < minSide && b.width() < minSide)
            shapes.marks.push_back(b);
        else if (b.height() >= minSide && b.height() <= maxSide && b.width() <= maxWidth)
            shapes.letters.push_back(b);
    }
    return shapes;
}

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
    LetterIndex(const std::vector<Box>& boxes, double bandHeight)
        : boxes_(boxes), bandHeight_(std::max(1.0, bandHeight)) {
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
            auto it =
                std::lower_bound(band.begin(), band.end(), left, [&](int j, double x) { return boxes_[j].x0 < x; });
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

// Reads the lines of one way of reading: bands, then ascenders, descenders and marks.
class LineReader {
public:
    LineReader(const Shapes& shapes, double letterHeight)
        : letters_(shapes.letters),
          marks_(shapes.marks),
          markIndex_(shapes.marks, letterHeight),
          markUsed_(shapes.marks.size(), 0),
          tolerance_(std::max(kMinBandTolerance, kBandShare * letterHeight)) {}

    void read(const std::vector<int>& line, double slope, Evidence& evidence) {
        std::vector<double> tops, bottoms;
        for (int i : line) {
            const double shift = slope * letters_[i].centre();
            tops.push_back(letters_[i].y0 - shift);
            bottoms.push_back(letters_[i].y1 - shift);
        }
        const double meanLine = commonValue(tops, tolerance_);
        const double baseLine = commonValue(bottoms, tolerance_);
        const double xHeight = baseLine - meanLine;
        if (xHeight < kMinXHeight)
            return;
        const double reach = std::max(tolerance_ + 1, kExtentShare * xHeight);
        ++evidence.lines;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const bool onMeanLine = std::abs(tops[k] - meanLine) <= tolerance_;
            const bool onBaseLine = std::abs(bottoms[k] - baseLine) <= tolerance_;
            evidence.banded += onMeanLine && onBaseLine;
            evidence.ascenders += onBaseLine && tops[k] < meanLine - reach;
            evidence.descenders += onMeanLine && bottoms[k] > baseLine + reach;
            readMarks(letters_[line[k]], meanLine, baseLine, slope, evidence);
        }
    }

private:
    const std::vector<Box>& letters_;
    const std::vector<Box>& marks_;
    LetterIndex markIndex_;
    std::vector<char> markUsed_;
    double tolerance_;

    // Marks over a letter and wholly outside its line's band, within an x-height of it:
    // i and j dots, accents and quotes stand over the band in Latin text, nothing small
    // hangs under it (a comma crosses the baseline).
    void readMarks(const Box& letter, double meanLine, double baseLine, double slope, Evidence& evidence) {
        const double shift = slope * letter.centre();
        const double xHeight = baseLine - meanLine;
        markIndex_.near(meanLine + shift - xHeight, baseLine + shift + xHeight, letter.x0 - letter.width(), letter.x1,
                        [&](int j) {
                            const Box& mark = marks_[j];
                            if (markUsed_[j] || mark.centre() < letter.x0 || mark.centre() > letter.x1)
                                return;
                            const double top = mark.y0 - shift, bottom = mark.y1 - shift;
                            const bool over = bottom <= meanLine && top >= meanLine - xHeight;
                            const bool under = top >= baseLine && bottom <= baseLine + xHeight;
                            markUsed_[j] = over || under;
                            evidence.ascenders += over;
                            evidence.descenders += under;
                        });
    }
};

// The evidence of lines running along x.
Evidence readLines(const Shapes& shapes) {
    Evidence evidence;
    if (shapes.letters.size() < kMinLineLetters)
        return evidence;
    const double letterHeight = medianHeight(shapes.letters);
    const auto lines = textLines(shapes.letters, letterHeight);
    const double slope = lineSlope(shapes.letters, lines, letterHeight);
    LineReader reader(shapes, letterHeight);
    for (const auto& line : lines)
        reader.read(line, slope, evidence);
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
    std::vector<Box> boxes;
    if (page.bpp == 1 && factor == 1) {
        boxes = componentBoxes(page);
    } else {
        const Page bw = inkAtWorkingResolution(page, factor);
        if (!bw.pixels)
            return {};
        boxes = componentBoxes(bw);
    }
    const int workingDpi = dpi / factor;
    const Evidence alongRows = readLines(shapesAlongX(boxes, workingDpi, false));
    const Evidence alongColumns = readLines(shapesAlongX(boxes, workingDpi, true));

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
    return found;
}

}  // namespace quillon::geometry
