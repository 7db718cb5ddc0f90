// histogram.h — level counts of a page and what is read from them.
//
//   levelHistogram(page)             counts of the grey levels (luminance on colour pages),
//                                    sampled on a grid of about a million points
//   Histogram::mapped(curve)         the counts the page would have after a tone curve
//   otsuThreshold(hist)              Otsu's threshold: the last level of the dark class
//   percentileLevel(hist, fraction)  lowest level at or below which that fraction lies
#pragma once

#include <array>
#include <cstdint>

#include "quillon/image/tone_curve.h"
#include "quillon/page.h"

namespace quillon {

struct Histogram {
    std::array<std::uint64_t, 256> count{};

    std::uint64_t total() const;
    Histogram mapped(const ToneCurve& curve) const;
};

Histogram levelHistogram(const Page& page);
Histogram fullLevelHistogram(const Page& page);  // every pixel of a grey page
int otsuThreshold(const Histogram& hist);
int percentileLevel(const Histogram& hist, double fraction);

}  // namespace quillon
