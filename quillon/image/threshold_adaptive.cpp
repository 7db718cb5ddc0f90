// threshold_adaptive.cpp — the default threshold for output=bw: flatten, then one level.
//
//   binarizeAdaptive(grey)
//
// The page is divided by the paper's estimated brightness (paper_light.h), so uneven
// light, a shadow at the binding or a stain reads as white paper while ink, bold or solid
// ink included, stays dark. One threshold then splits the flattened levels halfway between
// white and the page's own ink level: a stroke's edge lies where it is half ink. A page
// without ink deep enough to tell (a blank page, a page of grain) is judged against a
// minimum contrast, so its grain stays white.
#include <algorithm>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/grey.h"
#include "quillon/image/flat_page.h"

namespace quillon {
namespace {
constexpr double kEdgeShare = 0.5;  // of the way from the paper to the ink
}  // namespace

Page binarizeAdaptive(const Page& grey) {
    const FlatPage flatPage = measureFlatPage(grey, Strokes::asScanned);
    if (flatPage.light.levels.pixels.empty())
        return Page{};
    const int lastBlack = flatPage.tones.towardsInk(kEdgeShare) - 1;
    Page bw = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    if (!bw.pixels)
        return bw;
    RestoredRows restored(grey, flatPage);
    std::vector<std::uint8_t> flat(grey.width);
    const int packed = (grey.width + 7) / 8;
    for (int y = 0; y < grey.height; ++y) {
        restored.next(flat.data());
        packRow(flat.data(), grey.width, lastBlack, bw.row(y));
        std::fill(bw.row(y) + packed, bw.row(y) + bw.stride, 0);
    }
    return bw;
}

}  // namespace quillon
