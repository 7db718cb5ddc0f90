// Ordinary barcodes through zxing-cpp on every depth.
#include "quillon/geometry/barcodes.h"

#include "tests/fixtures/synthetic_pages.h"

#include <BitMatrix.h>
#include <MultiFormatWriter.h>
#include <gtest/gtest.h>

#include <cstring>

namespace quillon::testing {
namespace {

// Draws `format` encoding `text` at (left, top), `module` pixels per module.
void drawCode(Page& grey, ZXing::BarcodeFormat format, const std::string& text, int left, int top, int module) {
    const bool linear = format == ZXing::BarcodeFormat::Code128;
    // With no margin the first module lands exactly on (left, top), which the box checks rely on.
    // A Code128 is encoded one module high, and row 0 is then repeated over 60 pixel rows; a QR
    // code scales by module both ways.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, 0, linear ? 1 : 0);
    const int rows = linear ? 60 : bits.height() * module;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bits.width() * module; ++x)
            if (bits.get(x / module, linear ? 0 : y / module))
                grey.row(top + y)[left + x] = 0;
}

TEST(Barcodes, ReadsLinearAndMatrixCodesWithTheirBoxes) {
    Page grey = makePage(900, 500, 8, 300, 300);
    // The background is 250, a little off white, and the codes are drawn into it as 0.
    std::memset(grey.pixels.get(), 250, grey.bytes());
    drawCode(grey, ZXing::BarcodeFormat::Code128, "TAMBLIN-42", 60, 60, 3);
    drawCode(grey, ZXing::BarcodeFormat::QRCode, "https://example.org/page/7", 600, 200, 6);
    for (int bpp : {1, 8, 24}) {
        const auto codes = geometry::readBarcodes(toDepth(grey, bpp));
        ASSERT_EQ(codes.size(), 2u) << bpp;
        // The codes may come in either order. Two results with both flags set mean exactly one of
        // each type.
        bool sawLinear = false, sawQr = false;
        for (const auto& code : codes) {
            if (code.type == "CODE128") {
                sawLinear = true;
                EXPECT_EQ(code.value, "TAMBLIN-42");
                EXPECT_NEAR(code.left, 60, 10);
                // The bars fill rows 60 to 119, so a bottom edge below 130 allows ten pixels of
                // slack, as for the left edge.
                EXPECT_LT(code.top + code.height, 130);
            } else if (code.type == "QRCODE") {
                sawQr = true;
                EXPECT_EQ(code.value, "https://example.org/page/7");
                EXPECT_NEAR(code.left, 600, 10);
                EXPECT_NEAR(code.top, 200, 10);
            }
        }
        EXPECT_TRUE(sawLinear && sawQr) << bpp;
    }
}

TEST(Barcodes, NothingOnAPageWithoutCodes) {
    EXPECT_TRUE(geometry::readBarcodes(textPage(TextPageOptions{Layout::OneColumn, 11, 150, 0, 4, 4, 2})).empty());
    // A default-constructed Page must give an empty list too.
    EXPECT_TRUE(geometry::readBarcodes(Page{}).empty());
}

}  // namespace
}  // namespace quillon::testing
