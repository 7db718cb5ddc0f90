// rotate.cpp — the clockwise quarter turns of the `rotate` property.
#include "quillon/geometry/turn.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kRotateRow = choiceRow(
    "rotate", &Settings::rotate,
    {{"0", Turn::None}, {"90", Turn::Quarter}, {"180", Turn::Half}, {"270", Turn::ThreeQuarters}},
    Turn::None, "clockwise turn in degrees");
constexpr const Property* kRows[] = {&kRotateRow};

int rotate(Page& page, OpContext& ctx) {
    const int degrees = static_cast<int>(ctx.settings.rotate);
    if (degrees == 0)
        return 0;
    Page turned = geometry::turnPage(page, degrees);
    if (!turned.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(turned);
    return 0;
}

}  // namespace

constinit const Operation kRotate{"rotate", OpKind::Page, rotate, kRows};

}  // namespace quillon
