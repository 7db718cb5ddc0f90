// contrast.cpp — scales levels around 128.
//
// Negative settings shrink towards 128 linearly (factor (100 + c) / 100, so -100 is flat
// grey); positive ones stretch by 100 / (100 - c), so 50 doubles and 100 is a hard
// threshold at 128.
#include <algorithm>

#include "quillon/image/levels.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {
constexpr double kMid = 128.0;
constexpr double kSteepest = 255.0;  // factor at contrast=100: every level but 128 saturates

constexpr auto kContrastRow = numberRow("contrast", &Settings::contrast, {-100, 100}, 0,
                                        "scales levels around 128 (100: a hard threshold, -100: flat grey)");
constexpr const Property* kRows[] = {&kContrastRow};

int contrast(Page& page, OpContext& ctx) {
    const double c = ctx.settings.contrast;
    if (c == 0 || page.bpp == 1)
        return 0;
    const double factor = c < 0 ? (100.0 + c) / 100.0 : std::min(100.0 / (100.0 - c), kSteepest);
    ctx.pendingTone = ctx.pendingTone.then(curveFrom([&](double v) { return kMid + (v - kMid) * factor; }));
    return 0;
}

}  // namespace

constinit const Operation kContrast{"contrast", OpKind::Tone, contrast, kRows};

}  // namespace quillon
