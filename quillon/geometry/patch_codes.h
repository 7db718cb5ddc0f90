// patch_codes.h — the four-bar separator codes.
//
//   detectPatchCodes(page, maxAngle)   every patch code found near the page's leading edge
//
// A code is four bars parallel to the top edge, read downwards: wide bars 0.20 in, narrow
// bars and spaces 0.08 in. Measures come from the page's vertical resolution (200 dpi when
// it has none). A code that does not read the same across its length is not reported.
#pragma once

#include "quillon/page.h"
#include "quillon/result.h"

#include <vector>

namespace quillon::geometry {

// `maxAngle` is the skew, in degrees, that the bars may have. Types are "PATCH1", "PATCH2",
// "PATCH3", "PATCH4", "PATCH6" or "PATCHT"; values are empty.
std::vector<Barcode> detectPatchCodes(const Page& page, double maxAngle);

}  // namespace quillon::geometry
