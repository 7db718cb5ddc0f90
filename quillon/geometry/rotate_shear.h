// rotate_shear.h — 1-bit rotation by three shears on whole rows.
//
//   rotateBitsByShears(page, angle, paperWhite)   content turned counter-clockwise by
//                                                 `angle` degrees (|angle| <= kMaxShearAngle)
#pragma once

#include "quillon/page.h"

namespace quillon::geometry {

// Beyond this the intermediate pages grow by a large part of the page and the three
// roundings show; rotatePage samples instead.
constexpr double kMaxShearAngle = 45.0;

// A new 1-bit page of the same size; paper (white when `paperWhite`) comes in from outside.
// An empty page when memory is short.
Page rotateBitsByShears(const Page& page, double angle, bool paperWhite);

}  // namespace quillon::geometry
