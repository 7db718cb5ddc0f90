// skew.h — finding the text lines' skew.
//
//   findSkew(page, maxAngle)      dominant text-line angle within +-maxAngle, with a confidence
//   worthCorrecting(skew)         whether a found skew is large and sure enough to rotate for
//
// Angles are in degrees, positive when the lines rise to the right (the page was turned
// counter-clockwise).
#pragma once

#include "quillon/page.h"

namespace quillon::geometry {

struct Skew {
    double angle = 0;       // degrees
    double confidence = 0;  // best projection score over the average score of the sweep
    bool found = false;     // false on a page with too little content to measure
};

// Smallest correction worth a rotation, and the confidence a rotation needs.
constexpr double kMinCorrectedAngle = 0.05;
constexpr double kMinConfidence = 2.0;

Skew findSkew(const Page& page, double maxAngle);

bool worthCorrecting(const Skew& skew);

}  // namespace quillon::geometry
