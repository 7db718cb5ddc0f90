// Skew finding on generated text pages turned by known angles (a reduced set: small pages,
// two resolutions; the full set runs in bench/engine/geometry_accuracy).
#include "quillon/geometry/skew.h"

#include "tests/fixtures/synthetic_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace quillon::testing {
namespace {

// Checks findSkew by drawing text pages at known angles, converting them to 1, 8 and 24 bits and
// comparing the reported angle in degrees. The second argument of findSkew limits the search to
// that many degrees either way. Its result also goes to worthCorrecting, which must accept the
// turned pages and refuse straight or blank ones. The later tests cover a narrowed range, pages
// with nothing to measure and a missing resolution.
struct Case {
    Layout layout;
    double pointSize;
    int dpi;
    double angle;
};

TEST(Skew, FindsKnownAnglesOnEveryDepth) {
    const Case cases[] = {
        {Layout::OneColumn, 10, 150, 9.4},  {Layout::OneColumn, 12, 300, -2.35}, {Layout::TwoColumns, 9, 150, -6.8},
        {Layout::TwoColumns, 11, 300, 0.7}, {Layout::Photo, 11, 150, 4.15},      {Layout::ThreeLines, 14, 150, -9.9},
        {Layout::ThreeLines, 11, 300, 1.3},
    };
    double sum = 0;
    int count = 0;
    for (const Case& c : cases) {
        TextPageOptions options{c.layout, c.pointSize, c.dpi, c.angle, 6.0, 7.5, 11};
        const Page grey = textPage(options);
        // One grey drawing feeds all three depths, so a spread between them comes from the depth
        // and not from the drawing.
        for (int bpp : {1, 8, 24}) {
            const geometry::Skew skew = geometry::findSkew(toDepth(grey, bpp), 10);
            const double error = std::abs(skew.angle - c.angle);
            EXPECT_TRUE(skew.found);
            EXPECT_LE(error, 0.06) << "layout " << int(c.layout) << " at " << c.dpi << " dpi, " << bpp << " bpp, "
                                   << c.angle << " degrees: found " << skew.angle;
            EXPECT_TRUE(geometry::worthCorrecting(skew));
            sum += error;
            ++count;
        }
    }
    // Seven cases at three depths give 21 measurements, so their errors may add up to 0.42 at
    // most. A steady error of 0.03 passes the single limit and fails here.
    EXPECT_LE(sum / count, 0.02);
}

TEST(Skew, LeavesStraightPagesAlone) {
    for (Layout layout : {Layout::OneColumn, Layout::TwoColumns, Layout::ThreeLines}) {
        const Page grey = textPage(TextPageOptions{layout, 11, 150, 0, 6.0, 7.5, 5});
        for (int bpp : {1, 8, 24}) {
            const geometry::Skew skew = geometry::findSkew(toDepth(grey, bpp), 10);
            EXPECT_LT(std::abs(skew.angle), geometry::kMinCorrectedAngle) << int(layout) << " " << bpp;
            EXPECT_FALSE(geometry::worthCorrecting(skew));
        }
    }
}

TEST(Skew, SearchesOnlyTheAskedRange) {
    const Page page = textPage(TextPageOptions{Layout::OneColumn, 11, 150, 3.0, 6.0, 7.5, 3});
    EXPECT_NEAR(geometry::findSkew(page, 45).angle, 3.0, 0.06);
    // The true 3.0 degrees lies outside this range, so the test bounds the answer and leaves
    // `found` open.
    EXPECT_LE(std::abs(geometry::findSkew(page, 1.0).angle), 1.0);
}

TEST(Skew, DeclinesPagesWithoutLines) {
    Page blank = makePage(900, 1200, 8, 150, 150);
    std::memset(blank.pixels.get(), 240, blank.bytes());
    EXPECT_FALSE(geometry::findSkew(blank, 10).found);
    EXPECT_FALSE(geometry::worthCorrecting(geometry::findSkew(blank, 10)));

    const Page tiny = pageFrom(20, 20, 8, 300, [](int x, int, int) { return x < 10 ? 0 : 255; });
    EXPECT_FALSE(geometry::findSkew(tiny, 10).found);
    EXPECT_FALSE(geometry::findSkew(Page{}, 10).found);
}

TEST(Skew, PageWithoutResolutionIsMeasuredAsTwoHundredDpi) {
    Page page = textPage(TextPageOptions{Layout::OneColumn, 11, 200, -4.0, 6.0, 7.5, 9});
    // Cleared after drawing, so the strokes keep their 200 dpi size while the page no longer
    // states it.
    page.xDpi = page.yDpi = 0;
    EXPECT_NEAR(geometry::findSkew(page, 10).angle, -4.0, 0.06);
}

}  // namespace
}  // namespace quillon::testing
