// local_contrast.h — telling an empty sheet under uneven light from a page with content.
//
//   kToneTailFraction                  the share of the page in each tail the tone steps read
//   kContentSpread                     levels between the tails that content spans
//   isEmptyUnderUnevenLight(p, h, c)   whether the page's tails lie kContentSpread apart while
//                                      no block of it spans that many levels
//
// Light falling across an empty sheet (lifted from the glass, a shadow at one side) spreads
// its levels as widely as ink on paper does, but only across the page: within any small
// block the levels stay close. Content stands out where it is: ink beside its paper, a
// photograph's edges. The automatic tone steps stretch a page for its content; stretched,
// an empty sheet's dark end would go black and read as ink, so they leave it alone.
#pragma once

#include "quillon/image/histogram.h"
#include "quillon/image/tone_curve.h"
#include "quillon/page.h"

namespace quillon {

constexpr double kToneTailFraction = 0.005;
constexpr int kContentSpread = 48;

// `toned` counts the page's levels once `tone` is applied (the tone steps' pending curve);
// the blocks are read from the page and mapped through `tone` too.
bool isEmptyUnderUnevenLight(const Page& page, const Histogram& toned, const ToneCurve& tone);

}  // namespace quillon
