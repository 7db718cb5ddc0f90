// turn.h — lossless quarter turns.
//
//   turnPage(page, degrees)   clockwise turn by 90, 180 or 270 degrees (0 gives a copy)
//
// Rows become columns, so width and height (and the two resolutions) swap for 90 and 270.
#pragma once

#include "quillon/page.h"

namespace quillon::geometry {

// A new page; an empty page when memory is short or the angle is not a quarter turn.
Page turnPage(const Page& page, int degrees);

}  // namespace quillon::geometry
