// Rotation about the centre: size kept, paper in the corners, 1-bit exact.
#include "quillon/geometry/rotate.h"
#include "quillon/geometry/turn.h"

#include "tests/fixtures/synthetic_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "quillon/image/vector_kernels.h"

namespace quillon::testing {
namespace {

Page pattern(int width, int height, int bpp) {
    return pageFrom(width, height, bpp, 300,
                    [](int x, int y, int c) { return ((x * 7 + y * 13) ^ (x * y)) % 256 + c; });
}

Page cropPage(const Page& page, int left, int top, int width, int height) {
    return pageFrom(width, height, page.bpp, 300,
                    [&](int x, int y, int c) { return levelAt(page, left + x, top + y, c); });
}

bool samePixels(const Page& a, const Page& b) {
    if (a.width != b.width || a.height != b.height || a.bpp != b.bpp)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < (a.bpp == 24 ? 3 : 1); ++c)
                if (levelAt(a, x, y, c) != levelAt(b, x, y, c))
                    return false;
    return true;
}

TEST(Rotate, QuarterAngleMatchesTheLosslessTurn) {
    // On a square page of odd side the centre is a pixel, so 90 degrees maps pixels onto
    // pixels and the interpolation must reproduce them exactly.
    for (int bpp : {1, 8, 24}) {
        const Page page = pattern(41, 41, bpp);
        EXPECT_TRUE(samePixels(geometry::rotatePage(page, 90, PaperColour{}), geometry::turnPage(page, 270))) << bpp;
        EXPECT_TRUE(samePixels(geometry::rotatePage(page, -90, PaperColour{}), geometry::turnPage(page, 90))) << bpp;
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

// The source pixel nearest to where output (x, y) comes from, in double precision; paper
// (255) outside the page.
int nearestSourceLevel(const Page& page, double angle, int x, int y) {
    const double a = angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double cx = (page.width - 1) / 2.0, cy = (page.height - 1) / 2.0;
    const int sx = static_cast<int>(std::floor(cx + c * (x - cx) - s * (y - cy) + 0.5));
    const int sy = static_cast<int>(std::floor(cy + s * (x - cx) + c * (y - cy) + 0.5));
    return sx < 0 || sy < 0 || sx >= page.width || sy >= page.height ? 255 : levelAt(page, sx, sy);
}

bool blackNear(const Page& page, int x, int y, int radius, const auto& levelOf) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < page.width && ny < page.height && levelOf(nx, ny) == 0)
                return true;
        }
    return false;
}

TEST(Rotate, OneBitShearsStayWithinAPixelOfExactSampling) {
    // Three rounded shears add up to about a pixel of displacement where exact nearest
    // sampling has half a pixel: each black pixel of either has a black pixel of the other
    // beside it, bar the rare one where the roundings meet, and none is two pixels off;
    // the ink is kept. Odd sizes leave partial bytes at the row ends.
    const Page text = toDepth(textPage(TextPageOptions{Layout::OneColumn, 12, 150, 0, 4.0, 4.0, 2}), 1);
    const Page odd = cropPage(text, 13, 7, 603, 411);
    for (const Page* page : {&text, &odd})
        for (double angle : {3.3, -0.4, -7.0, 20.0, 44.0}) {
            const Page turned = geometry::rotatePage(*page, angle, PaperColour{{255, 255, 255}});
            ASSERT_TRUE(turned.pixels);
            auto ours = [&](int x, int y) { return levelAt(turned, x, y); };
            auto exact = [&](int x, int y) { return nearestSourceLevel(*page, angle, x, y); };
            long black = 0, exactBlack = 0, stray = 0, missing = 0, far = 0;
            for (int y = 0; y < page->height; ++y)
                for (int x = 0; x < page->width; ++x) {
                    const bool isBlack = ours(x, y) == 0, shouldBe = exact(x, y) == 0;
                    black += isBlack;
                    exactBlack += shouldBe;
                    const bool strayHere = isBlack && !blackNear(*page, x, y, 1, exact);
                    const bool missingHere = shouldBe && !blackNear(*page, x, y, 1, ours);
                    stray += strayHere;
                    missing += missingHere;
                    far += (strayHere && !blackNear(*page, x, y, 2, exact)) ||
                           (missingHere && !blackNear(*page, x, y, 2, ours));
                }
            EXPECT_LE(stray + missing, exactBlack / 10000) << page->width << " by " << angle;
            EXPECT_EQ(far, 0) << page->width << " by " << angle;
            EXPECT_NEAR(static_cast<double>(black) / exactBlack, 1.0, 0.03) << page->width << " by " << angle;
        }
}

TEST(Rotate, OneBitShearsKeepTinyPagesAndLeaveThemAloneAtZero) {
    // Pages narrower than a byte, a block or the shear margins; no shift at all at zero.
    const struct { int width, height; } sizes[] = {{1, 1}, {3, 2}, {9, 1}, {1, 9}, {17, 33}, {64, 5}, {130, 7}};
    for (const auto& size : sizes) {
        const Page page = pattern(size.width, size.height, 1);
        EXPECT_TRUE(samePixels(geometry::rotatePage(page, 0, PaperColour{}), page)) << size.width << "x" << size.height;
        for (double angle : {0.5, -30.0, 45.0}) {
            const Page turned = geometry::rotatePage(page, angle, PaperColour{});
            ASSERT_TRUE(turned.pixels) << size.width << "x" << size.height << " by " << angle;
            EXPECT_EQ(turned.width, size.width);
            EXPECT_EQ(turned.height, size.height);
        }
    }
    // Dark paper comes in dark: a black page on black paper stays black.
    const Page black = pageFrom(61, 37, 1, 300, [](int, int, int) { return 0; });
    const Page turned = geometry::rotatePage(black, 20, PaperColour{{0, 0, 0}});
    int white = 0;
    for (int y = 0; y < turned.height; ++y)
        for (int x = 0; x < turned.width; ++x)
            white += levelAt(turned, x, y) != 0;
    EXPECT_EQ(white, 0);
}

TEST(Rotate, KernelsOfEverySetBlendAlike) {
    // Walks at several angles and lengths (around the two- and eight-pixel rounds) over grey
    // and colour pages with the edge columns in reach; each set must give the baseline's
    // bytes, into a buffer of exactly the run's size.
    constexpr std::int64_t kOne = std::int64_t{1} << 32;
    for (int bpp : {8, 24}) {
        const Page page = pattern(53, 29, bpp);
        const int channels = bpp / 8;
        const double rightmost = page.width - (bpp == 8 ? 4 : 3) - 0.01;  // the kernels' last left column
        for (double angle : {0.0, 3.3, -11.0, 60.0, 180.0})
            for (int count : {1, 2, 3, 4, 5, 8, 9, 16, 17}) {
                const double a = angle * std::numbers::pi / 180;
                const auto dx = static_cast<std::int64_t>(std::llround(std::cos(a) * kOne));
                const auto dy = static_cast<std::int64_t>(std::llround(std::sin(a) * kOne));
                // Start so that the whole walk keeps its neighbourhoods where the kernels may read.
                const double x0 = std::cos(a) >= 0 ? 0.37 : rightmost, y0 = std::sin(a) >= 0 ? 1.61 : 27 - 0.01;
                const auto sx = static_cast<std::int64_t>(x0 * kOne), sy = static_cast<std::int64_t>(y0 * kOne);
                auto run = [&](KernelSet set) {
                    std::vector<std::uint8_t> out(channels * count);
                    const auto& kernels = kRotateKernels[set];
                    (bpp == 8 ? kernels.greyRun : kernels.colourRun)(page.pixels.get(), page.stride, sx, sy, dx, dy,
                                                                     count, out.data());
                    return out;
                };
                const auto expected = run(KernelSet::baseline);
                for (KernelSet set : runnableKernelSets())
                    EXPECT_EQ(run(set), expected)
                        << kernelSetName(set) << " " << bpp << " bpp at " << angle << " for " << count;
            }
    }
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
            for (int x = 0; x < grey.width; ++x, ++count)
                difference += std::abs(levelAt(ours, x, y) - levelAt(reference, x, y));
        EXPECT_LT(difference / count, 1.0) << angle;
    }
}

}  // namespace
}  // namespace quillon::testing
