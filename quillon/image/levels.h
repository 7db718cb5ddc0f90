// levels.h — building tone curves from a formula.
//
//   curveFrom(f)   the curve level -> clamp(round(f(level)), 0, 255)
#pragma once

#include <algorithm>
#include <cmath>

#include "quillon/image/tone_curve.h"

namespace quillon {

template <typename F>
ToneCurve curveFrom(F f) {
    ToneCurve c;
    for (int i = 0; i < 256; ++i)
        c.level[i] = static_cast<std::uint8_t>(std::clamp(std::lround(f(static_cast<double>(i))), 0L, 255L));
    return c;
}

}  // namespace quillon
