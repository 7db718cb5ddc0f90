// Resampling: sizes, resolutions and levels on every depth.
#include "quillon/geometry/resample.h"

#include "tests/fixtures/synthetic_pages.h"

#include <gtest/gtest.h>

namespace quillon::testing {
namespace {

// Checks that resampling scales each axis by the new dpi over that axis's old one, and that pixel
// levels survive the change. Small synthetic pages go through resamplePage, and the expected sizes
// and levels follow from the ratio alone. A request that cannot be met is reported by
// resampledSize returning false and by a Page without pixels, so callers have to test for that
// before using the result.
TEST(Resample, SizesAndResolutionsFollowTheNewDpi) {
    // Sizes round to the nearest pixel: 201 by 99 from 200 to 10 dpi is 10.05 by 4.95, so 10 by 5.
    // In the fourth case only yDpi differs from the target, so the height doubles and the width
    // stays.
    const struct {
        int width, height, xDpi, yDpi, dpi, outWidth, outHeight;
    } cases[] = {
        {600, 300, 300, 300, 150, 300, 150}, {600, 300, 300, 300, 450, 900, 450}, {201, 99, 200, 200, 10, 10, 5},
        {300, 300, 300, 150, 300, 300, 600}, {7, 5, 300, 300, 2400, 56, 40},
    };
    for (int bpp : {1, 8, 24})
        for (const auto& c : cases) {
            Page in = pageFrom(c.width, c.height, bpp, c.xDpi, [](int x, int, int) { return x % 2 ? 255 : 0; });
            // pageFrom sets both resolutions from one value, so the vertical one is replaced
            // afterwards.
            in.yDpi = c.yDpi;
            const Page out = geometry::resamplePage(in, c.dpi);
            ASSERT_TRUE(out.pixels);
            EXPECT_EQ(out.width, c.outWidth);
            EXPECT_EQ(out.height, c.outHeight);
            EXPECT_EQ(out.bpp, bpp);
            EXPECT_EQ(out.xDpi, c.dpi);
            EXPECT_EQ(out.yDpi, c.dpi);
        }
}

TEST(Resample, ShrinkingAveragesAndEnlargingInterpolates) {
    // A one-pixel checker halves to its mean; a step enlarges into a monotone ramp.
    const Page checker = pageFrom(40, 40, 8, 300, [](int x, int y, int) { return (x + y) % 2 ? 200 : 100; });
    // Each output pixel covers two pixels of 100 and two of 200, so the mean is 150.
    const Page half = geometry::resamplePage(checker, 150);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            ASSERT_EQ(levelAt(half, x, y), 150);

    const Page step = pageFrom(10, 4, 8, 100, [](int x, int, int) { return x < 5 ? 0 : 240; });
    const Page wide = geometry::resamplePage(step, 400);
    for (int x = 1; x < wide.width; ++x)
        EXPECT_GE(levelAt(wide, x, 1), levelAt(wide, x - 1, 1));
    EXPECT_EQ(levelAt(wide, 0, 1), 0);
    EXPECT_EQ(levelAt(wide, wide.width - 1, 1), 240);
    // At four times the size the step falls between columns 19 and 20. Column 20 must already have
    // left 0 and column 19 must not have reached 240.
    EXPECT_GT(levelAt(wide, 20, 1), 0);
    EXPECT_LT(levelAt(wide, 19, 1), 240);
}

TEST(Resample, KeepsColourChannelsApart) {
    const Page in = pageFrom(30, 30, 24, 300, [](int, int, int c) { return c == 0 ? 10 : c == 1 ? 120 : 250; });
    // The ratio 170 to 300 is not a whole one, so pixels are blended; with flat channels, any
    // mixing between them would show.
    const Page out = geometry::resamplePage(in, 170);
    EXPECT_EQ(levelAt(out, 5, 5, 0), 10);
    EXPECT_EQ(levelAt(out, 5, 5, 1), 120);
    EXPECT_EQ(levelAt(out, 5, 5, 2), 250);
}

TEST(Resample, OneBitGoesThroughGreyAndBack) {
    // Thick bars survive halving; a one-pixel checker becomes one level (all one colour).
    const Page bars = pageFrom(64, 16, 1, 300, [](int x, int, int) { return (x / 8) % 2 ? 255 : 0; });
    // Bars of 8 pixels become bars of 4, hence x / 4 in the expected level.
    const Page half = geometry::resamplePage(bars, 150);
    for (int x = 0; x < half.width; ++x)
        EXPECT_EQ(levelAt(half, x, 3), (x / 4) % 2 ? 255 : 0) << x;
}

TEST(Resample, RefusesWhatItCannotHandBack) {
    int width = 0, height = 0;
    Page huge = pageFrom(100000, 1, 8, 10, [](int, int, int) { return 0; });
    // The width would be 24 million pixels, and both functions must refuse it.
    EXPECT_FALSE(geometry::resampledSize(huge, 2400, width, height));
    EXPECT_FALSE(geometry::resamplePage(huge, 2400).pixels);
    Page noDpi = pageFrom(10, 10, 8, 0, [](int, int, int) { return 0; });
    // With a dpi of 0 there is no ratio to scale by.
    EXPECT_FALSE(geometry::resampledSize(noDpi, 100, width, height));
}

}  // namespace
}  // namespace quillon::testing
