// edge_clean.cpp — paints a band along the four edges with the paper's level, where
// scanners leave shadows, punch holes and the platen's border.
#include <algorithm>

#include "quillon/image/paper.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kBandRow = numberRow("edge.clean", &Settings::edgeClean, {0, 10000}, 0,
                                    "paint a band of this many pixels along the four edges with the paper's level");
constexpr const Property* kRows[] = {&kBandRow};

int edgeClean(Page& page, OpContext& ctx) {
    const int band = static_cast<int>(ctx.settings.edgeClean);
    if (band <= 0)
        return 0;
    const PaperColour paper = paperColour(page, paperLevel(ctx.levels(page)));
    const int side = std::min(band, page.width);
    for (int y = 0; y < page.height; ++y) {
        if (y < band || y >= page.height - band) {
            paintPaper(page, y, 0, page.width, paper);
        } else {
            paintPaper(page, y, 0, side, paper);
            paintPaper(page, y, std::max(0, page.width - band), page.width, paper);
        }
    }
    return 0;
}

}  // namespace

constinit const Operation kEdgeClean{"edge cleaning", OpKind::Page, edgeClean, kRows};

}  // namespace quillon
