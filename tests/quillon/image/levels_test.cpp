// Grey rows, level counts, Otsu's split and the paper's level: the helpers every operation
// reads a page through, against counts and sums written out by hand.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "tests/fixtures/engine_pages.h"

namespace {

// The widths sit on both sides of 8, 16, 32 and 64, so that loops working in blocks also meet
// short rows and odd tails. At 1 bpp most of them end inside a byte.
const int kWidths[] = {1, 7, 8, 9, 15, 16, 17, 31, 33, 63, 65, 100};

// Fills the whole stride, so row padding and, at 1 bpp, the spare bits of the last byte are random
// too. A reader that took them for pixels would give wrong levels or counts.
pages::Image randomPage(int width, int height, int bpp, unsigned seed) {
    pages::Image img(width, height, bpp);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < img.stride; ++i)
            img.row(y)[i] = static_cast<std::uint8_t>(rng());
    return img;
}

// The weights add up to 256, so the shift by 8 divides by their sum and the 128 rounds to nearest.
// White stays white: (255 * 256 + 128) >> 8 = 255.
int levelByHand(const pages::Image& img, int x, int y) {
    const std::uint8_t* row = img.row(y);
    switch (img.bpp) {
    case 1:
        return img.black(x, y) ? 0 : 255;
    case 8:
        return row[x];
    default:
        return (29 * row[3 * x] + 150 * row[3 * x + 1] + 77 * row[3 * x + 2] + 128) >> 8;
    }
}

TEST(Levels, GreyRowsAreTheLevelOfEveryPixelAtEveryDepth) {
    for (const int bpp : {1, 8, 24})
        for (const int width : kWidths) {
            const pages::Image img = randomPage(width, 3, bpp, 7u * width + bpp);
            const quillon::Page page = pages::toPage(img);
            std::vector<std::uint8_t> row(width);
            for (int y = 0; y < img.height; ++y) {
                quillon::greyRow(page, y, row.data());
                for (int x = 0; x < width; ++x) {
                    ASSERT_EQ(row[x], levelByHand(img, x, y)) << bpp << " bpp, " << width << " wide, x " << x;
                    // row[x] has just been matched with the hand-made level, so this ties the
                    // single-pixel reader to the row reader.
                    ASSERT_EQ(quillon::greyAt(page, x, y), row[x]) << bpp << " bpp, x " << x;
                }
            }
        }
}

TEST(Levels, CountsTakeEveryStepthRowAndColumnAtEveryDepth) {
    for (const int bpp : {1, 8, 24})
        for (const int step : {1, 2, 3})
            for (const int width : kWidths) {
                // Seven rows make the steps end differently: step 2 takes rows 0, 2, 4 and 6, step
                // 3 takes 0, 3 and 6. A width of 1 leaves column 0 alone at every step.
                const pages::Image img = randomPage(width, 7, bpp, 11u * width + step);
                std::vector<std::uint64_t> expected(256);
                for (int y = 0; y < img.height; y += step)
                    for (int x = 0; x < width; x += step)
                        ++expected[levelByHand(img, x, y)];
                const quillon::Histogram h = quillon::levelHistogram(pages::toPage(img), step);
                ASSERT_EQ(std::vector<std::uint64_t>(h.count.begin(), h.count.end()), expected)
                    << bpp << " bpp, step " << step << ", " << width << " wide";
            }
}

TEST(Levels, CountsOfAPlainRunOfLevels) {
    // 1001 is 125 * 8 + 1, so blocks of eight or more leave a tail that must be counted as well.
    std::vector<std::uint8_t> levels(1001);
    std::vector<std::uint64_t> expected(256);
    std::mt19937 rng(5);
    // The inner assignment stores the level and its value then picks the bin, so data and expected
    // counts come from one draw.
    for (auto& v : levels)
        ++expected[v = static_cast<std::uint8_t>(rng())];
    const quillon::Histogram h = quillon::levelHistogram(levels.data(), levels.size());
    EXPECT_EQ(std::vector<std::uint64_t>(h.count.begin(), h.count.end()), expected);
}

// Writes only the listed bins and relies on a new Histogram being zero elsewhere. A level listed
// twice would keep its last count, and levels must lie in 0 .. 255.
quillon::Histogram histogramOf(std::initializer_list<std::pair<int, std::uint64_t>> bins) {
    quillon::Histogram h;
    for (const auto& [level, count] : bins)
        h.count[level] = count;
    return h;
}

// In the third case every split from 11 to 239 parts the levels into the same two pairs, so the
// lowest, 11, is expected. With nothing counted the answer is 127.
TEST(Levels, OtsuThresholdIsTheLastLevelOfTheDarkClass) {
    const struct {
        quillon::Histogram hist;
        int threshold;
    } cases[] = {
        {histogramOf({{40, 100}, {200, 100}}), 40},  // every split between ties: the lowest
        {histogramOf({{0, 10}, {255, 990}}), 0},
        {histogramOf({{10, 50}, {11, 50}, {240, 50}, {241, 50}}), 11},
        {histogramOf({}), 127},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillon::otsuThreshold(c.hist), c.threshold);
}

// The peak is sought among light levels only: in the third case level 20 has the highest count of
// all, yet 230 is expected. The first case takes the taller of two neighbours, not a mean of them.
TEST(Levels, PaperIsTheMainPeakOfTheLightClass) {
    const struct {
        const char* what;
        quillon::Histogram hist;
        int paper;
    } cases[] = {
        {"text on paper", histogramOf({{30, 50}, {215, 900}, {216, 700}}), 215},
        // A white margin a third as large as the yellowed paper is not the paper.
        {"yellowed paper with a white margin", histogramOf({{30, 50}, {190, 900}, {255, 300}}), 190},
        // The scanner background outweighs the sheet; the sheet is still the paper.
        {"small sheet on a dark background", histogramOf({{20, 5000}, {30, 50}, {230, 1000}}), 230},
        {"nothing counted", histogramOf({}), 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillon::paperLevel(c.hist), c.paper) << c.what;
}

}  // namespace
