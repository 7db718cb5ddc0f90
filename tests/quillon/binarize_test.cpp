// Binarization: Otsu exactly as Otsu's method, Sauvola as its formula, and advanced clarity
// against both on generated degraded pages whose ink is known. The row kernels of Sauvola
// and clarity, in every kernel set the processor runs, against their plain arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "degraded_pages.h"
#include "engine_pages.h"
#include "kernel_sets.h"
#include "quillon/image/binarize.h"
#include "quillon/image/box_sums.h"
#include "quillon/image/vector_kernels.h"

namespace {

using kernel_sets::kTailWidths;
using kernel_sets::randomBytes;
using kernel_sets::randomWords;
using quillon::KernelSet;

// The trailing space is needed because the three strings below are glued straight onto this one.
// They copy it while they are being initialised, so it has to stay above them.
const std::string kBw = "output=bw blank.detect=0 intelligent_contrast_enabled=0 intelligent_brightness_enabled=0 ";
const std::string kClarity = kBw + "CBinarize.Do_Adv_Clarity.Bool=1";
const std::string kOtsu = kBw + "CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=otsu";
const std::string kSauvola = kBw + "CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=sauvola";

// Otsu's threshold by the book, in exact integer arithmetic: maximise
// (mean_T * w0 - sum0)^2 / (w0 * (N - w0)) over t; the first maximum wins.
int referenceOtsu(const pages::Image& grey) {
    std::int64_t count[256] = {};
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            ++count[grey.grey(x, y)];
    // The cross products below need 128 bits. On the largest page here, 108 by 61, d can reach
    // about 2.8e9, its square 7.7e18, and that square times a denominator of 1.1e7 about 8e25.
    __int128 n = 0, total = 0;
    for (int i = 0; i < 256; ++i) {
        n += count[i];
        total += static_cast<__int128>(i) * count[i];
    }
    // A fraction of -1/1 loses to the first usable split. If the page has a single level there is
    // no such split and best stays 0, so a page of 0 counts as black and a page of 255 as white.
    __int128 w0 = 0, sum0 = 0, bestNum = -1, bestDen = 1;
    int best = 0;
    // Stops at 254, since at 255 every pixel would be in the lower class and the upper one empty.
    for (int t = 0; t < 255; ++t) {
        w0 += count[t];
        sum0 += static_cast<__int128>(t) * count[t];
        // With one class empty the denominator is zero, so the split is passed over.
        if (w0 == 0 || w0 == n)
            continue;
        // total is n times the mean, so d is n times the textbook difference. The constant factor
        // n * n in num leaves the position of the maximum alone. Two pixels at 10 and two at 20
        // give, at t = 10, d = 60 * 2 - 20 * 4 = 40 and the fraction 1600 / 4.
        const __int128 d = total * w0 - sum0 * n;
        const __int128 num = d * d, den = w0 * (n - w0);
        // Compares two fractions by cross multiplication, which keeps the direction because both
        // denominators are positive. The strict comparison keeps the lowest t of a plateau: in a
        // page of 10s and 20s, t = 11 .. 19 split it just as 10 does, and 10 is returned.
        if (num * bestDen > bestNum * den) {
            bestNum = num;
            bestDen = den;
            best = t;
        }
    }
    return best;
}

TEST(Otsu, MatchesOtsusMethodExactly) {
    std::mt19937 rng(12);
    for (int trial = 0; trial < 12; ++trial) {
        // The width grows from 97 to 108, so the row length differs in each trial.
        pages::Image page(97 + trial, 61, 8);
        // Two or three overlapping populations, a different mixture each time.
        std::normal_distribution<double> dark(40 + 10 * trial, 12), light(170 + 5 * trial % 60, 20),
            mid(120, 30);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const unsigned pick = rng() % 10;
                // Three in ten pixels are dark. In odd trials the other seven are light; in even
                // trials five are light and two come from the middle population.
                const double v = pick < 3 ? dark(rng) : pick < 8 || trial % 2 ? light(rng) : mid(rng);
                // The clamp must come before the narrowing: a light sample of 260 would otherwise
                // wrap round to 4 and land among the dark pixels.
                page.row(y)[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        // The threshold level itself counts as black. Pixels are compared, not thresholds, so
        // another threshold that splits the page in the same way would pass too.
        const int t = referenceOtsu(page);
        const pages::Image out = pages::runOps(page, kOtsu);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                ASSERT_EQ(out.black(x, y), page.grey(x, y) <= t) << "trial " << trial << " t " << t;
    }
}

TEST(Otsu, OneLevelPagesStayOneColour) {
    pages::Image white(20, 5, 8), black(20, 5, 8);
    white.fill(255);
    black.fill(0);
    // Neither page has a split with pixels on both sides, so this pins the fallback: all 255 comes
    // out white and all 0 black.
    const pages::Image w = pages::runOps(white, kOtsu), b = pages::runOps(black, kOtsu);
    EXPECT_FALSE(w.black(3, 3));
    EXPECT_TRUE(b.black(3, 3));
}

// Sides: small, typical, and one wider than the page whose sums of squares need 64 bits.
class SauvolaSide : public ::testing::TestWithParam<int> {};

TEST_P(SauvolaSide, FollowsItsFormula) {
    pages::Scene scene = pages::blankScene(90, 70);
    pages::addText(scene, 5, 5, 85, 65, 14, 2, 4);
    // The paper falls from 230 at the left to 141 at the right while the ink stays at 60, so the
    // local mean, and with it the threshold, changes along each row.
    const pages::Image page = pages::render(
        scene, [](int x, int) { return 230.0 - x; }, [](int, int) { return 60.0; }, 6, 3);
    // An odd side gives r columns on either hand plus the centre: 15 gives 7 + 1 + 7. A side of
    // 201 gives r = 100, which reaches the whole 90 by 70 page from any pixel. The options name no
    // k, so the test also holds the default to 0.3.
    const int side = GetParam(), r = side / 2;
    const double k = 0.3;
    const pages::Image out = pages::runOps(page, kSauvola + " binarize.window=" + std::to_string(side));
    int undecided = 0, black = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            // The window is cut at the page edges and n counts the pixels really summed. At side
            // 15 a corner pixel averages 8 * 8 = 64 values, not 225.
            double s = 0, q = 0, n = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(page.height - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(page.width - 1, x + r); ++xx) {
                    const double v = page.grey(xx, yy);
                    s += v;
                    q += v * v;
                    ++n;
                }
            // On a flat window rounding can push the variance just below zero, and its square root
            // would be NaN.
            const double m = s / n, sd = std::sqrt(std::max(0.0, q / n - m * m));
            // A flat window of mean 200 gives 200 * (1 - 0.3) = 140, so plain paper stays well
            // above its threshold. At a deviation of 128 the threshold equals the mean.
            const double t = m * (1 + k * (sd / 128 - 1));
            if (std::abs(page.grey(x, y) - t) < 0.01) {
                ++undecided;  // float rounding may go either way this close
                continue;
            }
            ASSERT_EQ(out.black(x, y), page.grey(x, y) <= t) << x << "," << y;
            black += out.black(x, y);
        }
    // The limit keeps the skipped band from swallowing real differences, and the second check
    // rules out an all-white result that agrees trivially.
    EXPECT_LT(undecided, 5);
    EXPECT_GT(black, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, SauvolaSide, ::testing::Values(3, 15, 201));

// The order of the members matters, because score() fills them by position. Higher is better.
struct Scores {
    double clarity, otsu, sauvola;
};

// Runs the same page through all three methods and measures each result against the one ink mask,
// so differences between the scores come from the method alone.
Scores score(const pages::Image& page, const pages::Scene& truth) {
    return {pages::fMeasure(pages::runOps(page, kClarity), truth),
            pages::fMeasure(pages::runOps(page, kOtsu), truth),
            pages::fMeasure(pages::runOps(page, kSauvola), truth)};
}

TEST(Clarity, KeepsTextWhereTheBackgroundFallsByAHundredLevels) {
    pages::Scene scene = pages::blankScene(720, 400);
    pages::addText(scene, 20, 20, 700, 380, 28, 4, 21);
    const double w = scene.width;
    // Ink is 95 levels below the paper around it: 250 against 155 at the left edge, about 150
    // against 55 at the right. Paper on the right is thus darker than ink on the left, and no
    // single threshold can part them.
    const pages::Image page = pages::render(
        scene, [&](int x, int) { return 250.0 - 100.0 * x / w; },
        [&](int x, int) { return 250.0 - 100.0 * x / w - 95.0; }, 4, 8);
    const Scores s = score(page, scene);
    EXPECT_GT(s.clarity, 93.0);
    EXPECT_LT(s.otsu, 80.0) << "plain Otsu loses one side of the page";
    // The margin is checked as well as the two limits, because 93 and 80 alone would allow a gap
    // of only 13.
    EXPECT_GT(s.clarity, s.otsu + 15);
}

TEST(Clarity, KeepsFaintTextOnAStainedColouredPage) {
    pages::Scene scene = pages::blankScene(720, 480);
    pages::addText(scene, 20, 20, 700, 460, 26, 3, 33);
    // Two bell-shaped stains on paper of 218. At the centre of the first the paper drops to about
    // 143, below the 163 of ink on unstained paper, so a global threshold must fail somewhere.
    const auto paper = [](int x, int y) {
        const double a = std::hypot(x - 200.0, y - 180.0) / 110.0;
        const double b = std::hypot(x - 560.0, y - 330.0) / 150.0;
        return 218.0 - 75.0 * std::exp(-a * a) - 60.0 * std::exp(-b * b);
    };
    // Built on the paper level so that the contrast is 55 everywhere, inside the stains too.
    const auto ink = [&](int x, int y) { return paper(x, y) - 55.0; };
    const pages::Image grey = pages::render(scene, paper, ink, 5, 13);
    // Only the image is coloured; the scene keeps the ink mask, which serves as truth for the
    // colour page as well.
    const pages::Image colour = pages::toColour(grey, 0.78, 0.95, 1.05);
    const Scores s = score(colour, scene);
    EXPECT_GT(s.clarity, 88.0);
    EXPECT_GT(s.clarity, s.otsu + 5);
    EXPECT_GT(s.clarity, s.sauvola + 5);
}

TEST(Clarity, BeatsOtsuAndSauvolaOnDegradedPages) {
    double clarity = 0, otsu = 0, sauvola = 0;
    const auto samples = pages::degradedPages();
    for (const auto& page : samples) {
        const Scores s = score(page.image, page.truth);
        // A floor for each page, so that one page that goes badly can't hide behind a good
        // average.
        EXPECT_GT(s.clarity, 83.0) << page.name;
        // Adding each score divided by the number of pages builds the mean directly. An empty list
        // would leave all three at 0 and fail the check against 92.
        clarity += s.clarity / samples.size();
        otsu += s.otsu / samples.size();
        sauvola += s.sauvola / samples.size();
    }
    EXPECT_GT(clarity, 92.0);
    EXPECT_GT(clarity, otsu + 8);
    EXPECT_GT(clarity, sauvola + 8);
}

TEST(Clarity, LeavesACleanPageClean) {
    const pages::Scene empty = pages::blankScene(600, 400);
    // The paper drifts slowly from 235 to about 211 in the far corner. The ink level of 0 is only
    // a placeholder, since the scene has no text.
    const pages::Image page = pages::render(
        empty, [](int x, int y) { return 235.0 - 0.02 * x - 0.03 * y; }, [](int, int) { return 0.0; }, 4, 19);
    const pages::Image out = pages::runOps(page, kClarity);
    int black = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            black += out.black(x, y);
    // There is no ink, so each black pixel is a false mark, and a single one fails the test.
    EXPECT_EQ(black, 0);
}

TEST(Clarity, KeepsCleanTextExact) {
    pages::Scene scene = pages::blankScene(600, 300);
    pages::addText(scene, 15, 15, 585, 285, 22, 3, 41);
    const pages::Image page = pages::render(scene, [](int, int) { return 232.0; }, [](int, int) { return 35.0; }, 3, 23);
    // Paper at 232 and ink at 35 are easy to part, so the limit is stricter than on the degraded
    // pages: it guards against strokes being thickened or thinned.
    EXPECT_GT(pages::fMeasure(pages::runOps(page, kClarity), scene), 97.0);
}

// The same seed gives the same values. Seeds in the tests below depend on the width but not on the
// kernel set, so the sets are all judged on equal input.
std::vector<float> randomFloats(std::size_t n, float low, float high, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pick(low, high);
    std::vector<float> v(n);
    for (auto& f : v)
        f = pick(rng);
    return v;
}

// Sums of whole levels over windows of up to 31 columns; squares from none (the variance
// clamps at 0) to all at 255 (the threshold clamps at 255). Thresholds are floored.
TEST(SauvolaKernels, RowThresholdsFollowTheFormulaInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int rows : {1, 15})
                for (const float k : {0.01f, 0.3f, 1.0f}) {
                    const std::vector<std::int32_t> columns = randomWords<std::int32_t>(width, 30, 1400 + width);
                    std::vector<float> s(width), q(width);
                    std::vector<std::int32_t> counts(width);
                    std::mt19937 rng(1500 + width + rows);
                    for (int x = 0; x < width; ++x) {
                        // One is added because the count is a divisor and must not be zero.
                        counts[x] = columns[x] + 1;
                        const int n = counts[x] * rows;
                        // The modulus is one above the largest possible sum, so a window entirely
                        // at 255 can occur. Sum and squares are drawn independently, which is how
                        // the squares can fall short of the squared mean.
                        s[x] = static_cast<float>(rng() % (255 * n + 1));
                        q[x] = static_cast<float>(rng() % (255 * 255 * n + 1));
                    }
                    std::vector<std::int16_t> threshold(width);
                    quillon::kSauvolaKernels[set].sauvolaRow(s.data(), q.data(), counts.data(), rows, width, k,
                                                             threshold.data());
                    for (int x = 0; x < width; ++x) {
                        // The comparison below is exact, so the reference keeps to float and
                        // multiplies by the reciprocal. Dividing instead, or working in double,
                        // could change the last bit and move a threshold across a whole level.
                        const float inverse = 1.0f / static_cast<float>(counts[x] * rows);
                        const float m = s[x] * inverse;
                        const float var = std::max(q[x] * inverse - m * m, 0.0f);
                        const float t = std::min(m * (1.0f + k * (std::sqrt(var) / 128.0f - 1.0f)), 255.0f);
                        // Adding 1 before the cast and taking it off afterwards rounds down for
                        // values just below zero too: -0.4 would become -1, where a plain cast
                        // gives 0. 127.3 gives 127.
                        ASSERT_EQ(threshold[x], static_cast<int>(t + 1.0f) - 1)
                            << quillon::kernelSetName(set) << ", " << width << " wide, at " << x;
                    }
                }
}

// The edge cells keep what they held: their cut neighbourhoods are summed elsewhere.
TEST(ClarityKernels, InnerMeansAreTheNineCellMeansInEverySet) {
    // Lies outside the 0 .. 255 range of the inputs, so no mean can be mistaken for it.
    constexpr float kHeld = -1.0f;
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<float> above = randomFloats(width, 0, 255, 1600 + width),
                                     row = randomFloats(width, 0, 255, 1700 + width),
                                     below = randomFloats(width, 0, 255, 1800 + width);
            std::vector<float> out(width, kHeld);
            quillon::kClarityKernels[set].innerMeans(above.data(), row.data(), below.data(), width, out.data());
            for (int x = 0; x < width; ++x) {
                // In a row of one or two cells every cell is an edge, and the kernel must write
                // nothing.
                if (x == 0 || x == width - 1) {
                    ASSERT_EQ(out[x], kHeld) << quillon::kernelSetName(set) << ", " << width;
                    continue;
                }
                // Float sums depend on the order of additions, and equality is exact: row by row
                // from above to below, left to right within each.
                float sum = 0;
                for (const auto* r : {&above, &row, &below})
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += (*r)[x + dx];
                ASSERT_EQ(out[x], sum / 9.0f) << quillon::kernelSetName(set) << ", " << width << " wide, at " << x;
            }
        }
}

// Gains are 255 over a paper level of 1 .. 255.
TEST(ClarityKernels, FlatteningScalesByTheInterpolatedGainAndCutsAt255InEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const float wy : {0.0f, 0.3f, 0.99f}) {
                const std::vector<std::uint8_t> in = randomBytes(width, 1900 + width);
                const std::vector<float> up = randomFloats(width, 1, 255, 2000 + width),
                                         down = randomFloats(width, 1, 3, 2100 + width);
                std::vector<std::uint8_t> out(width);
                quillon::kClarityKernels[set].flattenRow(in.data(), up.data(), down.data(), wy, width, out.data());
                for (int x = 0; x < width; ++x) {
                    // The gain runs from up at wy = 0 towards down. Level 51 with gains 3 and 2 at
                    // 0.3 gives 51 * 2.7 = 137.7, stored as 137. The cut comes before the cast, as
                    // a product such as 100 * 200 doesn't fit a byte.
                    const float v = std::min(static_cast<float>(in[x]) * (up[x] + (down[x] - up[x]) * wy), 255.0f);
                    ASSERT_EQ(out[x], static_cast<int>(v)) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                }
            }
}

TEST(ClarityKernels, InterpolationWeighsTheTwoCellsInEverySet) {
    constexpr int kCells = 40;
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<float> cells = randomFloats(kCells, 1, 255, 2200 + width),
                                     weight = randomFloats(width, 0, 1, 2300 + width);
            const std::vector<int> left = randomWords<int>(width, kCells - 1, 2400 + width);
            std::vector<int> right(width);
            // The last cell has no right neighbour and is paired with itself, which keeps the read
            // inside the 40 cells.
            for (int x = 0; x < width; ++x)
                right[x] = std::min(left[x] + 1, kCells - 1);
            std::vector<float> out(width);
            quillon::kClarityKernels[set].interpolateRow(cells.data(), left.data(), right.data(), weight.data(), width,
                                                         out.data());
            // Cells of 100 and 200 with weight 0.25 give 100 * 0.75 + 200 * 0.25 = 125. Equality
            // is exact, so the kernel must use this two-product form; left + (right - left) *
            // weight can round differently.
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(out[x], cells[left[x]] * (1 - weight[x]) + cells[right[x]] * weight[x])
                    << quillon::kernelSetName(set) << ", " << width << " wide, at " << x;
        }
}

TEST(ClarityKernels, RangesAreTheExtremesOfThreeByThreeInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            std::vector<std::vector<std::uint8_t>> rows, high(3, std::vector<std::uint8_t>(width)),
                low(3, std::vector<std::uint8_t>(width));
            // First pass: each row is reduced to the highest and lowest of three neighbouring
            // columns. The second pass needs these for all three rows before it can run.
            for (unsigned r = 0; r < 3; ++r) {
                rows.push_back(randomBytes(width, 2500 + 3 * width + r));
                quillon::kClarityKernels[set].horizontalRange(rows[r].data(), width, high[r].data(), low[r].data());
            }
            std::vector<std::uint8_t> range(width);
            quillon::kClarityKernels[set].verticalRange(high[0].data(), high[1].data(), high[2].data(), low[0].data(),
                                                        low[1].data(), low[2].data(), width, range.data());
            for (int x = 0; x < width; ++x) {
                int most = 0, least = 255;
                for (int r = 0; r < 3; ++r) {
                    int rowMost = 0, rowLeast = 255;
                    // At the row ends the neighbourhood is cut, not padded: x = 0 looks at columns
                    // 0 and 1 only.
                    for (int xx = std::max(0, x - 1); xx <= std::min(width - 1, x + 1); ++xx) {
                        rowMost = std::max<int>(rowMost, rows[r][xx]);
                        rowLeast = std::min<int>(rowLeast, rows[r][xx]);
                    }
                    // Checking the first pass separately shows which of the two kernels is wrong
                    // when the final range is off.
                    ASSERT_EQ(high[r][x], rowMost) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                    ASSERT_EQ(low[r][x], rowLeast) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                    most = std::max(most, rowMost);
                    least = std::min(least, rowLeast);
                }
                // The difference of two bytes, highest first, is never negative and fits a byte:
                // 200 and 40 give 160.
                ASSERT_EQ(range[x], most - least) << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

TEST(ClarityKernels, EdgesAreMarkedWhereTheContrastPassesTheLevelInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int edge : {0, 24, 128, 254, 255, 300}) {
                // The levels tried include the awkward ones. A byte never exceeds 255 or 300, so
                // both must mark nothing; narrowed to a byte, 300 would turn into 44 and mark
                // many. 128 and 254 turn negative if bytes are compared as signed.
                const std::vector<std::uint8_t> flat = randomBytes(width, 2600 + width),
                                                contrast = randomBytes(width, 2700 + width + edge);
                // Filled with 9 so that a cell the kernel skips shows up: it must write zeros as
                // well as marks.
                std::vector<std::uint8_t> marks(width, 9), levels(width, 9);
                const int found = quillon::kClarityKernels[set].markEdges(flat.data(), contrast.data(), edge, width,
                                                                          marks.data(), levels.data());
                int expected = 0;
                for (int x = 0; x < width; ++x) {
                    // Strictly greater: contrast equal to the level is no edge, and at level 0 any
                    // contrast other than 0 is one.
                    const bool isEdge = contrast[x] > edge;
                    expected += isEdge;
                    ASSERT_EQ(marks[x], isEdge ? 1 : 0) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                    ASSERT_EQ(levels[x], isEdge ? flat[x] : 0) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                }
                EXPECT_EQ(found, expected) << quillon::kernelSetName(set) << ", " << width << " wide, edge " << edge;
            }
}

// Windows of 3 .. 63 columns: counts above kMarkShift, level sums below, squares apart.
TEST(ClarityKernels, ThresholdsAreTheEdgeMeanPlusAQuarterDeviationInEverySet) {
    // The packing is tight at this size. 3969 marks need 12 bits, and their level sum of up to
    // 3969 * 255 = 1012095 needs 20, which together fill a 32-bit word.
    constexpr int kLargestWindow = 63 * 63;
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const std::int32_t minEdges : {6, 126}) {
                const std::vector<std::int32_t> n = randomWords<std::int32_t>(width, kLargestWindow, 2800 + width);
                std::vector<std::int32_t> packed(width), q(width);
                std::mt19937 rng(2900 + width);
                for (int x = 0; x < width; ++x) {
                    // A count of 0 is treated as 1 so that the modulus still leaves a range to
                    // draw from.
                    const std::uint32_t sum = rng() % (255u * std::max(n[x], 1) + 1);
                    // Packed in unsigned arithmetic because a large count can reach the sign bit.
                    // The unpacking below masks in unsigned for the same reason.
                    packed[x] = static_cast<std::int32_t>(static_cast<std::uint32_t>(n[x]) << quillon::kMarkShift | sum);
                    q[x] = static_cast<std::int32_t>(rng() % (255u * 255u * std::max(n[x], 1) + 1));
                }
                std::vector<std::int16_t> threshold(width);
                quillon::kClarityKernels[set].thresholdRow(packed.data(), q.data(), width, minEdges, threshold.data());
                for (int x = 0; x < width; ++x) {
                    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed[x]) & quillon::kLevelMask);
                    // Avoids dividing by zero for an empty window, whose result is discarded
                    // anyway because 0 is below minEdges.
                    const float inverse = 1.0f / static_cast<float>(std::max(n[x], 1));
                    const float mean = static_cast<float>(sum) * inverse;
                    const float var = std::max(0.0f, static_cast<float>(q[x]) * inverse - mean * mean);
                    const float t = std::min(255.0f, mean + std::sqrt(var) * 0.25f);
                    // With 8 edges, a sum of 1200 and squares of 183200, the mean is 150 and the
                    // deviation 20, so the threshold is 155. With minEdges at 126 the same cell
                    // gives -1, which no real threshold can equal because those lie in 0 .. 255.
                    ASSERT_EQ(threshold[x], n[x] >= minEdges ? static_cast<int>(t) : -1)
                        << quillon::kernelSetName(set) << ", " << width << " wide, at " << x;
                }
            }
}

}  // namespace
