// geometry_peers.h — the same pixels handed to the peer libraries the geometry benches
// compare against: Leptonica (pixFindSkew, pixRotate) and OpenCV (warpAffine).
#pragma once

#include "quillon/page.h"

#include <leptonica/allheaders.h>
#include <opencv2/core.hpp>

namespace geometry_bench {

// A Leptonica image of the page (1-bit with 1 black, as Leptonica has it; 8 or 32 bpp).
PIX* toPix(const quillon::Page& page);

// An OpenCV matrix over the page's own rows (no copy): CV_8UC1 or CV_8UC3.
cv::Mat toMat(quillon::Page& page);

}  // namespace geometry_bench
