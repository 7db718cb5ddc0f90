// methods.h — the binarizations the bench compares, each turning a page into an ink mask.
//
//   startEngine()   Quillon_Init, once before the engine's methods run
//   methods()       the columns of every table, in order, with the settings they stand for
//
// Our two methods go through the engine's C interface (engine/quillon.h) with a settings
// line, exactly as a program would call it, so this bench never changes when the engine's
// insides do. A colour page is given to the engine in colour; it picks its own grey.
//
// The peers are Leptonica's, independent of our engine, on the page's grey:
//   otsu           one global Otsu threshold (pixOtsuAdaptiveThreshold, one tile, no score slack)
//   sv.20/31       pixSauvolaBinarize, k 0.2, window 31 px
//   sv.20/.1in     the same, window a tenth of an inch at the page's resolution
//   sv.34/31       k 0.34, window 31 px
//   sv.34/.1in     k 0.34, window a tenth of an inch
//   recipe         pixBackgroundNormSimple, then pixContrastNorm (tiles 100 x 100 px, minimum
//                  difference 55, smoothing 1), then pixOtsuAdaptiveThreshold (tiles 2000 px,
//                  no smoothing, score fraction 0.1)
//   fixed128       every level below 128 is ink
// Leptonica's windows are odd (2 x half + 1): a tenth of an inch is 31 px at 300 dpi (the
// same as the fixed window), 21 px at 200 dpi, and 31 px when the page has no resolution,
// as the engine takes it.
#pragma once

#include <string>
#include <vector>

#include "planes.h"

namespace quality {

struct Outcome {
    Mask ink;
    std::string note;  // what the engine warned of, or why a method failed; empty otherwise
};

struct Method {
    const char* name;
    Outcome (*run)(const Page& page);
};

void startEngine();
const std::vector<Method>& methods();

}  // namespace quality
