// rotate.cpp — the clockwise quarter turns of the `rotate` property. `rotate=auto` is the
// orientation step's (orientation.cpp), earlier in the order, so here it does nothing.
#include "quillon/geometry/turn.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kRotateRow = choiceRow(
    "rotate", &Settings::rotate,
    {{"0", Turn::None}, {"90", Turn::Quarter}, {"180", Turn::Half}, {"270", Turn::ThreeQuarters}, {"auto", Turn::Auto}},
    Turn::None, "clockwise turn in degrees; auto: the turn that sets the text upright");
constexpr const Property* kRows[] = {&kRotateRow};

int rotate(Page& page, OpContext& ctx) {
    if (ctx.settings.rotate == Turn::None || ctx.settings.rotate == Turn::Auto)
        return 0;
    Page turned = geometry::turnPage(page, static_cast<int>(ctx.settings.rotate));
    if (!turned.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(turned);
    return 0;
}

}  // namespace

constinit const Operation kRotate{"rotate", OpKind::Page, rotate, kRows};

}  // namespace quillon
