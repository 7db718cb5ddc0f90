// barcode_detect.cpp — reads the ordinary 1D and 2D barcodes of the input page.
#include "quillon/geometry/barcodes.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kBarcodeDetectRow =
    boolRow("barcode.detect", &Settings::barcodeDetect, false, "read ordinary barcodes (1D and 2D)");
constexpr const Property* kRows[] = {&kBarcodeDetectRow};

int barcodeDetect(Page& page, OpContext& ctx) {
    if (!ctx.settings.barcodeDetect)
        return 0;
    for (Barcode& code : geometry::readBarcodes(page))
        ctx.result.barcodes.push_back(std::move(code));
    return 0;
}

}  // namespace

constinit const Operation kBarcodeDetect{"barcodes", OpKind::Page, barcodeDetect, kRows};

}  // namespace quillon
