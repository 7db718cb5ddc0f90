// paper.h — the paper's level: the histogram's main light peak.
//
//   paperLevel(hist)        the most frequent level above Otsu's threshold (smoothed)
//   paperColour(page, lvl)  per-channel mean of the pixels near that level; grey and 1-bit
//                           pages give the level itself (255 on 1-bit)
#pragma once

#include <array>
#include <cstdint>

#include "quillon/image/histogram.h"
#include "quillon/page.h"

namespace quillon {

int paperLevel(const Histogram& hist);

struct PaperColour {
    std::array<std::uint8_t, 3> bgr;
};
PaperColour paperColour(const Page& page, int level);

// Paints pixels of a row [x0, x1) with the paper: white on 1-bit, the level or colour else.
void paintPaper(Page& page, int y, int x0, int x1, const PaperColour& paper);

}  // namespace quillon
