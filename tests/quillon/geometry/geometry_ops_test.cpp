// The geometry operations through the parser and the pipeline: what they do to the page
// and what they report, on every depth.

#include "tests/fixtures/engine_pages.h"
#include "tests/fixtures/synthetic_pages.h"
#include "tests/quillon/geometry/pipeline_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace quillon::testing {
namespace {

using pages::copyOf;

// Size and depth are compared first, so both buffers cover the same layout before memcmp reads
// a.bytes() from each. The comparison takes whole buffers, so bytes beyond a row's last pixel
// would count as well.
bool samePixels(const Page& a, const Page& b) {
    return a.width == b.width && a.height == b.height && a.bpp == b.bpp &&
           std::memcmp(a.pixels.get(), b.pixels.get(), a.bytes()) == 0;
}

TEST(GeometryOps, DeskewStraightensAndReports) {
    const Page grey = textPage(TextPageOptions{Layout::OneColumn, 11, 150, -3.2, 5.0, 6.0, 21});
    for (int bpp : {1, 8, 24}) {
        const Processed r = run("deskew=1", toDepth(grey, bpp));
        ASSERT_EQ(r.status, 0);
        // The assertion has to stop the test here, since the lines below dereference skew.
        ASSERT_TRUE(r.result.skew);
        EXPECT_NEAR(r.result.skew->angle, -3.2, 0.06);
        EXPECT_TRUE(r.result.skew->corrected);
        // Deskewing turns the content within the page and does not enlarge it.
        EXPECT_EQ(r.page.width, grey.width);
        EXPECT_EQ(r.page.height, grey.height);
        EXPECT_EQ(r.page.bpp, bpp);
        // Measured again, the straightened page has no skew left.
        const Processed again = run("deskew=1", copyOf(r.page));
        EXPECT_LT(std::abs(again.result.skew->angle), 0.06) << bpp;
        EXPECT_TRUE(r.result.warnings.empty());
    }
}

TEST(GeometryOps, DeskewDeclinesAStraightPageAndLeavesItAsItIs) {
    const Page grey = textPage(TextPageOptions{Layout::TwoColumns, 11, 150, 0, 5.0, 6.0, 22});
    for (int bpp : {1, 8, 24}) {
        const Page in = toDepth(grey, bpp);
        const Processed r = run("deskew=1", copyOf(in));
        ASSERT_TRUE(r.result.skew);
        // The measurement is still reported when nothing is turned; corrected tells the two cases
        // apart.
        EXPECT_FALSE(r.result.skew->corrected);
        EXPECT_TRUE(samePixels(r.page, in)) << bpp;
    }
    // Without the deskew operation there is no skew entry at all, as opposed to one that says
    // uncorrected.
    EXPECT_FALSE(run("", copyOf(grey)).result.skew);
}

TEST(GeometryOps, DeskewKeepsToTheMaximumAngle) {
    const Page page = textPage(TextPageOptions{Layout::OneColumn, 11, 150, 4.0, 5.0, 6.0, 23});
    // The lines really lean by 4 degrees, twice the allowed maximum, so the reported angle must
    // stay within the limit instead of following the text.
    const Processed r = run("deskew=1 deskew.max_angle=2", copyOf(page));
    ASSERT_TRUE(r.result.skew);
    EXPECT_LE(std::abs(r.result.skew->angle), 2.0);
}

TEST(GeometryOps, CropCutsToThePaperAndReportsTheBox) {
    const Page paper = textPage(TextPageOptions{Layout::OneColumn, 11, 300, 0, 2.0, 2.5, 24});
    const Page scan = onBackground(paper, PaperBox{90, 70, paper.width, paper.height}, 25, 3);
    for (int bpp : {1, 8, 24}) {
        const Processed r = run("crop=1 crop.margin=10", toDepth(scan, bpp));
        ASSERT_EQ(r.status, 0);
        ASSERT_TRUE(r.result.crop);
        // The paper starts at (90, 70), and the margin of 10 moves the corner out to (80, 60). It
        // is added on both sides, so width and height each grow by 20.
        EXPECT_NEAR(r.result.crop->left, 80, 2);
        EXPECT_NEAR(r.result.crop->top, 60, 2);
        EXPECT_NEAR(r.result.crop->width, paper.width + 20, 3);
        EXPECT_NEAR(r.result.crop->height, paper.height + 20, 3);
        // The reported box must describe the cut that was really made, to the pixel, even where
        // its position is allowed a tolerance.
        EXPECT_EQ(r.page.width, r.result.crop->width);
        EXPECT_EQ(r.page.height, r.result.crop->height);
        EXPECT_EQ(r.page.bpp, bpp);
    }
}

TEST(GeometryOps, RotateTurnsClockwise) {
    for (int bpp : {1, 8, 24}) {
        // Black top-left quarter: after a clockwise quarter turn it is top-right.
        const Page in = pageFrom(40, 20, bpp, 300, [](int x, int y, int) { return x < 20 && y < 10 ? 0 : 255; });
        const Processed r = run("rotate=90", copyOf(in));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.page.width, 20);
        EXPECT_EQ(r.page.height, 40);
        // A clockwise turn of this 40 by 20 page sends (x, y) to (19 - y, x). The black quarter
        // lands in columns 10 to 19 and rows 0 to 19, so (15, 5) is black, while (5, 5) comes from
        // the white (5, 14).
        EXPECT_EQ(levelAt(r.page, 15, 5), 0);
        EXPECT_EQ(levelAt(r.page, 5, 5), 255);
        const Processed half = run("rotate=180", copyOf(in));
        // A half turn sends the black corner (0, 0) to (39, 19).
        EXPECT_EQ(levelAt(half.page, 39, 19), 0);
        const Processed back = run("rotate=270", copyOf(in));
        // At 270 degrees (x, y) goes to (y, 39 - x), so (5, 35) comes from the black (4, 5).
        EXPECT_EQ(levelAt(back.page, 5, 35), 0);
    }
}

TEST(GeometryOps, ResampleChangesSizeAndResolution) {
    for (int bpp : {1, 8, 24}) {
        const Page in = pageFrom(300, 200, bpp, 300, [](int x, int, int) { return x < 150 ? 0 : 255; });
        const Processed r = run("resample.dpi=100", copyOf(in));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.page.width, 100);
        // 200 rows at a third of the resolution are 66.7, rounded to 67.
        EXPECT_EQ(r.page.height, 67);
        EXPECT_EQ(r.page.xDpi, 100);
        EXPECT_EQ(r.page.yDpi, 100);
        EXPECT_EQ(r.page.bpp, bpp);
    }
    // Going from 10 to 2400 dpi would make the page 240 times as wide, 72 million pixels. The
    // operation is skipped with one warning: the status stays 0 and the page keeps its width.
    const Processed tooLarge = run("resample.dpi=2400", pageFrom(300000, 1, 8, 10, [](int, int, int) { return 0; }));
    EXPECT_EQ(tooLarge.status, 0);
    EXPECT_EQ(tooLarge.page.width, 300000);
    ASSERT_EQ(tooLarge.result.warnings.size(), 1u);
}

TEST(GeometryOps, OperationsRunInTheFixedOrder) {
    // Crop before rotate before resample, whatever the order of the text.
    const Page in = pageFrom(400, 200, 8, 200,
                             [](int x, int y, int) { return x >= 100 && x < 300 && y >= 50 && y < 150 ? 0 : 255; });
    // The crop finds the black 200 by 100 block, the turn makes it 100 by 200, and going from 200
    // to 100 dpi halves that to 50 by 100. Had resampling come first, the reported crop would be
    // 100 by 50.
    const Processed r = run("resample.dpi=100 rotate=90 crop=1", copyOf(in));
    ASSERT_TRUE(r.result.crop);
    EXPECT_EQ(r.result.crop->width, 200);
    EXPECT_EQ(r.result.crop->height, 100);
    EXPECT_EQ(r.page.width, 50);
    EXPECT_EQ(r.page.height, 100);
}

TEST(GeometryOps, PatchCodesAreReportedByDefaultAndBarcodesOnlyWhenAsked) {
    PatchSheetOptions options;
    options.type = "PATCH3";
    options.dpi = 150;
    const Page sheet = patchSheet(options);
    for (int bpp : {1, 8, 24}) {
        const Processed r = run("", toDepth(sheet, bpp));
        ASSERT_EQ(r.result.barcodes.size(), 1u) << bpp;
        EXPECT_EQ(r.result.barcodes[0].type, "PATCH3");
        EXPECT_EQ(r.result.barcodes[0].value, "");
        // Patch detection is on by default, and this setting turns it off.
        EXPECT_TRUE(run("patch.detect=0", toDepth(sheet, bpp)).result.barcodes.empty());
    }
    // The decoy's Code128 is read only with barcode.detect.
    const Page decoy = decoyPage(Decoy::Barcode, 200, 1);
    // An empty list shows two things: the decoy's bars are not mistaken for a patch code, and the
    // barcode reader did not run.
    EXPECT_TRUE(run("", copyOf(decoy)).result.barcodes.empty());
    const Processed withCodes = run("barcode.detect=1", copyOf(decoy));
    ASSERT_EQ(withCodes.result.barcodes.size(), 1u);
    EXPECT_EQ(withCodes.result.barcodes[0].type, "CODE128");
    EXPECT_EQ(withCodes.result.barcodes[0].value, "TAMBLIN-0042");
}

TEST(GeometryOps, DetectionLooksAtTheInputPage) {
    // Turned by 180 degrees after detection, the code still reads as it stood on input.
    PatchSheetOptions options;
    options.type = "PATCHT";
    options.dpi = 150;
    const Processed r = run("rotate=180", patchSheet(options));
    ASSERT_EQ(r.result.barcodes.size(), 1u);
    // PATCHT and PATCH3 are mirror images, so detection after the half turn would have given
    // PATCH3 here.
    EXPECT_EQ(r.result.barcodes[0].type, "PATCHT");
}

}  // namespace
}  // namespace quillon::testing
