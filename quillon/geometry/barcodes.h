// barcodes.h — ordinary 1D and 2D barcodes, read with zxing-cpp.
//
//   readBarcodes(page)   every code zxing finds on the page's grey view, with its box
#pragma once

#include "quillon/page.h"
#include "quillon/result.h"

#include <vector>

namespace quillon::geometry {

// Types are the symbology's upper-case name ("CODE128", "QRCODE", "EAN13", ...), values the
// decoded text in UTF-8.
std::vector<Barcode> readBarcodes(const Page& page);

}  // namespace quillon::geometry
