// The vectorized pixel loops (sharpen, luminance, tone curves, level counts) against the
// plain arithmetic they stand for, on widths that cover whole vector blocks and every tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "quillon/image/histogram.h"
#include "quillon/image/tone_curve.h"
#include "tests/fixtures/engine_pages.h"

namespace {

const std::string kPlain =
    "intelligent_contrast_enabled=0 intelligent_brightness_enabled=0 CBinarize.Do_Adv_Clarity.Bool=0 "
    "blank.detect=0 ";

const int kWidths[] = {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100};

// Random samples, a quarter of them pinned to 0 or 255 so that clamping is exercised.
pages::Image noisy(int width, int height, int bpp, unsigned seed) {
    pages::Image img(width, height, bpp);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * bpp / 8; ++i) {
            const unsigned r = rng();
            img.row(y)[i] = static_cast<std::uint8_t>(r % 8 == 0 ? 0 : (r % 8 == 1 ? 255 : (r >> 8) & 0xff));
        }
    return img;
}

// Unsharp mask with the 5x5 binomial blur, edges repeated, written out sample by sample.
pages::Image sharpenedByFormula(const pages::Image& in, int strength) {
    const int channels = in.bpp / 8;
    const int amount = static_cast<int>(std::lround(strength / 100.0 * 2.0 * 256));
    const int weight[5] = {1, 4, 6, 4, 1};
    pages::Image out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int sy = std::clamp(y + dy, 0, in.height - 1);
                        const int sx = std::clamp(x + dx, 0, in.width - 1);
                        sum += weight[dy + 2] * weight[dx + 2] * in.row(sy)[sx * channels + c];
                    }
                const int v = in.row(y)[x * channels + c];
                const int blurred = (sum + 128) >> 8;
                out.row(y)[x * channels + c] =
                    static_cast<std::uint8_t>(std::clamp(v + (((v - blurred) * amount) >> 8), 0, 255));
            }
    return out;
}

TEST(PixelKernels, SharpenEqualsTheUnsharpMaskFormula) {
    unsigned seed = 1;
    for (const int bpp : {8, 24})
        for (const int width : kWidths)
            for (const int height : {1, 2, 3, 6})
                for (const int strength : {1, 37, 50, 100}) {
                    const pages::Image in = noisy(width, height, bpp, seed++);
                    const pages::Image out = pages::runOps(in, kPlain + "sharpen=" + std::to_string(strength));
                    ASSERT_EQ(out.data, sharpenedByFormula(in, strength).data)
                        << bpp << " bpp, " << width << "x" << height << ", strength " << strength;
                }
}

TEST(PixelKernels, GreyFromColourIsTheRoundedWeightedSum) {
    for (const int width : kWidths) {
        pages::Image in = noisy(width, 3, 24, 100 + width);
        std::fill(in.row(2), in.row(2) + 3 * width, 255);
        const pages::Image out = pages::runOps(in, kPlain + "output=gray");
        ASSERT_EQ(out.bpp, 8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = in.row(y) + 3 * x;
                const int expected = (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8;
                ASSERT_EQ(out.grey(x, y), expected) << width << " wide, at " << x << "," << y;
            }
        EXPECT_EQ(out.grey(width - 1, 2), 255) << "white stays white";
    }
}

TEST(PixelKernels, DropoutKeepsTheChannelOfEveryPixel) {
    const struct {
        const char* colour;
        int channel;
    } cases[] = {{"blue", 0}, {"green", 1}, {"red", 2}};
    for (const auto& c : cases)
        for (const int width : kWidths) {
            const pages::Image in = noisy(width, 2, 24, 400 + width);
            const pages::Image out = pages::runOps(in, kPlain + "dropout=" + c.colour);
            ASSERT_EQ(out.bpp, 8);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(out.grey(x, y), in.row(y)[3 * x + c.channel]) << c.colour << ", " << width << " wide";
        }
}

TEST(PixelKernels, ToneCurveMapsEverySampleThroughTheTable) {
    quillon::ToneCurve curve;
    std::mt19937 rng(7);
    for (auto& level : curve.level)
        level = static_cast<std::uint8_t>(rng());
    for (const int bpp : {8, 24})
        for (const int width : kWidths) {
            quillon::Page page = pages::toPage(noisy(width, 4, bpp, 200 + width));
            // Every level somewhere on the page, so every sub-table and index is used.
            for (std::size_t i = 0; i < page.bytes() && i < 256; ++i)
                page.pixels[i] = static_cast<std::uint8_t>(i);
            const pages::Image before = pages::toImage(page);
            quillon::applyToneCurve(page, curve);
            const pages::Image after = pages::toImage(page);
            for (int y = 0; y < page.height; ++y)
                for (int i = 0; i < width * bpp / 8; ++i)
                    ASSERT_EQ(after.row(y)[i], curve.level[before.row(y)[i]]) << width << " wide, " << y << "," << i;
        }
}

TEST(PixelKernels, LevelCountsOfASmallPageAreExact) {
    for (const int bpp : {8, 24})
        for (const int width : kWidths) {
            const pages::Image img = noisy(width, 5, bpp, 300 + width);
            std::vector<std::uint64_t> expected(256);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = img.row(y) + x * bpp / 8;
                    ++expected[bpp == 8 ? p[0] : (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8];
                }
            const quillon::Histogram hist = quillon::levelHistogram(pages::toPage(img));
            ASSERT_EQ(std::vector<std::uint64_t>(hist.count.begin(), hist.count.end()), expected)
                << bpp << " bpp, " << width << " wide";
        }
}

TEST(PixelKernels, LevelCountsOfALargePageSampleEveryLevelInProportion) {
    // 2000 x 1000 is sampled every other row and column; the left quarter is ink.
    pages::Image img(2000, 1000, 8);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = x < 500 ? 20 : 230;
    const quillon::Histogram hist = quillon::levelHistogram(pages::toPage(img));
    EXPECT_EQ(hist.total(), 1000u * 500u);
    EXPECT_EQ(hist.count[20], 250u * 500u);
    EXPECT_EQ(hist.count[230], 750u * 500u);
}

}  // namespace
