// barcode_detect.cpp — reads the ordinary 1D and 2D barcodes of the input page.
#include "quillon/geometry/barcodes.h"
#include "quillon/ops/ops.h"

namespace quillon {

int barcodeDetect(Page& page, OpContext& ctx) {
    if (!ctx.settings.barcodeDetect)
        return 0;
    for (Barcode& code : geometry::readBarcodes(page))
        ctx.result.barcodes.push_back(std::move(code));
    return 0;
}

}  // namespace quillon
