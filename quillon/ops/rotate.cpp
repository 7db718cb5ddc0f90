// rotate.cpp — the clockwise quarter turns of the `rotate` property.
#include "quillon/geometry/turn.h"
#include "quillon/ops/ops.h"

namespace quillon {

int rotate(Page& page, OpContext& ctx) {
    const int degrees = ctx.settings.rotate * 90;  // the property holds the index of 0, 90, 180, 270
    if (degrees == 0)
        return 0;
    Page turned = geometry::turnPage(page, degrees);
    if (!turned.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(turned);
    return 0;
}

}  // namespace quillon
