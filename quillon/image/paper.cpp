// paper.cpp — see paper.h.
//
// The histogram is smoothed over five levels (weights 1 2 3 2 1, so a single spike stays
// the peak) before the peak is taken, so that the comb of a stretched scan does not pick a
// lone spike. Only the light class of Otsu's
// split is searched: on a text page the ink can be the larger mass of a small crop.
#include "quillon/image/paper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "quillon/image/grey.h"

namespace quillon {
namespace {
constexpr int kColourNear = 8;        // levels around the paper level that count as paper
constexpr int kColourSampleStep = 4;  // rows and columns between sampled pixels
constexpr int kCoarseGridSide = 256;  // samples along the page's shorter side
}  // namespace

int paperLevel(const Histogram& hist) {
    if (hist.total() == 0)
        return 255;
    const int split = otsuThreshold(hist);
    int best = 255;
    std::uint64_t bestCount = 0;
    for (int i = split + 1; i < 256; ++i) {
        std::uint64_t smooth = 0;
        for (int d = -2; d <= 2; ++d)
            smooth += static_cast<std::uint64_t>(3 - std::abs(d)) * hist.count[std::clamp(i + d, 0, 255)];
        if (smooth > bestCount) {
            bestCount = smooth;
            best = i;
        }
    }
    return bestCount == 0 ? 255 : best;
}

int coarsePaperLevel(const Page& page) {
    const int step = std::max(1, std::min(page.width, page.height) / kCoarseGridSide);
    return paperLevel(levelHistogram(page, step));
}

PaperColour paperColour(const Page& page, int level) {
    const auto lv = static_cast<std::uint8_t>(level);
    if (page.bpp == 1)
        return PaperColour{};
    if (page.bpp == 8)
        return {{lv, lv, lv}};
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t n = 0;
    for (int y = 0; y < page.height; y += kColourSampleStep) {
        const std::uint8_t* row = page.row(y);
        for (int x = 0; x < page.width; x += kColourSampleStep) {
            const std::uint8_t* p = row + 3 * x;
            if (std::abs(luminance(p) - level) > kColourNear)
                continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++n;
        }
    }
    if (n == 0)
        return {{lv, lv, lv}};
    PaperColour paper;
    for (int c = 0; c < 3; ++c)
        paper.bgr[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    return paper;
}

void paintPaper(Page& page, int y, int x0, int x1, const PaperColour& paper) {
    std::uint8_t* row = page.row(y);
    if (page.bpp == 1) {
        for (int x = x0; x < x1; ++x)
            setBit(row, x);
    } else if (page.bpp == 8) {
        std::memset(row + x0, paper.bgr[0], x1 - x0);
    } else {
        for (int x = x0; x < x1; ++x)
            std::memcpy(row + 3 * x, paper.bgr.data(), 3);
    }
}

}  // namespace quillon
