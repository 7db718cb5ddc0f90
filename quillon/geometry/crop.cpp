// crop.cpp — crop box by projections of a reduced copy, refined at full resolution.
//
//   findCropBox(page, margin)
//   cropPage(page, box)
//
// The cut itself is a copy of row spans; on 1-bit pages a left edge inside a byte shifts
// each row's bytes by the bit offset.
//
// The page is reduced to about 50 dpi keeping each block's darkest level, so thin strokes
// survive the reduction. When a quarter of the reduced border is much darker than the
// paper, the page lies on a scanner background: the box is the span of rows and columns
// holding a fair share of paper-bright blocks. Otherwise the box bounds the content blocks,
// dropping isolated ones (specks). Each edge found on the reduced copy is then moved to the
// exact full-resolution row or column inside the band of one block around it.
#include "quillon/geometry/crop.h"

#include "quillon/image/bit_rows.h"
#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "quillon/image/reduce.h"
#include "quillon/image/resolution.h"
#include "quillon/image/vector_kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quillon::geometry {

namespace {

constexpr int kReducedDpi = 50;
constexpr int kBackgroundContrast = 64;  // levels below the paper that read as background
constexpr double kMinDarkBorder = 0.25;  // share of the border that must be background
constexpr double kPaperShare = 0.02;     // share of a line that must be paper
constexpr int kMinInkContrast = 48;      // content is at least this much darker than paper
constexpr int kRowsAhead = 16;           // rows a walk down a column asks the cache for early

struct Edges {
    int left, top, right, bottom;  // inclusive
};

// row[x] becomes the darkest of row[x .. x + window - 1] (fewer at the row's end), by
// windows doubled with the vector kernel and, for the rest, two windows overlapping.
void darkestOfWindows(std::vector<std::uint8_t>& row, std::vector<std::uint8_t>& scratch, int window,
                      void (*darkerRows)(std::uint8_t*, const std::uint8_t*, int)) {
    const int width = static_cast<int>(row.size());
    int span = 1;
    auto widen = [&](int by) {
        if (by >= width)
            return;
        std::memcpy(scratch.data(), row.data(), width);
        darkerRows(row.data(), scratch.data() + by, width - by);
    };
    for (; 2 * span <= window; span *= 2)
        widen(span);
    if (span < window)
        widen(window - span);
}

// Darkest level of each factor x factor block; partial blocks at the edges included. The
// rows of a band are first folded into one row of column minima by the vector kernel, so
// the block-wise pass runs once per band instead of once per row. On the way, the levels of
// every `sampleStep`-th row and column are counted: the same counts as levelHistogram(page,
// sampleStep), without working out the grey levels a second time.
GreyImage reduceToMinimum(const Page& page, int factor, int sampleStep, Histogram& sampled) {
    GreyImage out;
    out.width = (page.width + factor - 1) / factor;
    out.height = (page.height + factor - 1) / factor;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    const auto darkerRows = kPaperLightKernels.chosen().darkerRows;
    const auto channelRow = kGreyKernels.chosen().channelRow;
    std::vector<std::uint8_t> grey(page.width), darkest(page.width);
    const int samplesPerRow = (page.width + sampleStep - 1) / sampleStep;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(samplesPerRow) *
                                      ((page.height + sampleStep - 1) / sampleStep));
    auto sample = [&](const std::uint8_t* levels, int y) {
        if (y % sampleStep != 0)
            return;
        std::uint8_t* into = samples.data() + static_cast<std::size_t>(y / sampleStep) * samplesPerRow;
        if (sampleStep == 3) {
            channelRow(levels, into, samplesPerRow);  // every third level, by the vector kernel
            return;
        }
        for (int i = 0; i < samplesPerRow; ++i)
            into[i] = levels[i * sampleStep];
    };
    for (int band = 0; band < out.height; ++band) {
        const int y0 = band * factor, y1 = std::min(page.height, y0 + factor);
        greyRow(page, y0, darkest.data());
        sample(darkest.data(), y0);
        for (int y = y0 + 1; y < y1; ++y) {
            greyRow(page, y, grey.data());
            sample(grey.data(), y);
            darkerRows(darkest.data(), grey.data(), page.width);
        }
        darkestOfWindows(darkest, grey, factor, darkerRows);
        std::uint8_t* dst = out.row(band);
        for (int ox = 0; ox < out.width; ++ox)
            dst[ox] = darkest[ox * factor];
    }
    sampled = levelHistogram(samples.data(), samples.size());
    return out;
}

struct BorderSample {
    double darkShare = 0;
    int darkLevel = 0;  // median of the dark border blocks
};

BorderSample sampleBorder(const GreyImage& r, int paper) {
    std::vector<std::uint8_t> ring;
    for (int x = 0; x < r.width; ++x) {
        ring.push_back(r.row(0)[x]);
        ring.push_back(r.row(r.height - 1)[x]);
    }
    for (int y = 1; y + 1 < r.height; ++y) {
        ring.push_back(r.row(y)[0]);
        ring.push_back(r.row(y)[r.width - 1]);
    }
    std::vector<std::uint8_t> dark;
    for (std::uint8_t v : ring)
        if (v < paper - kBackgroundContrast)
            dark.push_back(v);
    BorderSample sample;
    if (ring.empty() || dark.empty())
        return sample;
    sample.darkShare = static_cast<double>(dark.size()) / ring.size();
    std::nth_element(dark.begin(), dark.begin() + dark.size() / 2, dark.end());
    sample.darkLevel = dark[dark.size() / 2];
    return sample;
}

// First and last index whose count reaches `minimum`; {-1, -1} when none does.
std::pair<int, int> span(const std::vector<int>& counts, int minimum) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(counts.size()); ++i)
        if (counts[i] >= minimum) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}

// Full-resolution refinement: within rows [from, to) (or columns), the first one scanned in
// `direction` whose count of pixels passing `test` over [spanFrom, spanTo) reaches `minimum`.
template <typename Test>
int refineRow(const Page& page, int from, int to, int direction, int spanFrom, int spanTo, int minimum, Test test) {
    std::vector<std::uint8_t> grey(page.width);
    for (int i = 0; i < to - from; ++i) {
        const int y = direction > 0 ? from + i : to - 1 - i;
        greyRow(page, y, grey.data());
        int count = 0;
        for (int x = spanFrom; x < spanTo; ++x)
            count += test(grey[x]);
        if (count >= std::max(1, minimum))
            return y;
    }
    return -1;
}

// The columns' counts are gathered in one pass down the rows, so each row is fetched once
// rather than once per column tried; the rows a few ahead are asked for early, as a walk
// down a column is a stride no prefetcher follows.
template <typename Test>
int refineColumn(const Page& page, int from, int to, int direction, int spanFrom, int spanTo, int minimum, Test test) {
    if (from >= to)
        return -1;
    std::vector<int> counts(to - from, 0);
    const int firstByte = from * page.bpp / 8;
    for (int y = spanFrom; y < spanTo; ++y) {
        if (y + kRowsAhead < spanTo)
            __builtin_prefetch(page.row(y + kRowsAhead) + firstByte);
        for (int x = from; x < to; ++x)
            counts[x - from] += test(greyAt(page, x, y));
    }
    for (int i = 0; i < to - from; ++i) {
        const int x = direction > 0 ? from + i : to - 1 - i;
        if (counts[x - from] >= std::max(1, minimum))
            return x;
    }
    return -1;
}

// Moves reduced edges to full resolution, searching `before` blocks outside and `after`
// blocks inside each edge; `share` of the span must pass `test`.
template <typename Test>
Edges refineEdges(const Page& page, const Edges& e, int f, int before, int after, double share, Test test) {
    const int x0 = e.left * f, x1 = std::min(page.width, (e.right + 1) * f);
    const int y0 = e.top * f, y1 = std::min(page.height, (e.bottom + 1) * f);
    const int rowMinimum = static_cast<int>(share * (x1 - x0));
    const int columnMinimum = static_cast<int>(share * (y1 - y0));
    Edges out{x0, y0, x1 - 1, y1 - 1};
    auto keep = [](int found, int fallback) { return found >= 0 ? found : fallback; };
    out.top = keep(refineRow(page, std::max(0, y0 - before * f), std::min(page.height, y0 + after * f), 1, x0, x1,
                             rowMinimum, test),
                   out.top);
    out.bottom = keep(refineRow(page, std::max(0, y1 - after * f), std::min(page.height, y1 + before * f), -1, x0, x1,
                                rowMinimum, test),
                      out.bottom);
    out.left = keep(refineColumn(page, std::max(0, x0 - before * f), std::min(page.width, x0 + after * f), 1, y0, y1,
                                 columnMinimum, test),
                    out.left);
    out.right = keep(refineColumn(page, std::max(0, x1 - after * f), std::min(page.width, x1 + before * f), -1, y0, y1,
                                  columnMinimum, test),
                     out.right);
    if (out.left > out.right || out.top > out.bottom)
        return Edges{x0, y0, x1 - 1, y1 - 1};
    return out;
}

bool paperEdges(const Page& page, const GreyImage& r, int f, int bright, Edges& edges) {
    std::vector<int> rows(r.height, 0), columns(r.width, 0);
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* row = r.row(y);
        for (int x = 0; x < r.width; ++x)
            if (row[x] >= bright) {
                ++rows[y];
                ++columns[x];
            }
    }
    const int rowMax = *std::max_element(rows.begin(), rows.end());
    const int columnMax = *std::max_element(columns.begin(), columns.end());
    const auto [top, bottom] = span(rows, std::max(1, static_cast<int>(kPaperShare * rowMax)));
    const auto [left, right] = span(columns, std::max(1, static_cast<int>(kPaperShare * columnMax)));
    if (top < 0 || left < 0)
        return false;
    edges = refineEdges(page, Edges{left, top, right, bottom}, f, 1, 1, kPaperShare,
                        [bright](int g) { return g >= bright ? 1 : 0; });
    return true;
}

bool contentEdges(const Page& page, const GreyImage& r, int f, int inkBelow, Edges& edges) {
    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < r.width && y < r.height && r.row(y)[x] < inkBelow; };
    Edges e{r.width, r.height, -1, -1};
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // A block between the box's columns and within its rows so far cannot move it.
            if (y >= e.top && y <= e.bottom && x > e.left && x < e.right)
                x = e.right;
            if (!ink(x, y))
                continue;
            bool neighbour = false;
            for (int dy = -1; dy <= 1 && !neighbour; ++dy)
                for (int dx = -1; dx <= 1 && !neighbour; ++dx)
                    neighbour = (dx || dy) && ink(x + dx, y + dy);
            if (!neighbour)
                continue;
            e = Edges{std::min(e.left, x), std::min(e.top, y), std::max(e.right, x), std::max(e.bottom, y)};
        }
    if (e.right < 0)
        return false;
    edges = refineEdges(page, e, f, 0, 1, 0.0, [inkBelow](int g) { return g < inkBelow ? 1 : 0; });
    return true;
}

// `bytes` bytes of a 1-bit row that starts `shift` bits into source byte `first`; no byte
// past source byte `last` is read.
void copyShiftedBits(const std::uint8_t* __restrict src, int first, int last, int shift, int bytes,
                     std::uint8_t* __restrict dst) {
    src += first;
    if (shift == 0) {
        std::memcpy(dst, src, bytes);
        return;
    }
    const int pairs = std::min(bytes, last - first);  // bytes whose next source byte is read too
    joinShifted(src, shift, pairs, dst);
    for (int i = pairs; i < bytes; ++i)
        dst[i] = static_cast<std::uint8_t>(src[i] << shift);
}

}  // namespace

Box findCropBox(const Page& page, int margin) {
    const Box whole{0, 0, page.width, page.height};
    if (!page.pixels || page.width <= 0 || page.height <= 0)
        return whole;
    const int f = std::max(1, dpiOrAssumed(page.xDpi) / kReducedDpi);
    Histogram sampled;
    const GreyImage r = reduceToMinimum(page, f, std::max(1, f / 2), sampled);
    const int paper = coarsePaperLevel(page);
    const BorderSample border = sampleBorder(r, paper);
    Edges edges{};
    bool found = false;
    if (border.darkShare >= kMinDarkBorder) {
        found = paperEdges(page, r, f, (paper + border.darkLevel + 1) / 2, edges);
    } else {
        // Levels below the first level of Otsu's light class are ink.
        const int lightFrom = otsuThreshold(sampled) + 1;
        found = contentEdges(page, r, f, std::min(lightFrom, paper - kMinInkContrast), edges);
    }
    if (!found)
        return whole;
    margin = std::max(0, margin);
    const int left = std::max(0, edges.left - margin), top = std::max(0, edges.top - margin);
    const int right = std::min(page.width - 1, edges.right + margin);
    const int bottom = std::min(page.height - 1, edges.bottom + margin);
    return Box{left, top, right - left + 1, bottom - top + 1};
}

Page cropPage(const Page& page, const Box& box) {
    const int left = std::clamp(box.left, 0, page.width), top = std::clamp(box.top, 0, page.height);
    const int right = std::clamp(box.left + box.width, left, page.width);
    const int bottom = std::clamp(box.top + box.height, top, page.height);
    if (right <= left || bottom <= top)
        return Page{};
    Page out = makePage(right - left, bottom - top, page.bpp, page.xDpi, page.yDpi);
    if (!out.pixels)
        return out;
    const int usedBytes = (out.width * page.bpp + 7) / 8;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* src = page.row(top + y);
        std::uint8_t* dst = out.row(y);
        std::memset(dst + usedBytes, 0, out.stride - usedBytes);
        if (page.bpp != 1) {
            const int bytesPerPixel = page.bpp / 8;
            std::memcpy(dst, src + bytesPerPixel * left, static_cast<std::size_t>(bytesPerPixel) * out.width);
            continue;
        }
        copyShiftedBits(src, left >> 3, (right - 1) >> 3, left & 7, usedBytes, dst);
        if (out.width & 7)
            dst[usedBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (out.width & 7)));
    }
    return out;
}

}  // namespace quillon::geometry
