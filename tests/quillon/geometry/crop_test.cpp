// Crop box: the paper on a dark background, the content otherwise, margin kept.
#include "quillon/geometry/crop.h"

#include "tests/fixtures/synthetic_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillon::testing {
namespace {

// Checks the box that findCropBox reports and the pixels that cropPage copies out for a given box.
// The finding tests build a page whose paper or ink position is known, convert it to the depth
// under test and compare the two boxes through this helper. It compares the four edges, not width
// and height, so a shift of the left edge is not counted again on the right. The cutting test
// takes its boxes from a table of offsets and compares pixel by pixel, independent of the finder.
void expectNear(const Box& found, const PaperBox& truth, int tolerance, const char* what) {
    EXPECT_LE(std::abs(found.left - truth.left), tolerance) << what;
    EXPECT_LE(std::abs(found.top - truth.top), tolerance) << what;
    EXPECT_LE(std::abs(found.left + found.width - truth.left - truth.width), tolerance) << what;
    EXPECT_LE(std::abs(found.top + found.height - truth.top - truth.height), tolerance) << what;
}

TEST(Crop, FindsThePaperOnADarkBackgroundAtEveryDepth) {
    const Page paper = textPage(TextPageOptions{Layout::OneColumn, 11, 300, 0, 3.0, 4.0, 4});
    const PaperBox placements[] = {{137, 95, paper.width, paper.height}, {40, 260, paper.width, paper.height}};
    for (const PaperBox& box : placements)
        for (int dark : {20, 70}) {
            // The scan is composed once in grey and converted for each depth, so the true box is
            // the same for all of them.
            const Page scan = onBackground(paper, box, dark, 8);
            for (int bpp : {1, 8, 24}) {
                if (bpp == 1 && dark > 60)
                    continue;  // a mid-grey background thresholds to white
                expectNear(geometry::findCropBox(toDepth(scan, bpp), 0), box, 2, "paper");
            }
        }
}

TEST(Crop, FindsTheContentAndIgnoresSpecks) {
    Page page = makePage(900, 1200, 8, 300, 300);
    std::memset(page.pixels.get(), 245, page.bytes());
    // Ink covers columns 123 to 610 and rows 301 to 706, hence a box of 488 by 406. The tolerance
    // is 0: a speck taken for content, or a box rounded outwards, fails.
    for (int y = 301; y < 707; ++y)
        std::memset(page.row(y) + 123, 20, 611 - 123);
    page.row(40)[40] = 0;  // a one-pixel speck in the margin
    page.row(1100)[850] = 0;
    for (int bpp : {1, 8, 24})
        expectNear(geometry::findCropBox(toDepth(page, bpp), 0), PaperBox{123, 301, 611 - 123, 707 - 301}, 0,
                   "content");
}

TEST(Crop, FindsThinContent) {
    // A one-pixel rule must survive the reduced copy.
    Page page = makePage(600, 600, 8, 300, 300);
    std::memset(page.pixels.get(), 255, page.bytes());
    // The rule covers rows 333 and 334 and columns 100 to 499. The box has to match to the pixel,
    // so a position found on a smaller copy must be refined on the full page.
    std::memset(page.row(333) + 100, 0, 400);
    std::memset(page.row(334) + 100, 0, 400);
    const Box box = geometry::findCropBox(page, 0);
    EXPECT_EQ(box.top, 333);
    EXPECT_EQ(box.height, 2);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.width, 400);
}

TEST(Crop, MarginGrowsTheBoxInsideThePage) {
    Page page = makePage(600, 400, 8, 300, 300);
    std::memset(page.pixels.get(), 255, page.bytes());
    for (int y = 20; y < 300; ++y)
        std::memset(page.row(y) + 200, 0, 100);
    // The ink spans columns 200 to 299 and rows 20 to 299. A margin of 50 gives columns 150 to
    // 349, 200 wide. The top would be 20 - 50 = -30 and stops at 0, while the bottom reaches 350,
    // so the height is 350 and not 280 + 100.
    const Box box = geometry::findCropBox(page, 50);
    EXPECT_EQ(box.left, 150);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.width, 200);
    EXPECT_EQ(box.height, 350);
}

TEST(Crop, BlankPageKeepsEverything) {
    Page page = makePage(300, 200, 8, 300, 300);
    std::memset(page.pixels.get(), 250, page.bytes());
    // With no content to enclose, the result is the whole page, not an empty box.
    const Box box = geometry::findCropBox(page, 0);
    EXPECT_EQ(box.width, 300);
    EXPECT_EQ(box.height, 200);
}

TEST(Crop, CutsEveryDepthAtAnyOffset) {
    // Narrow rows, and rows long enough for the sixteen-byte shifts of 1-bit cuts, cut to
    // the page's right edge or short of it.
    for (int bpp : {1, 8, 24})
        for (int width : {45, 301}) {
            const Page in =
                pageFrom(width, 19, bpp, 300, [](int x, int y, int c) { return (x * 37 + y * 11 + c) % 256; });
            // At 1 bit, offsets 0 and 8 start on a byte boundary, while 3 and 13 start inside a
            // byte and need the bits shifted.
            for (int left : {0, 3, 8, 13})
                for (int shortOfEdge : {0, 5}) {
                    const Box box{left, 2, width - left - shortOfEdge, 12};
                    const Page out = geometry::cropPage(in, box);
                    ASSERT_TRUE(out.pixels);
                    EXPECT_EQ(out.width, box.width);
                    EXPECT_EQ(out.height, 12);
                    // Mismatches are counted and reported once per box, which keeps a broken cut
                    // from printing a failure for each pixel.
                    int wrong = 0;
                    for (int y = 0; y < out.height; ++y)
                        for (int x = 0; x < out.width; ++x)
                            for (int c = 0; c < (bpp == 24 ? 3 : 1); ++c)
                                wrong += levelAt(out, x, y, c) != levelAt(in, x + left, y + 2, c);
                    EXPECT_EQ(wrong, 0) << bpp << " bpp, " << width << " wide from " << left << " to " << shortOfEdge
                                        << " short";
                }
        }
    // The box starts at column 5 of a page 4 wide, so nothing of it lies on the page, and the
    // result is a Page without pixels.
    EXPECT_FALSE(geometry::cropPage(pageFrom(4, 4, 8, 300, [](int, int, int) { return 0; }), Box{5, 0, 3, 3}).pixels);
}

}  // namespace
}  // namespace quillon::testing
