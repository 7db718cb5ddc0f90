// paper.h — the paper's level and colour, one rule for every operation that paints paper or
// measures ink against it.
//
//   paperLevel(hist)        the most frequent level above Otsu's threshold (smoothed)
//   coarsePaperLevel(page)  the same from a coarse grid of samples, for the detectors
//   paperColour(page, lvl)  per-channel mean of the colour pixels near that level; grey
//                           pages give the level itself in all three, 1-bit pages white
//   paintPaper(page, y, x0, x1, paper)
#pragma once

#include <array>
#include <cstdint>

#include "quillon/image/histogram.h"
#include "quillon/page.h"

namespace quillon {

int paperLevel(const Histogram& hist);
int coarsePaperLevel(const Page& page);

struct PaperColour {
    std::array<std::uint8_t, 3> bgr{255, 255, 255};  // grey pages: the level three times
};
PaperColour paperColour(const Page& page, int level);

// Paints pixels of a row [x0, x1) with the paper: white on 1-bit, the level or colour else.
void paintPaper(Page& page, int y, int x0, int x1, const PaperColour& paper);

}  // namespace quillon
