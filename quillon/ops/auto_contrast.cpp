// auto_contrast.cpp — stretches the levels so that the darkest 0.5 % of the page becomes
// black and the lightest 0.5 % white.
//
// A page whose tails lie close together has no content to stretch (a blank sheet: both
// percentiles lie in the paper's grain, and stretching would turn grain into marks), so it
// is left alone; the gain is capped for the same reason on very faint pages.
//
// An empty sheet under uneven light is left alone too (local_contrast.h): nothing on it
// stands out, and stretched, its dark end would go black and read as ink.
#include <algorithm>

#include "quillon/image/levels.h"
#include "quillon/image/local_contrast.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {
constexpr double kMaxGain = 3.0;

constexpr auto kEnabledRow =
    boolRow("intelligent_contrast_enabled", &Settings::intelligentContrast, true,
            "automatic contrast: the darkest 0.5 % of the content becomes black, the lightest 0.5 % white");
constexpr const Property* kRows[] = {&kEnabledRow};

int autoContrast(Page& page, OpContext& ctx) {
    if (!ctx.settings.intelligentContrast || page.bpp == 1)
        return 0;
    const Histogram& hist = ctx.levels(page);
    const int low = percentileLevel(hist, kToneTailFraction);
    const int high = percentileLevel(hist, 1.0 - kToneTailFraction);
    if (high - low < kContentSpread || (low == 0 && high == 255) ||
        isEmptyUnderUnevenLight(page, hist, ctx.pendingTone))
        return 0;
    const double gain = std::min(255.0 / (high - low), kMaxGain);
    // With the gain capped, the light end stays anchored: the paper must not darken.
    const double black = high - 255.0 / gain;
    ctx.pendingTone = ctx.pendingTone.then(curveFrom([&](double v) { return (v - black) * gain; }));
    return 0;
}

}  // namespace

constinit const Operation kAutoContrast{"automatic contrast", OpKind::Tone, autoContrast, kRows};

}  // namespace quillon
