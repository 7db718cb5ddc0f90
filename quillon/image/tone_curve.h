// tone_curve.h — a level-to-level table and its application to a page.
//
//   ToneCurve::identity()      the curve that changes nothing
//   curve.then(next)           the curve that applies `curve` and then `next`
//   applyToneCurve(page, c)    maps every sample of a grey or colour page in place
//
// Tone operations compose their curves and the pipeline applies the result in one pass.
#pragma once

#include <array>
#include <cstdint>

#include "quillon/page.h"

namespace quillon {

struct ToneCurve {
    std::array<std::uint8_t, 256> level;

    static ToneCurve identity();
    ToneCurve then(const ToneCurve& next) const;
    bool isIdentity() const;
};

void applyToneCurve(Page& page, const ToneCurve& curve);

}  // namespace quillon
