// invert.cpp — the negative of a grey or colour page (a tone operation: 1-bit pages pass).
#include "quillon/image/levels.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kInvertRow = boolRow("invert", &Settings::invert, false, "negative");
constexpr const Property* kRows[] = {&kInvertRow};

int invert(Page& page, OpContext& ctx) {
    if (!ctx.settings.invert || page.bpp == 1)
        return 0;
    ctx.pendingTone = ctx.pendingTone.then(curveFrom([](double v) { return 255.0 - v; }));
    return 0;
}

}  // namespace

constinit const Operation kInvert{"invert", OpKind::Tone, invert, kRows};

}  // namespace quillon
