// skew.cpp — text-line skew by projection profiles of a reduced binary copy.
//
//   findSkew(page, maxAngle)
//   worthCorrecting(skew)
//
// The page is reduced to about 150 dpi and thresholded (the "fine" copy), then reduced
// again by two with an OR of 2x2 blocks (the "coarse" copy, about 75 dpi). Each copy is cut
// into narrow strips whose row counts are taken once, every pixel already sheared by a base
// slope. The profile for a trial slope t is then the sum of the strips' row counts, each
// strip moved by (t - base) times its distance from the centre: a trial costs strips x rows
// additions and no pass over the pixels. The score is the sum of squared differences of
// neighbouring profile bins, which peaks when the text lines fall into few rows with sharp
// edges.
//
// Profiles are scored separately in bands (groups of strips) and the bands' scores added:
// the lines of two text columns need not share baselines, and one profile across both
// would favour the slope that lines them up with each other. The coarse sweep uses the two
// halves of the page; the refinement uses the text columns themselves, found as gutters in
// the ink counted along the coarse angle, with strips that lean with the columns.
//
// The coarse copy is swept over the whole range in steps narrow enough not to step over a
// peak. The fine copy is searched around the best of them on a grid of 0.1 degrees (moving
// on while the score still rises at an end), with fractional moves split between two bins
// so the score is smooth in the slope; then, in steps of 0.02 degrees, the peak's two flanks
// are found where the score falls to three quarters of its top, and the angle is their
// midpoint. Confidence is the best sweep score over the sweep's mean.
#include "quillon/geometry/skew.h"

#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "quillon/image/reduce.h"
#include "quillon/image/resolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

namespace quillon::geometry {

namespace {

constexpr int kFineDpi = 150;
constexpr int kCoarseStripWidth = 8;
constexpr int kFineStripWidth = 32;
constexpr int kCoarseBands = 2;
constexpr double kMaxCoarseStep = 0.25;  // degrees
constexpr double kMediumStep = 0.1;      // degrees
constexpr double kFineStep = 0.02;       // degrees
constexpr double kPeakLevel = 0.75;      // of the best score, where the peak's flanks are taken
constexpr int kMaxPeakSamples = 80;
constexpr int kOneBitInkLevel = 192;   // reduced 1-bit: a quarter of the block black
constexpr int kMinPaperContrast = 32;  // ink is at least this much darker than paper
constexpr double kMinInkFraction = 0.0005;
constexpr int kMinSide = 32;         // pixels of the fine copy
constexpr double kMinGutter = 0.1;   // inches of white between text columns
constexpr double kMinColumn = 1.0;   // inches: narrower ink does not make a column
constexpr double kGutterInk = 0.02;  // of the fullest column's ink still counts as white

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

struct Binary {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;  // 1 where dark
    std::size_t inkCount = 0;
};

Binary threshold(const GreyImage& grey, int level) {
    Binary out{grey.width, grey.height, std::vector<std::uint8_t>(grey.pixels.size()), 0};
    for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
        const std::uint8_t dark = grey.pixels[i] < level;
        out.ink[i] = dark;
        out.inkCount += dark;
    }
    return out;
}

// 1-bit pages skip the grey copy: a block is ink when any of its pixels is black, found by
// AND-ing the block's rows a byte at a time and looking the byte up.
struct BlockInkTable {
    // flags[log2(factor)][byte]: 1 per group of `factor` bits holding a 0 (black) bit.
    std::array<std::array<std::array<std::uint8_t, 8>, 256>, 4> flags{};
    BlockInkTable() {
        for (int level = 0; level < 4; ++level) {
            const int group = 1 << level, mask = (1 << group) - 1;
            for (int b = 0; b < 256; ++b)
                for (int i = 0; i < 8 / group; ++i)
                    flags[level][b][i] = ((b >> (8 - group * (i + 1))) & mask) != mask;
        }
    }
};

bool reducesByBlocks(const Page& page, int factor) {
    return page.bpp == 1 && (factor == 1 || factor == 2 || factor == 4 || factor == 8);
}

Binary blockInk(const Page& page, int factor) {
    static const BlockInkTable table;
    const int level = factor == 1 ? 0 : factor == 2 ? 1 : factor == 4 ? 2 : 3;
    const auto& flags = table.flags[level];
    const int groups = 8 / factor;
    Binary out;
    out.width = page.width / factor;
    out.height = page.height / factor;
    out.ink.resize(static_cast<std::size_t>(out.width) * out.height);
    const int bytes = (out.width * factor + 7) / 8;
    std::vector<std::uint8_t> white(bytes);
    for (int oy = 0; oy < out.height; ++oy) {
        std::memcpy(white.data(), page.row(oy * factor), bytes);
        for (int k = 1; k < factor; ++k) {
            const std::uint8_t* row = page.row(oy * factor + k);
            for (int b = 0; b < bytes; ++b)
                white[b] &= row[b];
        }
        std::uint8_t* dst = out.ink.data() + static_cast<std::size_t>(oy) * out.width;
        for (int b = 0; b < bytes; ++b) {
            const int first = b * groups, n = std::min(groups, out.width - first);
            std::memcpy(dst + first, flags[white[b]].data(), n);
        }
        for (int x = 0; x < out.width; ++x)
            out.inkCount += dst[x];
    }
    return out;
}

Binary halveWithOr(const Binary& in) {
    Binary out;
    out.width = in.width / 2;
    out.height = in.height / 2;
    out.ink.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* a = in.ink.data() + static_cast<std::size_t>(2 * y) * in.width;
        const std::uint8_t* b = a + in.width;
        std::uint8_t* dst = out.ink.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            dst[x] = a[2 * x] | a[2 * x + 1] | b[2 * x] | b[2 * x + 1];
            out.inkCount += dst[x];
        }
    }
    return out;
}

// target[r] += weight * column[r] for r in [0, n), four lanes at a time.
void addScaled(float* __restrict target, const float* __restrict column, float weight, int n) {
    using Lanes = float __attribute__((vector_size(16)));
    const Lanes w = {weight, weight, weight, weight};
    int r = 0;
    for (; r + 4 <= n; r += 4) {
        Lanes a, b;
        std::memcpy(&a, target + r, sizeof a);
        std::memcpy(&b, column + r, sizeof b);
        a += w * b;
        std::memcpy(target + r, &a, sizeof a);
    }
    for (; r < n; ++r)
        target[r] += weight * column[r];
}

// Row counts of strips that lean with `baseSlope`, every pixel sheared by it about its
// strip's centre, ready to be scored at trial slopes within `reach` (in slope) of it. A
// pixel's row in the profile is its own row, plus the shear inside its strip, plus the
// strip's move.
class StripProfile {
public:
    StripProfile(const Binary& image, int stripWidth, double baseSlope, double reach)
        : stripWidth_(stripWidth), base_(baseSlope) {
        const double xc = image.width / 2.0, yc = image.height / 2.0;
        lean_ = static_cast<int>(std::ceil(std::abs(baseSlope) * yc)) + 1;
        const int span = image.width + 2 * lean_;
        strips_ = (span + stripWidth - 1) / stripWidth;
        // The shear inside a strip is taken about the strip's centre, so its rounding is
        // symmetric and does not tilt the strip as a whole.
        const int innerShear = static_cast<int>(std::ceil(std::abs(baseSlope) * stripWidth / 2.0)) + 1;
        movePad_ = static_cast<int>(std::ceil((xc + lean_ + stripWidth) * (std::abs(baseSlope) + reach))) + 2;
        pad_ = innerShear + movePad_;
        rows_ = image.height + 2 * pad_;
        counts_.assign(static_cast<std::size_t>(strips_) * rows_, 0.0f);
        inkByColumn_.assign(span, 0);
        centres_.resize(strips_);
        for (int k = 0; k < strips_; ++k)
            centres_[k] = k * stripWidth + stripWidth / 2.0 - lean_ - xc;
        std::vector<int> shear(span);
        for (int c = 0; c < span; ++c)
            shear[c] = static_cast<int>(std::lround((c % stripWidth + 0.5 - stripWidth / 2.0) * baseSlope));

        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* row = image.ink.data() + static_cast<std::size_t>(y) * image.width;
            const int leanHere = lean_ - static_cast<int>(std::lround(baseSlope * (y + 0.5 - yc)));
            float* base = counts_.data() + pad_ + y;
            for (int x = 0; x < image.width; ++x) {
                if (!row[x])
                    continue;
                const int column = x + leanHere;
                ++inkByColumn_[column];
                // Signed: a strip's shear may be negative (the pad keeps the row in range).
                base[static_cast<std::ptrdiff_t>(column / stripWidth) * rows_ + shear[column]] += 1.0f;
            }
        }
        profile_.resize(rows_);
        splitEvenly(1);
    }

    void splitEvenly(int bands) {
        bandStarts_.clear();
        for (int b = 0; b <= bands; ++b)
            bandStarts_.push_back(b * strips_ / bands);
    }

    // Bands become the text columns: ink separated by gutters at least `minGutter` pixels
    // wide, each side at least `minColumn` wide.
    void splitAtGutters(int minGutter, int minColumn) {
        const int fullest = *std::max_element(inkByColumn_.begin(), inkByColumn_.end());
        const int white = static_cast<int>(kGutterInk * fullest);
        struct Region {
            int from, to;
        };
        std::vector<Region> regions;
        for (int x = 0; x < static_cast<int>(inkByColumn_.size()); ++x) {
            if (inkByColumn_[x] <= white)
                continue;
            if (!regions.empty() && x - regions.back().to < minGutter)
                regions.back().to = x + 1;
            else
                regions.push_back(Region{x, x + 1});
        }
        std::erase_if(regions, [minColumn](const Region& r) { return r.to - r.from < minColumn; });
        bandStarts_ = {0};
        for (std::size_t i = 1; i < regions.size(); ++i) {
            const int cut = (regions[i - 1].to + regions[i].from) / 2 / stripWidth_;
            if (cut > bandStarts_.back() && cut < strips_)
                bandStarts_.push_back(cut);
        }
        bandStarts_.push_back(strips_);
    }

    // Shifts rounded to whole bins: cheap, for the sweep.
    double roughScore(double slope) {
        const double along = alongStrips(slope);
        return bandedScore([&](int k) {
            const int move = static_cast<int>(std::lround(centres_[k] * along));
            addMoved(k, move, 1.0f);
        });
    }

    // Fractional shifts split between two bins: smooth in the slope.
    double score(double slope) {
        const double along = alongStrips(slope);
        return bandedScore([&](int k) {
            const double move = centres_[k] * along;
            const int whole = static_cast<int>(std::floor(move));
            const float fraction = static_cast<float>(move - whole);
            addMoved(k, whole, 1.0f - fraction);
            addMoved(k, whole + 1, fraction);
        });
    }

private:
    // Strips are placed by where they cross the centre row, so a line of slope T through
    // leaning strips (base slope b) rises T / (1 + T b) per unit of strip position.
    double alongStrips(double slope) const { return slope / (1 + slope * base_); }

    template <typename AddStrip>
    double bandedScore(AddStrip addStrip) {
        double sum = 0;
        for (std::size_t b = 0; b + 1 < bandStarts_.size(); ++b) {
            std::fill(profile_.begin(), profile_.end(), 0.0f);
            for (int k = bandStarts_[b]; k < bandStarts_[b + 1]; ++k)
                addStrip(k);
            sum += differenceEnergy();
        }
        return sum;
    }

    // Adds strip k's counts to the profile `move` bins further down. Counts lie at least
    // movePad_ bins inside the strip, so only moves past the reach lose rows.
    void addMoved(int k, int move, float weight) {
        move = std::clamp(move, -movePad_, movePad_);
        const int n = rows_ - 2 * movePad_;
        const float* column = counts_.data() + static_cast<std::size_t>(k) * rows_ + movePad_;
        addScaled(profile_.data() + movePad_ + move, column, weight, n);
    }

    double differenceEnergy() const {
        double sum = 0;
        for (std::size_t i = 1; i < profile_.size(); ++i) {
            const double d = static_cast<double>(profile_[i]) - profile_[i - 1];
            sum += d * d;
        }
        return sum;
    }

    int stripWidth_;
    double base_;
    int lean_ = 0;
    int strips_ = 0;
    int rows_ = 0;
    int pad_ = 0;
    int movePad_ = 0;
    std::vector<float> counts_;
    std::vector<int> inkByColumn_;
    std::vector<double> centres_;
    std::vector<int> bandStarts_;
    std::vector<float> profile_;
};

int inkLevel(const Page& page, const GreyImage& grey) {
    if (page.bpp == 1)
        return kOneBitInkLevel;
    const Histogram histogram = levelHistogram(grey.pixels.data(), grey.pixels.size());
    // Levels below the first level of Otsu's light class are ink.
    return std::min(otsuThreshold(histogram) + 1, paperLevel(histogram) - kMinPaperContrast);
}

double coarseStep(const Binary& coarse) { return std::min(kMaxCoarseStep, degrees(2.5 / std::max(1, coarse.width))); }

struct SweepResult {
    double angle = 0;
    double confidence = 0;
};

SweepResult coarseSweep(const Binary& coarse, double maxAngle) {
    const double step = coarseStep(coarse);
    const int steps = static_cast<int>(std::ceil(maxAngle / step));
    StripProfile profile(coarse, kCoarseStripWidth, 0.0, std::tan(radians(maxAngle)));
    profile.splitEvenly(kCoarseBands);
    double best = -1, total = 0;
    SweepResult result;
    for (int i = -steps; i <= steps; ++i) {
        const double angle = std::clamp(i * step, -maxAngle, maxAngle);
        const double s = profile.roughScore(std::tan(radians(angle)));
        total += s;
        if (s > best) {
            best = s;
            result.angle = angle;
        }
    }
    const double mean = total / (2 * steps + 1);
    result.confidence = mean > 0 ? best / mean : 0;
    return result;
}

// Best grid point over [lo, hi], walking on past either end while the score still rises
// there (the coarse angle can be a step or two off).
struct GridBest {
    double angle;
    double below, at, above;  // scores one step below, at and one step above (-1: none)
};

GridBest gridSearch(StripProfile& profile, double lo, double hi, double step, double maxAngle) {
    auto score = [&](double a) { return profile.score(std::tan(radians(a))); };
    const int steps = std::max(2, static_cast<int>(std::round((hi - lo) / step)));
    step = (hi - lo) / steps;
    std::vector<double> scores(steps + 1);
    int best = 0;
    for (int i = 0; i <= steps; ++i) {
        scores[i] = score(lo + i * step);
        if (scores[i] > scores[best])
            best = i;
    }
    GridBest g{lo + best * step, best > 0 ? scores[best - 1] : -1, scores[best], best < steps ? scores[best + 1] : -1};
    while (g.below < 0 && g.angle - step >= -maxAngle) {
        const double s = score(g.angle - step);
        if (s <= g.at) {
            g.below = s;
            break;
        }
        g = GridBest{g.angle - step, -1, s, g.at};
    }
    while (g.above < 0 && g.angle + step <= maxAngle) {
        const double s = score(g.angle + step);
        if (s <= g.at) {
            g.above = s;
            break;
        }
        g = GridBest{g.angle + step, g.at, s, -1};
    }
    return g;
}

// Centre of the peak around `start`: the midpoint of the two angles where the score falls
// to kPeakLevel of its maximum. Near its top the score is flat and bumpy (each text line
// adds its own small bumps), while its flanks are steep and regular, so the flanks place
// the peak far more reliably than the highest sample does.
double peakCentre(StripProfile& profile, double start, double maxAngle) {
    std::vector<std::pair<double, double>> samples;  // angle, score
    auto sample = [&](double a) {
        samples.emplace_back(a, profile.score(std::tan(radians(a))));
        return samples.back().second;
    };
    double peak = sample(start);
    double below = start, above = start;
    double lowCross = NAN, highCross = NAN;
    for (int guard = 0; guard < kMaxPeakSamples && (std::isnan(lowCross) || std::isnan(highCross)); ++guard) {
        const bool walkDown = std::isnan(lowCross);
        const double a = walkDown ? below - kFineStep : above + kFineStep;
        if (a < -maxAngle || a > maxAngle)
            break;
        (walkDown ? below : above) = a;
        peak = std::max(peak, sample(a));
        // Re-find both crossings against the current maximum.
        std::sort(samples.begin(), samples.end());
        const double level = kPeakLevel * peak;
        const auto top = std::max_element(samples.begin(), samples.end(),
                                          [](const auto& p, const auto& q) { return p.second < q.second; });
        lowCross = highCross = NAN;
        for (auto it = top; it != samples.begin(); --it) {
            const auto& [a1, s1] = *it;
            const auto& [a0, s0] = *(it - 1);
            if (s0 < level) {
                lowCross = a0 + (a1 - a0) * (level - s0) / (s1 - s0);
                break;
            }
        }
        for (auto it = top; it + 1 != samples.end(); ++it) {
            const auto& [a0, s0] = *it;
            const auto& [a1, s1] = *(it + 1);
            if (s1 < level) {
                highCross = a0 + (a1 - a0) * (s0 - level) / (s0 - s1);
                break;
            }
        }
    }
    if (std::isnan(lowCross) || std::isnan(highCross)) {
        const auto top = std::max_element(samples.begin(), samples.end(),
                                          [](const auto& p, const auto& q) { return p.second < q.second; });
        return top->first;
    }
    return (lowCross + highCross) / 2;
}

double refine(const Binary& fine, int fineDpi, double coarseAngle, double span, double maxAngle) {
    const double base = std::tan(radians(coarseAngle));
    const double reach = std::tan(radians(std::min(maxAngle, std::abs(coarseAngle) + 2 * span))) - std::abs(base);
    StripProfile profile(fine, kFineStripWidth, base, std::max(reach, radians(2 * span)));
    profile.splitAtGutters(static_cast<int>(kMinGutter * fineDpi), static_cast<int>(kMinColumn * fineDpi));
    const GridBest medium = gridSearch(profile, std::max(-maxAngle, coarseAngle - span),
                                       std::min(maxAngle, coarseAngle + span), kMediumStep, maxAngle);
    return std::clamp(peakCentre(profile, medium.angle, maxAngle), -maxAngle, maxAngle);
}

}  // namespace

Skew findSkew(const Page& page, double maxAngle) {
    Skew skew;
    if (!page.pixels || page.width <= 0 || page.height <= 0 || !(maxAngle > 0))
        return skew;
    maxAngle = std::min(maxAngle, 45.0);
    const int dpi = dpiOrAssumed(page.xDpi);
    const int factor = std::max(1, static_cast<int>(std::lround(dpi / static_cast<double>(kFineDpi))));
    if (page.width / factor < kMinSide || page.height / factor < kMinSide)
        return skew;
    Binary fine;
    if (reducesByBlocks(page, factor)) {
        fine = blockInk(page, factor);
    } else {
        const GreyImage grey = reduceToGrey(page, factor);
        fine = threshold(grey, inkLevel(page, grey));
    }
    if (fine.inkCount < kMinInkFraction * fine.ink.size())
        return skew;
    const Binary coarse = halveWithOr(fine);

    const SweepResult sweep = coarseSweep(coarse, maxAngle);
    skew.angle = refine(fine, std::max(1, dpi / factor), sweep.angle, 2 * coarseStep(coarse), maxAngle);
    skew.confidence = sweep.confidence;
    skew.found = true;
    return skew;
}

bool worthCorrecting(const Skew& skew) {
    return skew.found && std::abs(skew.angle) >= kMinCorrectedAngle && skew.confidence >= kMinConfidence;
}

}  // namespace quillon::geometry
