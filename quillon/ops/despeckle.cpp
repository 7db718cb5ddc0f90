// despeckle.cpp — removes isolated dark specks of at most `despeckle` pixels.
//
// Specks are 8-connected components of the binarized page. A 1-bit page is its own
// binarization; a grey or colour page is split at Otsu's threshold of its levels and the
// specks' pixels are painted with the paper's level (or colour).
#include "quillon/image/binarize.h"
#include "quillon/image/components.h"
#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kDespeckleRow = numberRow("despeckle", &Settings::despeckle, {0, 1000}, 0,
                                         "remove isolated dark specks of at most this many pixels (8-connected)");
constexpr const Property* kRows[] = {&kDespeckleRow};

int despeckle(Page& page, OpContext& ctx) {
    const auto largest = static_cast<std::uint64_t>(ctx.settings.despeckle);
    if (largest == 0)
        return 0;
    Page mask;
    if (page.bpp != 1) {
        const Histogram& levels = ctx.levels(page);
        Page grey = page.bpp == 8 ? Page{} : toGrey(page);
        if (page.bpp == 24 && !grey.pixels)
            return QUILLON_ERR_MEMORY;
        mask = packBits(page.bpp == 8 ? page : grey, otsuThreshold(levels));
        if (!mask.pixels)
            return QUILLON_ERR_MEMORY;
    }
    const Components parts = findComponents(page.bpp == 1 ? page : mask);
    const PaperColour paper =
        page.bpp == 1 ? PaperColour{{255, 255, 255}} : paperColour(page, paperLevel(ctx.levels(page)));
    for (std::size_t i = 0; i < parts.runs.size(); ++i) {
        if (parts.area(i) > largest)
            continue;
        const Run& r = parts.runs[i];
        paintPaper(page, r.y, r.x0, r.x1, paper);
    }
    return 0;
}

}  // namespace

constinit const Operation kDespeckle{"despeckle", OpKind::Page, despeckle, kRows};

}  // namespace quillon
