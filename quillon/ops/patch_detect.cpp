// patch_detect.cpp — reports the patch codes (separator sheets) of the input page.
//
// Runs before anything changes the pixels; the bars may be skewed up to the deskew search
// range. Codes go to the result's barcodes with an empty value.
#include "quillon/geometry/patch_codes.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kPatchDetectRow =
    boolRow("patch.detect", &Settings::patchDetect, true, "look for patch codes (the four-bar separator sheets)");
constexpr const Property* kRows[] = {&kPatchDetectRow};

int patchDetect(Page& page, OpContext& ctx) {
    if (!ctx.settings.patchDetect)
        return 0;
    for (Barcode& code : geometry::detectPatchCodes(page, ctx.settings.deskewMaxAngle))
        ctx.result.barcodes.push_back(std::move(code));
    return 0;
}

}  // namespace

constinit const Operation kPatchDetect{"patch codes", OpKind::Page, patchDetect, kRows};

}  // namespace quillon
