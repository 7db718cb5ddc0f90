// histogram.h — level counts of a page and what is read from them.
//
//   levelHistogram(page, step)       counts of the grey levels (luminance on colour pages,
//                                    0 and 255 on 1-bit ones) of every step-th row and column
//   levelHistogram(page)             the same on a grid of about a million points (every
//                                    pixel of a 1-bit page)
//   levelHistogram(levels, count)    counts of a plain run of levels
//   Histogram::mapped(curve)         the counts the page would have after a tone curve
//   otsuThreshold(hist)              Otsu's threshold: the last level of the dark class
//   percentileLevel(hist, fraction)  lowest level at or below which that fraction lies
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "quillon/image/tone_curve.h"
#include "quillon/page.h"

namespace quillon {

struct Histogram {
    std::array<std::uint64_t, 256> count{};

    std::uint64_t total() const;
    Histogram mapped(const ToneCurve& curve) const;
};

Histogram levelHistogram(const Page& page, int step);
Histogram levelHistogram(const Page& page);
Histogram levelHistogram(const std::uint8_t* levels, std::size_t count);

// Levels up to and including the threshold are the dark class; 127 for an empty histogram.
int otsuThreshold(const Histogram& hist);
int percentileLevel(const Histogram& hist, double fraction);

}  // namespace quillon
