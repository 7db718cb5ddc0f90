// resample.h — changing a page's resolution.
//
//   resampledSize(page, dpi, width, height)   the output size, false when it is out of bounds
//   resamplePage(page, dpi)                   the page at `dpi` in both directions
//
// Each direction is handled on its own: area averaging where it shrinks, bilinear where it
// enlarges. 1-bit pages go through grey and are thresholded back at the middle level.
#pragma once

#include "quillon/page.h"

namespace quillon::geometry {

constexpr int kMaxSide = 1000000;
constexpr long long kMaxPixels = 1LL << 31;

// False for a page without resolution or an output past kMaxSide or kMaxPixels.
bool resampledSize(const Page& page, int dpi, int& width, int& height);

// A new page with xDpi = yDpi = dpi; an empty page when the size is out of bounds or memory
// is short.
Page resamplePage(const Page& page, int dpi);

}  // namespace quillon::geometry
