// barcodes.h — ordinary 1D and 2D barcodes, read with zxing-cpp.
//
//   readBarcodes(page)   every code zxing finds on the page's grey view, with its box
#pragma once

#include "quillon/page.h"

#include <string>
#include <vector>

namespace quillon::geometry {

struct Barcode {
    std::string type;  // the symbology's upper-case name: "CODE128", "QRCODE", "EAN13", ...
    std::string text;  // UTF-8
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

std::vector<Barcode> readBarcodes(const Page& page);

}  // namespace quillon::geometry
