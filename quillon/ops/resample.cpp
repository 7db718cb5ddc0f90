// resample.cpp — brings the page to `resample.dpi` in both directions.
//
// A page without resolution never gets here (the call fails with the resolution status
// first). A size the engine could not hand back is reported and skipped, like any other
// setting it cannot use.
#include "quillon/geometry/resample.h"
#include "quillon/ops/ops.h"

#include <cmath>
#include <string>

namespace quillon {
namespace {

constexpr auto kDpiRow = numberRow("resample.dpi", &Settings::resampleDpi, {.min = 10, .max = 2400, .orZero = true}, 0,
                                   "resample to this resolution (0: off)");
constexpr const Property* kRows[] = {&kDpiRow};

int resample(Page& page, OpContext& ctx) {
    const int dpi = static_cast<int>(std::lround(ctx.settings.resampleDpi));
    if (dpi == 0 || (dpi == page.xDpi && dpi == page.yDpi))
        return 0;
    int width = 0, height = 0;
    if (!geometry::resampledSize(page, dpi, width, height)) {
        ctx.result.warnings.push_back("resample.dpi: the page would be too large at " + std::to_string(dpi) + " dpi");
        return 0;
    }
    Page resampled = geometry::resamplePage(page, dpi);
    if (!resampled.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(resampled);
    return 0;
}

}  // namespace

constinit const Operation kResample{"resample", OpKind::Page, resample, kRows};

}  // namespace quillon
