// brightness.cpp — adds brightness x 1.275 to every level (±100 moves a level by ±127.5).
#include "quillon/image/levels.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {
// Composes a constant shift into ctx.pendingTone and leaves the page's pixels alone; a zero shift
// or a 1-bit page adds nothing to the curve.
constexpr double kLevelsPerStep = 1.275;

constexpr auto kBrightnessRow =
    numberRow("brightness", &Settings::brightness, {-100, 100}, 0, "adds brightness x 1.275 to every level");
constexpr const Property* kRows[] = {&kBrightnessRow};

int brightness(Page& page, OpContext& ctx) {
    const double shift = ctx.settings.brightness * kLevelsPerStep;
    if (shift == 0 || page.bpp == 1)
        return 0;
    // A setting of 40 shifts by 51, so 100 becomes 151.
    ctx.pendingTone = ctx.pendingTone.then(curveFrom([&](double v) { return v + shift; }));
    return 0;
}

}  // namespace

constinit const Operation kBrightness{"brightness", OpKind::Tone, brightness, kRows};

}  // namespace quillon
