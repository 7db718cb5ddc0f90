// Binarization: Otsu exactly as Otsu's method, Sauvola as its formula, and advanced clarity
// against both on generated degraded pages whose ink is known. Sauvola's row kernel, in
// every kernel set the processor runs, against its plain arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/vector_kernels.h"
#include "tests/fixtures/degraded_pages.h"
#include "tests/fixtures/engine_pages.h"
#include "tests/quillon/kernel_sets.h"

namespace {

using kernel_sets::kTailWidths;
using kernel_sets::randomWords;
using quillon::KernelSet;

const std::string kBw = "output=bw blank.detect=0 intelligent_contrast_enabled=0 intelligent_brightness_enabled=0 ";
const std::string kClarity = kBw + "CBinarize.Do_Adv_Clarity.Bool=1";
const std::string kOtsu = kBw + "CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=otsu";
const std::string kSauvola = kBw + "CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=sauvola";
const std::string kAdaptive = kBw + "CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=adaptive";

// The two methods that flatten the paper's light first, for the tests both must pass.
const struct {
    const char* name;
    const std::string& line;
} kFlattening[] = {{"clarity", kClarity}, {"adaptive", kAdaptive}};

// Otsu's threshold by the book, in exact integer arithmetic: maximise
// (mean_T * w0 - sum0)^2 / (w0 * (N - w0)) over t; the first maximum wins.
int referenceOtsu(const pages::Image& grey) {
    std::int64_t count[256] = {};
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            ++count[grey.grey(x, y)];
    __int128 n = 0, total = 0;
    for (int i = 0; i < 256; ++i) {
        n += count[i];
        total += static_cast<__int128>(i) * count[i];
    }
    __int128 w0 = 0, sum0 = 0, bestNum = -1, bestDen = 1;
    int best = 0;
    for (int t = 0; t < 255; ++t) {
        w0 += count[t];
        sum0 += static_cast<__int128>(t) * count[t];
        if (w0 == 0 || w0 == n)
            continue;
        const __int128 d = total * w0 - sum0 * n;
        const __int128 num = d * d, den = w0 * (n - w0);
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
        pages::Image page(97 + trial, 61, 8);
        // Two or three overlapping populations, a different mixture each time.
        std::normal_distribution<double> dark(40 + 10 * trial, 12), light(170 + 5 * trial % 60, 20), mid(120, 30);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const unsigned pick = rng() % 10;
                const double v = pick < 3 ? dark(rng) : pick < 8 || trial % 2 ? light(rng) : mid(rng);
                page.row(y)[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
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
    const pages::Image w = pages::runOps(white, kOtsu), b = pages::runOps(black, kOtsu);
    EXPECT_FALSE(w.black(3, 3));
    EXPECT_TRUE(b.black(3, 3));
}

// Sides: small, typical, and one wider than the page whose sums of squares need 64 bits.
class SauvolaSide : public ::testing::TestWithParam<int> {};

TEST_P(SauvolaSide, FollowsItsFormula) {
    pages::Scene scene = pages::blankScene(90, 70);
    pages::addText(scene, 5, 5, 85, 65, 14, 2, 4);
    const pages::Image page = pages::render(
        scene, [](int x, int) { return 230.0 - x; }, [](int, int) { return 60.0; }, 6, 3);
    const int side = GetParam(), r = side / 2;
    const double k = 0.3;
    const pages::Image out = pages::runOps(page, kSauvola + " binarize.window=" + std::to_string(side));
    int undecided = 0, black = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            double s = 0, q = 0, n = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(page.height - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(page.width - 1, x + r); ++xx) {
                    const double v = page.grey(xx, yy);
                    s += v;
                    q += v * v;
                    ++n;
                }
            const double m = s / n, sd = std::sqrt(std::max(0.0, q / n - m * m));
            const double t = m * (1 + k * (sd / 128 - 1));
            if (std::abs(page.grey(x, y) - t) < 0.01) {
                ++undecided;  // float rounding may go either way this close
                continue;
            }
            ASSERT_EQ(out.black(x, y), page.grey(x, y) <= t) << x << "," << y;
            black += out.black(x, y);
        }
    EXPECT_LT(undecided, 5);
    EXPECT_GT(black, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, SauvolaSide, ::testing::Values(3, 15, 201));

struct Scores {
    double clarity, otsu, sauvola;
};

Scores score(const pages::Image& page, const pages::Scene& truth) {
    return {pages::fMeasure(pages::runOps(page, kClarity), truth), pages::fMeasure(pages::runOps(page, kOtsu), truth),
            pages::fMeasure(pages::runOps(page, kSauvola), truth)};
}

pages::Scene textScene() {
    pages::Scene scene = pages::blankScene(720, 400);
    pages::addText(scene, 20, 20, 700, 380, 28, 4, 21);
    return scene;
}

// Paper whose light falls by a hundred levels from left to right, ink 95 levels below it.
pages::Image onLightFallingAcross(const pages::Scene& scene) {
    const double w = scene.width;
    return pages::render(
        scene, [&](int x, int) { return 250.0 - 100.0 * x / w; },
        [&](int x, int) { return 250.0 - 100.0 * x / w - 95.0; }, 4, 8);
}

TEST(Clarity, KeepsTextWhereTheBackgroundFallsByAHundredLevels) {
    const pages::Scene scene = textScene();
    const pages::Image page = onLightFallingAcross(scene);
    const Scores s = score(page, scene);
    EXPECT_GT(s.clarity, 93.0);
    EXPECT_LT(s.otsu, 80.0) << "plain Otsu loses one side of the page";
    EXPECT_GT(s.clarity, s.otsu + 15);
}

TEST(Clarity, KeepsFaintTextOnAStainedColouredPage) {
    pages::Scene scene = pages::blankScene(720, 480);
    pages::addText(scene, 20, 20, 700, 460, 26, 3, 33);
    const auto paper = [](int x, int y) {
        const double a = std::hypot(x - 200.0, y - 180.0) / 110.0;
        const double b = std::hypot(x - 560.0, y - 330.0) / 150.0;
        return 218.0 - 75.0 * std::exp(-a * a) - 60.0 * std::exp(-b * b);
    };
    const auto ink = [&](int x, int y) { return paper(x, y) - 55.0; };
    const pages::Image grey = pages::render(scene, paper, ink, 5, 13);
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
        EXPECT_GT(s.clarity, 83.0) << page.name;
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
    const pages::Image page = pages::render(
        empty, [](int x, int y) { return 235.0 - 0.02 * x - 0.03 * y; }, [](int, int) { return 0.0; }, 4, 19);
    const pages::Image out = pages::runOps(page, kClarity);
    int black = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            black += out.black(x, y);
    EXPECT_EQ(black, 0);
}

TEST(Clarity, KeepsCleanTextExact) {
    pages::Scene scene = pages::blankScene(600, 300);
    pages::addText(scene, 15, 15, 585, 285, 22, 3, 41);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 232.0; }, [](int, int) { return 35.0; }, 3, 23);
    EXPECT_GT(pages::fMeasure(pages::runOps(page, kClarity), scene), 97.0);
}

// Share of the truth's ink found and share of the black that is ink, within the columns
// [left, right).
struct RecallPrecision {
    double recall = 0, precision = 0;
};

RecallPrecision scoreColumns(const pages::Image& bw, const pages::Scene& truth, int left, int right) {
    int ink = 0, black = 0, both = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = left; x < right; ++x) {
            ink += truth.at(x, y);
            black += bw.black(x, y);
            both += truth.at(x, y) && bw.black(x, y);
        }
    return {ink > 0 ? static_cast<double>(both) / ink : 1.0, black > 0 ? static_cast<double>(both) / black : 1.0};
}

TEST(Clarity, KeepsSmallPrintUnderSoftOpticsAsThinAsItIs) {
    // Strokes one and two pixels wide, of black ink whose cores the optics leave far lighter
    // than the ink: halfway to the ink they reach, they came out a third bolder than they
    // are (precision 0.74, F-measure 83.5).
    pages::Scene scene = pages::blankScene(720, 400);
    pages::addText(scene, 20, 20, 700, 200, 14, 1, 71);
    pages::addText(scene, 20, 200, 700, 380, 16, 2, 72);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 235.0; }, [](int, int) { return 24.0; }, 2.5, 73, 0.9);
    const RecallPrecision s = scoreColumns(pages::runOps(page, kClarity), scene, 0, scene.width);
    EXPECT_GT(s.recall, 0.88);
    EXPECT_GT(s.precision, 0.82);
}

TEST(Clarity, KeepsTheStrokesOfAFineScanAsWideAsTheyAre) {
    // Text scanned at 600 dpi through the optics of the 300 dpi pages, twice as wide in
    // pixels. Judged with the steps and the pale cores of 300 dpi, the pixel beside every
    // stroke grew as a faded edge (precision 0.966, F-measure 97.5).
    pages::Scene scene = pages::blankScene(1440, 800);
    pages::addText(scene, 40, 40, 1400, 760, 64, 8, 74);
    pages::Image page = pages::render(
        scene, [](int, int) { return 232.0; }, [](int, int) { return 24.0; }, 2.5, 75, 1.8);
    page.dpi = 600;
    const pages::Image out = pages::runOps(page, kClarity);
    const RecallPrecision s = scoreColumns(out, scene, 0, scene.width);
    EXPECT_GT(s.precision, 0.975);
    EXPECT_GT(s.recall, 0.98);
    EXPECT_GT(pages::fMeasure(out, scene), 98.0);
}

TEST(Clarity, DrawsFadedStrokesAsWideAsDarkOnes) {
    // The same writing in dark ink on the left and in ink faded to three quarters of its
    // depth on the right, under soft optics. Marked halfway to the page's dark ink, the faded
    // strokes came out thinner (recall 0.88 against 0.99).
    pages::Scene scene = pages::blankScene(800, 360);
    pages::addText(scene, 20, 20, 390, 340, 36, 5, 81);
    pages::addText(scene, 410, 20, 780, 340, 36, 5, 81);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 228.0; }, [](int x, int) { return x < 400 ? 30.0 : 80.0; }, 3, 82, 1.4);
    const pages::Image out = pages::runOps(page, kClarity);
    const RecallPrecision dark = scoreColumns(out, scene, 0, 400), faded = scoreColumns(out, scene, 400, 800);
    EXPECT_GT(faded.recall, dark.recall - 0.04);
    EXPECT_GT(faded.precision, 0.95);
}

TEST(Clarity, KeepsAParagraphInFadedInkBesideDarkPrint) {
    // Dark print on the left half of the page, and on the right a paragraph in ink faded to
    // about 60 % of its depth. The page's ink is measured on the dark print, and the faded
    // strokes never reach most of the way to it: they had no seed, and all but a tenth of
    // them were lost.
    pages::Scene scene = pages::blankScene(1440, 960);
    pages::addText(scene, 20, 20, 1420, 940, 36, 4, 56);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 214.0; }, [](int x, int) { return x < 720 ? 45.0 : 110.0; }, 2.5, 58, 0.9);
    const RecallPrecision faded = scoreColumns(pages::runOps(page, kClarity), scene, 720, 1440);
    EXPECT_GT(faded.recall, 0.95);
    EXPECT_GT(faded.precision, 0.95);
}

TEST(Clarity, FillsPaleWideStrokes) {
    // Broad pen strokes whose ink comes and goes: dark in bands across the page, and between
    // them about half as deep. The restored edges of a pale stretch are darker than its
    // inside, whose neighbourhood reaches no paper within two pixels: it came out as little
    // more than its outline (recall 0.65).
    constexpr int band = 24;
    const auto pale = [](int y) { return y % band >= band / 4; };
    pages::Scene scene = pages::blankScene(720, 400);
    pages::addText(scene, 20, 20, 700, 380, 40, 6, 84);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 228.0; }, [&](int, int y) { return pale(y) ? 130.0 : 30.0; }, 3, 85, 1.2);
    const pages::Image out = pages::runOps(page, kClarity);
    int ink = 0, found = 0;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
            if (pale(y) && scene.at(x, y)) {
                ++ink;
                found += out.black(x, y);
            }
    EXPECT_GT(found, 0.75 * ink);
    EXPECT_GT(pages::fMeasure(out, scene), 90.0);
}

TEST(Clarity, KeepsTheGrainOfANoisySensorOffTheText) {
    // Sensor noise of 16 levels on grey paper: single pixels of grain are as dark as the
    // edges of the strokes they touch (F-measure 92.7 when the levels were taken as they
    // are).
    pages::Scene scene = pages::blankScene(720, 400);
    pages::addText(scene, 20, 20, 700, 380, 26, 3, 91);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 200.0; }, [](int, int) { return 64.0; }, 16, 92, 0.9);
    EXPECT_GT(pages::fMeasure(pages::runOps(page, kClarity), scene), 94.0);
}

TEST(Clarity, KeepsTheOnePixelStrokesOfACoarseNoisyScan) {
    // The same grain on a sheet scanned at 150 dpi, whose strokes are a pixel wide: the 3 x 3
    // mean that smooths the grain spread them into the paper (F-measure 71.5).
    pages::Scene scene = pages::blankScene(720, 400);
    pages::addText(scene, 10, 10, 710, 390, 14, 1, 91);
    pages::Image page = pages::render(
        scene, [](int, int) { return 200.0; }, [](int, int) { return 64.0; }, 16, 92, 0.45);
    page.dpi = 150;
    EXPECT_GT(pages::fMeasure(pages::runOps(page, kClarity), scene), 97.0);
}

TEST(Clarity, TakesAScreensResolutionForNoneStated) {
    // Files written by most programs state 72 or 96 dpi whatever the scan was: judged as a
    // coarse scan, the grain of a 300-dpi page was no longer smoothed.
    pages::Scene scene = pages::blankScene(720, 400);
    pages::addText(scene, 20, 20, 700, 380, 26, 3, 91);
    pages::Image page = pages::render(
        scene, [](int, int) { return 200.0; }, [](int, int) { return 64.0; }, 16, 92, 0.9);
    page.dpi = 0;
    const pages::Image unstated = pages::runOps(page, kClarity);
    for (const int dpi : {72, 96}) {
        SCOPED_TRACE(dpi);
        page.dpi = dpi;
        const pages::Image out = pages::runOps(page, kClarity);
        EXPECT_TRUE(out.data == unstated.data);
        EXPECT_GT(pages::fMeasure(out, scene), 94.0);
    }
}

// Black pixels more than `reach` pixels from any of the truth's ink.
int straysAwayFromInk(const pages::Image& bw, const pages::Scene& truth, int reach) {
    int strays = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x) {
            if (!bw.black(x, y))
                continue;
            bool nearInk = false;
            for (int yy = std::max(0, y - reach); yy <= std::min(truth.height - 1, y + reach) && !nearInk; ++yy)
                for (int xx = std::max(0, x - reach); xx <= std::min(truth.width - 1, x + reach) && !nearInk; ++xx)
                    nearInk = truth.at(xx, yy);
            strays += !nearInk;
        }
    return strays;
}

// The front's ink on paper that the back page, mirrored and softened over `softness`
// pixels, darkens by up to `depth` levels.
pages::Image showingThrough(const pages::Scene& front, const pages::Scene& back, double paper, double depth,
                            double softness, const pages::Field& ink, double noise, unsigned seed, double blur) {
    const std::vector<float> through = pages::softMask(pages::mirrored(back), softness);
    const int width = front.width;
    return pages::render(
        front, [&](int x, int y) { return paper - depth * through[static_cast<std::size_t>(y) * width + x]; }, ink,
        noise, seed, blur);
}

TEST(Clarity, KeepsTheBackPageOffTheTextItTouches) {
    // Bold text on the back shows through, soft and mirrored, as dark as the front's
    // hairlines are faint, and crossing the front's strokes. Where its strokes touched a
    // letter, their soft stretches leaned on the letter's ink and were kept with it (887
    // pixels more than two away from the front's ink).
    pages::Scene front = pages::blankScene(720, 480), back = pages::blankScene(720, 480);
    pages::addText(front, 20, 20, 700, 460, 30, 4, 51);
    pages::addText(back, 20, 20, 700, 460, 34, 9, 52);
    const pages::Image page = showingThrough(
        front, back, 222, 100, 2.5, [](int, int) { return 45.0; }, 3, 53, 0.8);
    const pages::Image out = pages::runOps(page, kClarity);
    EXPECT_LT(straysAwayFromInk(out, front, 2), pages::inkPixels(back) / 200);
    EXPECT_GT(pages::fMeasure(out, front), 90.0);
}

TEST(Clarity, KeepsTheBackPageOfACoarseScanOffTheText) {
    // The back page showing through between the lines of a sheet scanned at 150 dpi, whose
    // front ink comes and goes. Blurred over half as many pixels as at 300 dpi, the back
    // page rose almost back to the paper within the 5 x 5 neighbourhood, passed for faint
    // strokes and was kept with the letters it touches (6169 stray pixels, F-measure 92.7).
    pages::Scene front = pages::blankScene(720, 480), back = pages::blankScene(720, 480);
    pages::addText(front, 10, 10, 710, 470, 18, 2, 56);
    pages::addText(back, 10, 19, 710, 470, 18, 2, 57);
    pages::Image page = showingThrough(
        front, back, 214, 90, 1.0, [](int x, int) { return 46.0 + 67.0 * (0.5 + 0.5 * std::sin(x / 40.0)); }, 2.5, 58,
        0.45);
    page.dpi = 150;
    const pages::Image out = pages::runOps(page, kClarity);
    EXPECT_LT(straysAwayFromInk(out, front, 1), pages::inkPixels(back) / 40);
    EXPECT_GT(pages::fMeasure(out, front), 95.0);
}

TEST(Clarity, KeepsAStainsMottlingOffTheTextItCrosses) {
    // A coffee stain 60 levels darker than the paper, and inside it the sharp, thin line
    // where the drop dried in two goes, darker again and crossing the lines of text (kept
    // as faint strokes joined to the letters, it drew 820 stray pixels).
    pages::Scene front = pages::blankScene(720, 480);
    pages::addText(front, 20, 20, 700, 460, 30, 4, 61);
    const auto stain = [](int x, int y) {
        const double r = std::hypot(x - 360.0, y - 240.0);
        return (r < 200.0 ? 60.0 : 0.0) + (std::abs(r - 120.0) < 1.5 ? 45.0 : 0.0);
    };
    const pages::Image page = pages::render(
        front, [&](int x, int y) { return 222.0 - stain(x, y); }, [](int, int) { return 45.0; }, 3, 62, 0.8);
    const pages::Image out = pages::runOps(page, kClarity);
    EXPECT_LT(straysAwayFromInk(out, front, 2), 50);
    EXPECT_GT(pages::fMeasure(out, front), 90.0);
}

// Share of the truth's ink that is black in `bw`, and black pixels where the truth has none.
struct InkKept {
    double kept = 0;
    int strays = 0;
};

InkKept inkKept(const pages::Image& bw, const pages::Scene& truth) {
    int ink = 0, found = 0, strays = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x) {
            ink += truth.at(x, y);
            found += truth.at(x, y) && bw.black(x, y);
            strays += !truth.at(x, y) && bw.black(x, y);
        }
    return {ink > 0 ? static_cast<double>(found) / ink : 1.0, strays};
}

void fillRect(pages::Scene& scene, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            scene.ink[static_cast<std::size_t>(y) * scene.width + x] = 1;
}

TEST(Flattening, KeepsTwoCentimetreLettersAndSolidBarsWholeOnUnevenLight) {
    // At 300 dpi: a letter L 2 cm tall with 5 mm strokes, an O of the same size, a bar 1 cm x
    // 6 cm and ordinary text, on paper whose light falls by 90 levels across the page.
    constexpr int kCm = 118;
    pages::Scene scene = pages::blankScene(1200, 700);
    fillRect(scene, 60, 60, 60 + kCm / 2, 60 + 2 * kCm);
    fillRect(scene, 60, 60 + 2 * kCm - kCm / 2, 60 + 3 * kCm / 2, 60 + 2 * kCm);
    pages::addDot(scene, 400, 60 + kCm, kCm);
    pages::Scene hole = pages::blankScene(1200, 700);
    pages::addDot(hole, 400, 60 + kCm, kCm / 2);
    for (std::size_t i = 0; i < scene.ink.size(); ++i)
        scene.ink[i] &= !hole.ink[i];
    fillRect(scene, 620, 100, 620 + 6 * kCm, 100 + kCm);
    pages::addText(scene, 40, 400, 1160, 680, 30, 4, 7);
    const double w = scene.width;
    const pages::Image page = pages::render(
        scene, [&](int x, int y) { return 235.0 - 90.0 * (x + 0.3 * y) / w; },
        [&](int x, int y) { return 0.2 * (235.0 - 90.0 * (x + 0.3 * y) / w); }, 4, 31, 0.8);
    for (const auto& method : kFlattening) {
        const InkKept k = inkKept(pages::runOps(page, method.line), scene);
        EXPECT_GE(k.kept, 0.99) << method.name;
        EXPECT_LT(k.strays, pages::inkPixels(scene) / 50) << method.name;
    }
}

// Bars `bar` pixels wide in grey (`heading`, 100 on paper 205) over text in dark ink with
// strokes `stroke` wide, whose width sets how closely the paper's light is followed.
struct GreyHeading {
    pages::Scene heading, scene;
};

GreyHeading greyHeadingOverText(int stroke, int bar) {
    GreyHeading page{pages::blankScene(1000, 700), {}};
    for (int left = 60; left < 900; left += 150)
        fillRect(page.heading, left, 40, left + bar, 240);
    page.scene = page.heading;
    pages::addText(page.scene, 40, 300, 960, 680, 7 * stroke, stroke, 81);
    return page;
}

pages::Image renderGreyHeading(const GreyHeading& page, double noise) {
    return pages::render(
        page.scene, [](int, int) { return 205.0; }, [](int, int y) { return y < 260 ? 100.0 : 30.0; }, noise, 82, 0.8);
}

TEST(Flattening, KeepsAGreyHeadingWhole) {
    // Bars ten strokes of the text wide and lighter than ink were taken for shading and
    // divided out: none of their ink was kept. Beside bold text under sensor noise of 12
    // levels, lone pixels of noise passed for the thinnest strokes and halved the width the
    // paper's light is followed at, so that the bars were divided out as well (2 to 6 % of
    // their ink kept); the noise still speckles their inside.
    const struct {
        int stroke, bar;
        double noise, kept, fMeasure;
    } cases[] = {{3, 30, 3, 0.9, 95.0}, {8, 60, 12, 0.8, 90.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("text strokes " + std::to_string(c.stroke));
        const GreyHeading page = greyHeadingOverText(c.stroke, c.bar);
        const pages::Image scanned = renderGreyHeading(page, c.noise);
        for (const auto& method : kFlattening) {
            const pages::Image out = pages::runOps(scanned, method.line);
            EXPECT_GE(inkKept(out, page.heading).kept, c.kept) << method.name;
            EXPECT_GT(pages::fMeasure(out, page.scene), c.fMeasure) << method.name;
        }
    }
}

TEST(Clarity, FillsAWideGreyStrokeAsWellAsItsEdges) {
    // Too far from its edges for a candidate and lighter than the seeds, the inside of a grey
    // bar was paper, and its outline had few seeds: a fifth of the heading's ink was kept.
    // Beside bold text the paper's light is followed no closer than the bars are wide.
    const GreyHeading page = greyHeadingOverText(8, 30);
    const pages::Image out = pages::runOps(renderGreyHeading(page, 3), kClarity);
    EXPECT_GE(inkKept(out, page.heading).kept, 0.98);
    EXPECT_GT(pages::fMeasure(out, page.scene), 97.0);
}

TEST(Flattening, KeepsAGreyBoxBehindWhiteLettersBlack) {
    // A box in grey (on paper 225) behind white letters, over text in dark ink, as on a
    // report's banner. The box was divided out as shading: the light of the letters' own
    // cells drew their outlines on white paper. And the inside of the box passed for the
    // page's ink, so the text below came out a pixel too bold (F 96 on its own). A box just
    // past halfway to the ink, with a short line set close to its corner, is a band across the
    // page: its lettering fills a small share of it and meets the paper around it through
    // the closing (F 37 and 38). Scanned at 600 dpi, clarity kept only the band's outline
    // (F 35): its flat inside, opened to the paper by the letters, is no hole of the ink.
    const struct {
        double box;
        int left, top, right, bottom, size, stroke, scale;
    } cases[] = {
        {100, 100, 100, 1100, 260, 60, 8, 1}, {118, 72, 70, 420, 130, 40, 6, 1}, {118, 72, 70, 420, 130, 40, 6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("box " + std::to_string(c.box) + " at " + std::to_string(300 * c.scale) + " dpi");
        const int k = c.scale, boxBottom = 300 * k, textTop = 360 * k;
        pages::Scene letters = pages::blankScene(1200 * k, 700 * k);
        pages::addText(letters, c.left * k, c.top * k, c.right * k, c.bottom * k, c.size * k, c.stroke * k, 23);
        pages::Scene scene = pages::blankScene(1200 * k, 700 * k);
        fillRect(scene, 60 * k, 60 * k, 1140 * k, boxBottom);
        for (std::size_t i = 0; i < scene.ink.size(); ++i)
            scene.ink[i] &= !letters.ink[i];
        pages::addText(scene, 40 * k, textTop, 1160 * k, 680 * k, 30 * k, 4 * k, 7);
        pages::Image page = pages::render(
            scene, [](int, int) { return 225.0; }, [&](int, int y) { return y < textTop ? c.box : 30.0; }, 4, 29,
            0.8 * k);
        page.dpi = 300 * k;
        for (const auto& method : kFlattening) {
            const pages::Image out = pages::runOps(page, method.line);
            EXPECT_GT(pages::fMeasure(out, scene), 97.0) << method.name;
            int lettersBlack = 0, textFound = 0, textBlack = 0, textInk = 0;
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    lettersBlack += letters.at(x, y) && out.black(x, y);
                    if (y < textTop)
                        continue;
                    textFound += scene.at(x, y) && out.black(x, y);
                    textBlack += out.black(x, y);
                    textInk += scene.at(x, y);
                }
            EXPECT_LT(lettersBlack, pages::inkPixels(letters) / 10) << method.name;
            EXPECT_GT(200.0 * textFound / (textBlack + textInk), 98.0) << method.name;
        }
    }
}

TEST(Flattening, LeavesAStainWithoutInkWhite) {
    // A stain 60 levels darker than the paper around it, its edge softened over a few pixels
    // as a drop dries, beside a paragraph of ordinary text.
    pages::Scene scene = pages::blankScene(900, 600);
    pages::addText(scene, 30, 30, 870, 200, 26, 3, 17);
    const auto stain = [](int x, int y) {
        const double r = std::hypot(x - 450.0, y - 400.0);
        return 60.0 / (1.0 + std::exp((r - 150.0) / 4.0));
    };
    const pages::Image page = pages::render(
        scene, [&](int x, int y) { return 225.0 - stain(x, y); }, [&](int x, int y) { return 40.0 - stain(x, y) / 4; },
        4, 43, 0.8);
    for (const auto& method : kFlattening) {
        const pages::Image out = pages::runOps(page, method.line);
        int black = 0;
        for (int y = 230; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                black += out.black(x, y);
        EXPECT_EQ(black, 0) << method.name;
        EXPECT_GT(pages::fMeasure(out, scene), 95.0) << method.name;
    }
}

TEST(Flattening, LeavesADarkStainWhiteWhereOneSpotOfItsRimIsAsDarkAsInk) {
    // A dried drop a hundred levels darker than the paper, mottled, with a sharp edge, and on
    // its rim one spot a few strokes wide as dark as the ink: dark as ink and entered by a
    // sharp step there, but lighter than ink over almost all its body, so no block to keep.
    pages::Scene scene = pages::blankScene(900, 600);
    pages::addText(scene, 30, 30, 870, 200, 26, 3, 17);
    const auto inStain = [](int x, int y) { return std::hypot(x - 450.0, y - 400.0) < 150.0; };
    const auto stain = [&](int x, int y) {
        if (!inStain(x, y))
            return 0.0;
        const bool spot = std::abs(x - 450) < 16 && y >= 252 && y < 284;
        return spot ? 160.0 : 100.0 + 10.0 * std::sin(x / 9.0) * std::cos(y / 7.0);
    };
    const pages::Image page = pages::render(
        scene, [&](int x, int y) { return 225.0 - stain(x, y); }, [](int, int) { return 45.0; }, 3, 43, 0.8);
    for (const auto& method : kFlattening) {
        const pages::Image out = pages::runOps(page, method.line);
        int area = 0, black = 0;
        for (int y = 230; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                area += inStain(x, y);
                black += inStain(x, y) && out.black(x, y);
            }
        EXPECT_LT(black, area / 100) << method.name;
        EXPECT_GT(pages::fMeasure(out, scene), 90.0) << method.name;
    }
}

TEST(Flattening, MeasuresTheInkOnTheSheetNotOnTheDarkFrameAroundIt) {
    // Faded handwriting on a sheet that the scanner's lid frames in black: the frame's level
    // was taken for the ink's, so the halfway level fell below the faded strokes and the
    // page came out blank with either method.
    constexpr int frame = 48;
    pages::Scene scene = pages::blankScene(900, 600);
    pages::addText(scene, frame + 20, frame + 20, 900 - frame - 20, 600 - frame - 20, 26, 3, 71);
    const auto onSheet = [&](int x, int y) {
        return x >= frame && y >= frame && x < scene.width - frame && y < scene.height - frame;
    };
    const pages::Image page = pages::render(
        scene, [&](int x, int y) { return onSheet(x, y) ? 212.0 : 28.0; }, [](int, int) { return 150.0; }, 3, 72, 0.8);
    for (const auto& method : kFlattening) {
        pages::Image out = pages::runOps(page, method.line);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                if (!onSheet(x, y))
                    out.row(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        EXPECT_GT(pages::fMeasure(out, scene), 95.0) << method.name;
    }
}

TEST(Flattening, KeepsFaintStrokesFortyLevelsBelowThePaper) {
    pages::Scene scene = pages::blankScene(900, 500);
    pages::addText(scene, 30, 30, 870, 470, 24, 3, 29);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 220.0; }, [](int, int) { return 180.0; }, 3, 47, 0.8);
    for (const auto& method : kFlattening) {
        const InkKept k = inkKept(pages::runOps(page, method.line), scene);
        EXPECT_GE(k.kept, 0.95) << method.name;
        EXPECT_LT(k.strays, pages::inkPixels(scene) / 10) << method.name;
    }
}

TEST(Flattening, AdaptiveIsTheDefaultMethod) {
    const pages::Scene scene = textScene();
    const pages::Image page = onLightFallingAcross(scene);
    const std::string byDefault = kBw + "CBinarize.Do_Adv_Clarity.Bool=0";
    const pages::Image a = pages::runOps(page, byDefault), b = pages::runOps(page, kAdaptive);
    EXPECT_EQ(a.data, b.data);
    EXPECT_GT(pages::fMeasure(a, scene), 93.0);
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
                        counts[x] = columns[x] + 1;
                        const int n = counts[x] * rows;
                        s[x] = static_cast<float>(rng() % (255 * n + 1));
                        q[x] = static_cast<float>(rng() % (255 * 255 * n + 1));
                    }
                    std::vector<std::int16_t> threshold(width);
                    quillon::kSauvolaKernels[set].sauvolaRow(s.data(), q.data(), counts.data(), rows, width, k,
                                                             threshold.data());
                    for (int x = 0; x < width; ++x) {
                        const float inverse = 1.0f / static_cast<float>(counts[x] * rows);
                        const float m = s[x] * inverse;
                        const float var = std::max(q[x] * inverse - m * m, 0.0f);
                        const float t = std::min(m * (1.0f + k * (std::sqrt(var) / 128.0f - 1.0f)), 255.0f);
                        ASSERT_EQ(threshold[x], static_cast<int>(t + 1.0f) - 1)
                            << quillon::kernelSetName(set) << ", " << width << " wide, at " << x;
                    }
                }
}

}  // namespace

// An empty sheet under light falling by 110 levels, through the automatic tone steps as
// the viewer sends it: stretched, its dark half went black (a fifth of the page). What is
// left is grain in the darkest corner, where it is deepest against the paper.
TEST(Flattening, AnEmptySheetUnderFallingLightStaysWhiteWithTheToneStepsOn) {
    const auto paper = [](int x, int y) { return 240.0 - 110.0 * (x + y) / (827.0 + 1169.0); };
    pages::Image empty = pages::render(pages::blankScene(827, 1169), paper, paper, 4, 37);
    empty.dpi = 100;
    for (const auto& method : kFlattening) {
        const pages::Image out = pages::runOps(empty, "output=bw " + method.line.substr(kBw.size()));
        int black = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                black += out.black(x, y);
        EXPECT_LT(black, out.width * out.height / 1000) << method.name;
    }
}
