// barcodes.cpp — zxing-cpp over the page's grey view.
//
//   readBarcodes(page)
//
// Grey pages are handed to zxing as they are and colour pages as blue-green-red views (it
// takes the luminance itself); only 1-bit pages are expanded to a grey copy first. All
// symbologies are searched, turned as well, and each result's corners give its box.
#include "quillon/geometry/barcodes.h"

#include "quillon/image/grey.h"

// Results give their text as UTF-8 with this set (the library's own transition switch).
#define ZX_USE_UTF8 1
#include <ReadBarcode.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace quillon::geometry {

namespace {

std::string typeName(ZXing::BarcodeFormat format) {
    using F = ZXing::BarcodeFormat;
    switch (format) {
    case F::Aztec:
        return "AZTEC";
    case F::Codabar:
        return "CODABAR";
    case F::Code39:
        return "CODE39";
    case F::Code93:
        return "CODE93";
    case F::Code128:
        return "CODE128";
    case F::DataBar:
        return "DATABAR";
    case F::DataBarExpanded:
        return "DATABAREXPANDED";
    case F::DataMatrix:
        return "DATAMATRIX";
    case F::EAN8:
        return "EAN8";
    case F::EAN13:
        return "EAN13";
    case F::ITF:
        return "ITF";
    case F::MaxiCode:
        return "MAXICODE";
    case F::PDF417:
        return "PDF417";
    case F::QRCode:
        return "QRCODE";
    case F::UPCA:
        return "UPCA";
    case F::UPCE:
        return "UPCE";
    case F::MicroQRCode:
        return "MICROQRCODE";
    default:
        return "UNKNOWN";
    }
}

Barcode toBarcode(const ZXing::Result& result, const Page& page) {
    Barcode code;
    code.type = typeName(result.format());
    code.value = result.text();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const auto& p : result.position()) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    code.left = std::clamp(left, 0, page.width - 1);
    code.top = std::clamp(top, 0, page.height - 1);
    code.width = std::clamp(right, code.left, page.width - 1) - code.left + 1;
    code.height = std::clamp(bottom, code.top, page.height - 1) - code.top + 1;
    return code;
}

}  // namespace

std::vector<Barcode> readBarcodes(const Page& page) {
    std::vector<Barcode> codes;
    if (!page.pixels || page.width <= 0 || page.height <= 0)
        return codes;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);

    std::vector<std::uint8_t> expanded;
    const std::uint8_t* data = page.pixels.get();
    int rowStride = page.stride;
    auto format = page.bpp == 24 ? ZXing::ImageFormat::BGR : ZXing::ImageFormat::Lum;
    if (page.bpp == 1) {
        expanded.resize(static_cast<std::size_t>(page.width) * page.height);
        for (int y = 0; y < page.height; ++y)
            greyRow(page, y, expanded.data() + static_cast<std::size_t>(y) * page.width);
        data = expanded.data();
        rowStride = page.width;
    }
    const ZXing::ImageView view(data, page.width, page.height, format, rowStride);
    // The library may throw (for example when memory is short); a page without codes is
    // the answer then, never an exception into the pipeline.
    try {
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
            if (result.isValid())
                codes.push_back(toBarcode(result, page));
    } catch (...) {
        codes.clear();
    }
    return codes;
}

}  // namespace quillon::geometry
