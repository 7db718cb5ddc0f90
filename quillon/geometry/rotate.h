// rotate.h — turning a page by any angle about its centre, keeping its size.
//
//   rotatePage(page, angle, paper)   content turned counter-clockwise by `angle` degrees
//
// Grey and colour pages are resampled bilinearly; every pixel of a 1-bit page is a source
// pixel (moved by three shears up to kMaxShearAngle, the nearest one beyond), so no grey
// fringe appears and the page stays exactly two-level. What comes in from outside the
// source is filled with the paper's level.
#pragma once

#include "quillon/image/paper.h"
#include "quillon/page.h"

namespace quillon::geometry {

// A new page of the same size, depth and resolution; an empty page when memory is short.
Page rotatePage(const Page& page, double angle, const PaperColour& paper);

}  // namespace quillon::geometry
