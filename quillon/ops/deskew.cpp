// deskew.cpp — finds the text lines' skew and turns the page straight.
//
// The angle and confidence are always reported; the page is turned only when the angle is
// large and sure enough (Corrected says which), about its centre, keeping its size, with
// the corners filled by the paper's level.
#include "quillon/geometry/rotate.h"
#include "quillon/geometry/skew.h"
#include "quillon/image/paper.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kDeskewRow =
    boolRow("deskew", &Settings::deskew, false, "find the text lines' skew and rotate the page straight");
constexpr auto kMaxAngleRow = numberRow("deskew.max_angle", &Settings::deskewMaxAngle, {0.1, 45}, 10,
                                        "largest angle, in degrees, that is searched");
constexpr const Property* kRows[] = {&kDeskewRow, &kMaxAngleRow};

int deskew(Page& page, OpContext& ctx) {
    if (!ctx.settings.deskew)
        return 0;
    const geometry::Skew found = geometry::findSkew(page, ctx.settings.deskewMaxAngle);
    const bool correct = geometry::worthCorrecting(found);
    ctx.result.skew = Skew{found.angle, found.confidence, correct};
    if (!correct)
        return 0;
    const PaperColour paper = paperColour(page, paperLevel(ctx.levels(page)));
    Page turned = geometry::rotatePage(page, -found.angle, paper);
    if (!turned.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(turned);
    return 0;
}

}  // namespace

constinit const Operation kDeskew{"deskew", OpKind::Page, deskew, kRows};

}  // namespace quillon
