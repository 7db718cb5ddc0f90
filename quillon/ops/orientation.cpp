// orientation.cpp — `rotate=auto`: finds the quarter turn that sets the text upright and
// applies it.
//
// It runs right after dropout and before deskew, since deskew needs the text lines
// horizontal. The turn found and its confidence are always reported; the page is turned
// only when the evidence is clear (Corrected says which). The property is the rotate
// step's row (rotate.cpp); this step reads its `auto` choice.
#include "quillon/geometry/orientation.h"
#include "quillon/geometry/turn.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

int orient(Page& page, OpContext& ctx) {
    if (ctx.settings.rotate != Turn::Auto)
        return 0;
    const geometry::Orientation found = geometry::findOrientation(page);
    ctx.result.orientation = Orientation{found.turn, found.confidence, found.decided};
    if (!found.decided || found.turn == 0)
        return 0;
    Page turned = geometry::turnPage(page, found.turn);
    if (!turned.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(turned);
    return 0;
}

}  // namespace

constinit const Operation kOrientation{"orientation", OpKind::Page, orient, {}};

}  // namespace quillon
