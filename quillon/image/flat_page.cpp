// flat_page.cpp — see flat_page.h.
//
// How clear the page is comes from every 32nd row, flattened on its own. Rows are
// restored one after another: each is flattened a row ahead into a ring of three, and the
// 3 x 3 binomial mean comes from one row of column sums (the row above, twice the row, the
// row below) blurred across. Both loops run on whole rows in 16-bit lanes and are compiled
// once per instruction set (vector_kernels.h). The tones' pass restores only the rows around
// every eighth row and keeps, for every fourth pixel across them, its level and the
// lightest level around it, which is all the ink's interior test asks.
#include "quillon/image/flat_page.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "quillon/image/histogram.h"
#include "quillon/image/page_frame.h"
#include "quillon/image/paper.h"
#include "quillon/image/vector_kernels.h"

namespace quillon {
namespace {

constexpr double kDeepening = 0.75;  // of a pixel's shortfall below the mean around it
// Contrast over noise: from this ratio up the deepening is whole, below the other it is off.
constexpr double kDeepenWholeFrom = 30;
constexpr double kDeepenNoneBelow = 10;
// ... and below this ratio the mean replaces the level wholly, from the other on not at all.
constexpr double kSmoothWholeBelow = 10;
constexpr double kSmoothNoneFrom = 15;
constexpr double kMedianOverDeviation = 0.954;  // of the difference of two Gaussian samples
constexpr double kLeastNoise = 0.5;             // levels are whole numbers
constexpr double kPaperShare = 0.25;            // paper is lighter than a quarter of the way to the ink
constexpr double kClearInkQuantile = 0.1;       // of the dark class, for how clear the page is
constexpr int kNoiseRowStep = 32;
constexpr int kFixedOne = 256;

constexpr int kToneColumnStep = 4;            // between samples of the tones across ...
constexpr int kToneRowStep = 8;               // ... and down
constexpr double kGrainShare = 0.75;          // of the paper's pixels, lighter than the grain level
constexpr double kInteriorInkQuantile = 0.3;  // of dark samples inside a dark neighbourhood
constexpr int kMinInteriorSamples = 50;
// A dark sample whose neighbours this many samples either way along its row are dark all
// round too lies inside a solid area, not a stroke.
constexpr int kSolidReach = 2;
constexpr double kFlatInkQuantile = 0.1;  // of all dark samples, when too few are inside
constexpr int kMinInkContrast = 40;
constexpr int kContrastGrainFactor = 3;

QUILLON_KERNEL_BODY void columnSums(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                                    int width, std::uint16_t* col) {
    for (int x = 0; x < width; ++x)
        col[x] = static_cast<std::uint16_t>(above[x] + 2 * row[x] + below[x]);
}

// (a x share) >> 8 as the high half of (16 a) x (16 share): both factors stay within 16
// bits (|a| <= 510, share <= 256), so the compiler multiplies sixteen lanes at a time, and
// the floor is the same.
QUILLON_KERNEL_BODY std::int16_t timesShare(std::int16_t a, std::int16_t scaledShare) {
    const auto scaled = static_cast<std::int16_t>(a * 16);
    return static_cast<std::int16_t>((scaled * scaledShare) >> 16);
}

// The 3 x 3 binomial mean of each pixel from its column sums. Sums are cast back to 16 bits
// at every step (none exceeds 4088), so that the loops stay in 16-bit lanes.
QUILLON_KERNEL_BODY std::int16_t meanAt(const std::uint16_t* col, int x) {
    const auto sides = static_cast<std::uint16_t>(col[x - 1] + col[x + 1]);
    const auto middle = static_cast<std::uint16_t>(col[x] + col[x]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sides + middle + 8) >> 4);
}

QUILLON_KERNEL_BODY std::int16_t deepened(std::int16_t level, std::int16_t mean, std::int16_t deepenShare) {
    return static_cast<std::int16_t>(
        level - timesShare(static_cast<std::int16_t>(mean > level ? mean - level : 0), deepenShare));
}

QUILLON_KERNEL_BODY std::uint8_t clampedLevel(std::int16_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

QUILLON_KERNEL_BODY void restoreRow(const std::uint16_t* col, const std::uint8_t* row, int width, int deepen,
                                    int smooth, std::uint8_t* out) {
    const auto deepenShare = static_cast<std::int16_t>(16 * deepen),
               smoothShare = static_cast<std::int16_t>(16 * smooth);
    for (int x = 0; x < width; ++x) {
        const std::int16_t mean = meanAt(col, x), deeper = deepened(row[x], mean, deepenShare);
        out[x] = clampedLevel(
            static_cast<std::int16_t>(deeper + timesShare(static_cast<std::int16_t>(mean - deeper), smoothShare)));
    }
}

// out[x] = the lightest of rows a, b and c.
QUILLON_KERNEL_BODY void lightestOfThree(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, int width,
                                         std::uint8_t* out) {
    for (int x = 0; x < width; ++x)
        out[x] = std::max(a[x], std::max(b[x], c[x]));
}

}  // namespace

const KernelTable<FlatPageKernels> kFlatPageKernels = {{
    {KernelVariants<columnSums>::baseline, KernelVariants<restoreRow>::baseline,
     KernelVariants<lightestOfThree>::baseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {KernelVariants<columnSums>::avx2, KernelVariants<restoreRow>::avx2, KernelVariants<lightestOfThree>::avx2},
    // avx512: the avx2 kernels
    {KernelVariants<columnSums>::avx2, KernelVariants<restoreRow>::avx2, KernelVariants<lightestOfThree>::avx2},
#endif
}};

int FlatTones::contrast() const { return std::max({kMinInkContrast, kContrastGrainFactor * grain, paper - ink}); }

int FlatTones::towardsInk(double share) const { return paper - static_cast<int>(share * contrast()); }

RestoredRows::RestoredRows(const Page& grey, const FlatPage& flat)
    : grey_(grey),
      restoration_(flat.restoration),
      flattener_(flat.light, grey.width),
      ring_(static_cast<std::size_t>(3) * grey.width),
      column_(grey.width + 2) {
    seek(0);
}

std::uint8_t* RestoredRows::flatRow(int y) {
    return ring_.data() + static_cast<std::size_t>(std::clamp(y, 0, grey_.height - 1) % 3) * grey_.width;
}

bool RestoredRows::restores() const { return restoration_.deepen != 0 || restoration_.smooth != 0; }

void RestoredRows::seek(int y) {
    y_ = std::clamp(y, 0, std::max(0, grey_.height - 1));
    if (grey_.height <= 0 || !restores())
        return;
    if (y_ > 0)
        flattener_.row(grey_, y_ - 1, flatRow(y_ - 1));
    flattener_.row(grey_, y_, flatRow(y_));
}

void RestoredRows::next(std::uint8_t* out) {
    const FlatPageKernels& kernels = kFlatPageKernels.chosen();
    const int width = grey_.width, y = y_++;
    // Rows as scanned need no neighbours: they are flattened straight into `out`.
    if (!restores()) {
        flattener_.row(grey_, y, out);
        return;
    }
    if (y + 1 < grey_.height)
        flattener_.row(grey_, y + 1, flatRow(y + 1));
    kernels.columnSums(flatRow(y - 1), flatRow(y), flatRow(y + 1), width, column_.data() + 1);
    column_[0] = column_[1];
    column_[width + 1] = column_[width];
    kernels.restoreRow(column_.data() + 1, flatRow(y), width, restoration_.deepen, restoration_.smooth, out);
}

namespace {

// The level below which `quantile` of the counts lie, or `fallback` when there are none.
int quantileLevel(const Histogram& counts, double quantile, int fallback) {
    return counts.total() > 0 ? percentileLevel(counts, quantile) : fallback;
}

// The counts of the levels up to and including `split`: the dark class.
Histogram darkClass(const Histogram& counts, int split) {
    Histogram dark;
    std::copy(counts.count.begin(), counts.count.begin() + split + 1, dark.count.begin());
    return dark;
}

// How clearly the ink stands out of the sensor's noise: the page's contrast over the
// deviation of its paper's noise. Both are read from every kNoiseRowStep-th row, flattened
// on its own, without the frame around the sheet: the paper is the histogram's light peak,
// the ink a low quantile of its dark class, and the noise the median difference between
// neighbours across a row where both are paper, read as the spread of two Gaussian
// samples.
double clearness(const Page& grey, const PaperLight& light) {
    Flattener flattener(light, grey.width);
    const int rows = (grey.height + kNoiseRowStep - 1) / kNoiseRowStep;
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(rows) * grey.width);
    for (int r = 0; r < rows; ++r)
        flattener.row(grey, r * kNoiseRowStep, levels.data() + static_cast<std::size_t>(r) * grey.width);
    Histogram h = levelHistogram(levels.data(), levels.size());
    const std::vector<std::uint8_t> frame =
        frameOf({levels.data(), grey.width, rows, grey.width, 1, kNoiseRowStep}, otsuThreshold(h));
    for (std::size_t k = 0; k < frame.size(); ++k)
        h.count[levels[k]] -= frame[k];
    FlatTones tones;
    tones.paper = paperLevel(h);
    tones.ink = quantileLevel(darkClass(h, otsuThreshold(h)), kClearInkQuantile, 0);
    const int paperFrom = tones.paper - static_cast<int>(kPaperShare * tones.contrast());
    Histogram differences;
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = levels.data() + static_cast<std::size_t>(r) * grey.width;
        for (int x = 0; x + 1 < grey.width; ++x)
            if (row[x] > paperFrom && row[x + 1] > paperFrom)
                ++differences.count[std::abs(row[x] - row[x + 1])];
    }
    const double noise = differences.total() > 0 ? percentileLevel(differences, 0.5) / kMedianOverDeviation : 0;
    return tones.contrast() / std::max(kLeastNoise, noise);
}

// A share of kFixedOne that rises from 0 at `none` to whole at `whole` (either way round).
int rampShare(double value, double none, double whole) {
    return static_cast<int>(std::lround(kFixedOne * std::clamp((value - none) / (whole - none), 0.0, 1.0)));
}

// The restored page at its samples: every kToneColumnStep-th pixel of every kToneRowStep-th
// row, from (1, 1) and short of the last row and column, with the lightest level of its
// 3 x 3 neighbourhood and the lightest of those of the kSolidReach samples either way.
struct ToneSamples {
    std::vector<std::uint8_t> levels, lightest, lightestNearby;
    Histogram counts;

    static int count(int pixels, int step) { return pixels > 2 ? (pixels - 3) / step + 1 : 0; }
};

// Leaves the frame around the sheet (page_frame.h) out of the samples.
void leaveOutTheFrame(ToneSamples& samples, int columns, int rows) {
    const std::vector<std::uint8_t> frame = frameOf(
        {samples.levels.data(), columns, rows, columns, kToneColumnStep, kToneRowStep}, otsuThreshold(samples.counts));
    if (frame.empty())
        return;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < samples.levels.size(); ++k) {
        if (frame[k]) {
            --samples.counts.count[samples.levels[k]];
            continue;
        }
        samples.levels[kept] = samples.levels[k];
        samples.lightest[kept] = samples.lightest[k];
        samples.lightestNearby[kept] = samples.lightestNearby[k];
        ++kept;
    }
    samples.levels.resize(kept);
    samples.lightest.resize(kept);
    samples.lightestNearby.resize(kept);
}

// out[i] = the lightest of in[i - kSolidReach] .. in[i + kSolidReach], within the row; the
// loop between the ends has all its neighbours, so it vectorizes.
void lightestAround(const std::uint8_t* __restrict in, int count, std::uint8_t* __restrict out) {
    const auto atEnd = [&](int i) {
        std::uint8_t lightest = 0;
        for (int k = std::max(0, i - kSolidReach); k <= std::min(count - 1, i + kSolidReach); ++k)
            lightest = std::max(lightest, in[k]);
        out[i] = lightest;
    };
    const int inner = std::max(kSolidReach, count - kSolidReach);
    for (int i = 0; i < std::min(count, kSolidReach); ++i)
        atEnd(i);
    for (int i = kSolidReach; i < inner; ++i) {
        std::uint8_t lightest = in[i - kSolidReach];
        for (int k = 1 - kSolidReach; k <= kSolidReach; ++k)
            lightest = std::max(lightest, in[i + k]);
        out[i] = lightest;
    }
    for (int i = inner; i < count; ++i)
        atEnd(i);
}

ToneSamples sampleRestoredRows(const Page& grey, const FlatPage& flat) {
    const FlatPageKernels& kernels = kFlatPageKernels.chosen();
    ToneSamples samples;
    const int width = grey.width, columns = ToneSamples::count(width, kToneColumnStep),
              rows = ToneSamples::count(grey.height, kToneRowStep);
    samples.levels.resize(static_cast<std::size_t>(columns) * rows);
    samples.lightest.resize(samples.levels.size());
    samples.lightestNearby.resize(samples.levels.size());
    RestoredRows restored(grey, flat);
    std::array<std::vector<std::uint8_t>, 3> around;  // rows centre - 1 .. centre + 1
    for (auto& row : around)
        row.resize(width);
    std::vector<std::uint8_t> down(width);
    for (int j = 0; j < rows; ++j) {
        const int centre = 1 + j * kToneRowStep;
        restored.seek(centre - 1);
        for (auto& row : around)
            restored.next(row.data());
        const std::uint8_t* row = around[1].data();
        kernels.lightestOfThree(around[0].data(), row, around[2].data(), width, down.data());
        std::uint8_t* levels = samples.levels.data() + static_cast<std::size_t>(j) * columns;
        std::uint8_t* lightest = samples.lightest.data() + static_cast<std::size_t>(j) * columns;
        std::uint8_t* nearby = samples.lightestNearby.data() + static_cast<std::size_t>(j) * columns;
        for (int i = 0; i < columns; ++i) {
            const int x = 1 + i * kToneColumnStep;
            levels[i] = row[x];
            lightest[i] = std::max({down[x - 1], down[x], down[x + 1]});
            ++samples.counts.count[levels[i]];
        }
        lightestAround(lightest, columns, nearby);
    }
    leaveOutTheFrame(samples, columns, rows);
    return samples;
}

// The ink's level where it covers whole pixels: among dark samples whose eight neighbours
// are dark too, so that blurred edges and thin strokes, which never reach the ink's full
// darkness, do not lift it. A box in grey behind white lettering is such a sample all over,
// and would pass for the ink of the text beside it: where the insides of strokes alone are
// darker, they count. A page without such samples falls back on a low quantile of all dark
// samples.
int inkLevel(const ToneSamples& samples, int split) {
    Histogram strokes, inner;
    for (std::size_t i = 0; i < samples.levels.size(); ++i)
        if (samples.lightest[i] <= split) {
            ++inner.count[samples.levels[i]];
            strokes.count[samples.levels[i]] += samples.lightestNearby[i] > split;
        }
    if (inner.total() < kMinInteriorSamples)
        return quantileLevel(darkClass(samples.counts, split), kFlatInkQuantile, split);
    const int ink = quantileLevel(inner, kInteriorInkQuantile, split);
    if (strokes.total() < kMinInteriorSamples)
        return ink;
    return std::min(ink, quantileLevel(strokes, kInteriorInkQuantile, split));
}

FlatTones tonesOf(const ToneSamples& samples) {
    const Histogram& h = samples.counts;
    FlatTones tones;
    const int split = otsuThreshold(h);
    tones.ink = inkLevel(samples, split);
    tones.paper = paperLevel(h);
    std::uint64_t paper = 0;
    for (int i = split + 1; i < 256; ++i)
        paper += h.count[i];
    std::uint64_t seen = 0;
    int level = 255;
    for (; level > split; --level) {
        seen += h.count[level];
        if (static_cast<double>(seen) >= kGrainShare * static_cast<double>(paper))
            break;
    }
    tones.grain = std::max(0, tones.paper - level);
    return tones;
}

}  // namespace

double coarserScan(int dpi) {
    if (dpi < kLeastScanDpi || dpi >= kWorkingDpi)
        return 0;
    return std::min(1.0, static_cast<double>(kWorkingDpi - dpi) / (kWorkingDpi - kCoarseDpi));
}

FlatPage measureFlatPage(const Page& grey, Strokes strokes) {
    FlatPage flat;
    flat.light = estimatePaperLight(grey, measureTones(grey));
    if (flat.light.levels.pixels.empty() || grey.width <= 0 || grey.height <= 0)
        return flat;
    if (strokes == Strokes::restored) {
        const double clear = clearness(grey, flat.light);
        flat.restoration.deepen =
            static_cast<int>(std::lround(kDeepening * rampShare(clear, kDeepenNoneBelow, kDeepenWholeFrom)));
        // The 3 x 3 mean is as wide as a stroke of a coarse scan, and would spread it into the
        // paper: there the grain is smoothed less.
        const double coarse = coarserScan(std::min(grey.xDpi, grey.yDpi));
        flat.restoration.smooth =
            static_cast<int>(std::lround((1 - coarse) * rampShare(clear, kSmoothNoneFrom, kSmoothWholeBelow)));
    }
    flat.tones = tonesOf(sampleRestoredRows(grey, flat));
    return flat;
}

}  // namespace quillon
