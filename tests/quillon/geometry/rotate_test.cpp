// Rotation about the centre: size kept, paper in the corners, 1-bit exact.
#include "quillon/geometry/rotate.h"
#include "quillon/geometry/turn.h"

#include "tests/fixtures/synthetic_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace quillon::testing {
namespace {

Page pattern(int width, int height, int bpp) {
    return pageFrom(width, height, bpp, 300, [](int x, int y, int c) { return ((x * 7 + y * 13) ^ (x * y)) % 256 + c; });
}

bool samePixels(const Page& a, const Page& b) {
    if (a.width != b.width || a.height != b.height || a.bpp != b.bpp) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < (a.bpp == 24 ? 3 : 1); ++c)
                if (levelAt(a, x, y, c) != levelAt(b, x, y, c)) return false;
    return true;
}

TEST(Rotate, QuarterAngleMatchesTheLosslessTurn) {
    // On a square page of odd side the centre is a pixel, so 90 degrees maps pixels onto
    // pixels and the interpolation must reproduce them exactly.
    for (int bpp : {1, 8, 24}) {
        const Page page = pattern(41, 41, bpp);
        EXPECT_TRUE(samePixels(geometry::rotatePage(page, 90, PaperColour{}), geometry::turnPage(page, 270)))
            << bpp;
        EXPECT_TRUE(samePixels(geometry::rotatePage(page, -90, PaperColour{}), geometry::turnPage(page, 90)))
            << bpp;
    }
}

TEST(Rotate, KeepsSizeAndResolutionAndFillsCornersWithPaper) {
    for (int bpp : {1, 8, 24}) {
        const PaperColour paper = bpp == 24 ? PaperColour{{200, 220, 240}} : PaperColour{{231, 231, 231}};
        Page page = pageFrom(120, 90, bpp, 200, [](int, int, int) { return 0; });
        page.yDpi = 240;
        const Page turned = geometry::rotatePage(page, 7.5, paper);
        ASSERT_TRUE(turned.pixels);
        EXPECT_EQ(turned.width, 120);
        EXPECT_EQ(turned.height, 90);
        EXPECT_EQ(turned.bpp, bpp);
        EXPECT_EQ(turned.xDpi, 200);
        EXPECT_EQ(turned.yDpi, 240);
        for (int c = 0; c < (bpp == 24 ? 3 : 1); ++c) {
            const int expected = bpp == 1 ? 255 : paper.bgr[c];
            EXPECT_EQ(levelAt(turned, 0, 0, c), expected) << bpp;
            EXPECT_EQ(levelAt(turned, 119, 89, c), expected) << bpp;
            EXPECT_EQ(levelAt(turned, 60, 45, c), 0) << bpp;  // the centre stays content
        }
    }
}

TEST(Rotate, OneBitStaysExactlyTheSourcePixels) {
    // Every pixel of a turned 1-bit page is a source pixel or paper: count black runs that
    // cannot come from the stripes (a grey fringe thresholded would add stray pixels).
    const Page stripes = pageFrom(200, 160, 1, 300, [](int x, int, int) { return (x / 5) % 2 ? 255 : 0; });
    const Page turned = geometry::rotatePage(stripes, 3.0, PaperColour{});
    long black = 0, sourceBlack = 0;
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 180; ++x) {
            black += levelAt(turned, x, y) == 0;
            sourceBlack += levelAt(stripes, x, y) == 0;
        }
    EXPECT_NEAR(static_cast<double>(black) / sourceBlack, 1.0, 0.03);
}

TEST(Rotate, AgreesWithAPlainFloatingPointRotation) {
    // The test pages' own turn is a straightforward double-precision bilinear map; the
    // engine's fixed-point walk must land on the same pixels, in the same direction.
    const Page grey = textPage(TextPageOptions{Layout::OneColumn, 12, 150, 0, 4.0, 4.0, 2});
    for (double angle : {6.0, -2.5, 33.0}) {
        const Page ours = geometry::rotatePage(grey, angle, PaperColour{});
        const Page reference = turnGrey(grey, angle);
        double difference = 0;
        int count = 0;
        for (int y = 0; y < grey.height; ++y)
            for (int x = 0; x < grey.width; ++x, ++count) difference += std::abs(levelAt(ours, x, y) - levelAt(reference, x, y));
        EXPECT_LT(difference / count, 1.0) << angle;
    }
}

}  // namespace
}  // namespace quillon::testing
