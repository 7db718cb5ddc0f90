// gamma.cpp — level = 255 x (level / 255)^(1 / gamma): above 1 lightens the mid-tones.
#include <cmath>

#include "quillon/image/levels.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

// Composes a power curve into ctx.pendingTone without touching the page; gamma 1 or a 1-bit page
// adds nothing.
constexpr auto kGammaRow =
    numberRow("gamma", &Settings::gamma, {0.1, 10}, 1, "level = 255 x (level / 255)^(1 / gamma)");
constexpr const Property* kRows[] = {&kGammaRow};

int gamma(Page& page, OpContext& ctx) {
    const double g = ctx.settings.gamma;
    if (g == 1 || page.bpp == 1)
        return 0;
    // Levels 0 and 255 stay fixed; at gamma 2, level 64 becomes about 128.
    ctx.pendingTone = ctx.pendingTone.then(curveFrom([&](double v) { return 255.0 * std::pow(v / 255.0, 1.0 / g); }));
    return 0;
}

}  // namespace

constinit const Operation kGamma{"gamma", OpKind::Tone, gamma, kRows};

}  // namespace quillon
