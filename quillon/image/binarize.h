// binarize.h — grey to 1-bit.
//
//   binarizeFixed(grey, level)          levels below `level` become black
//   binarizeOtsu(grey)                  Otsu's global threshold over every pixel
//   binarizeSauvola(grey, side, k)      t = m * (1 + k * (s / 128 - 1)) in a side x side window
//   binarizeAdaptive(grey)              the paper's light divided out, then one threshold
//                                       halfway to the page's ink (threshold_adaptive.cpp)
//   binarizeClarity(grey)               the paper's light divided out, then strokes kept by
//                                       hysteresis against the page's ink (clarity.cpp)
//   binarize(page, settings)            the method the settings choose, for any depth
//   localWindowSide(settings, dpi)      binarize.window, or a tenth of an inch (odd)
//
// All return an empty Page when memory is short.
#pragma once

#include <cstdint>

#include "quillon/page.h"
#include "quillon/settings.h"

namespace quillon {

Page binarizeFixed(const Page& grey, int level);
Page binarizeOtsu(const Page& grey);
Page binarizeSauvola(const Page& grey, int side, double k);
Page binarizeAdaptive(const Page& grey);
Page binarizeClarity(const Page& grey);
Page binarize(const Page& page, const Settings& settings);
int localWindowSide(const Settings& settings, int dpi);

// Packs one row: black where levels[x] <= thresholds[x].
void packRowPerPixel(const std::uint8_t* levels, const std::int16_t* thresholds, int width, std::uint8_t* bits);

}  // namespace quillon
