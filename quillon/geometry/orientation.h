// orientation.h — finding the quarter turn that sets a page's text upright.
//
//   findOrientation(page)   the clockwise turn (0, 90, 180 or 270) that makes the text
//                           upright, its confidence, and whether the evidence is clear
//
// Works on Latin text: lines of letters with more ascenders than descenders. Pages without
// enough such text (photographs, blank pages, a lone line, all-capital lines, tables of
// digits) come back undecided.
#pragma once

#include "quillon/page.h"

namespace quillon::geometry {

struct Orientation {
    int turn = 0;           // clockwise degrees, the best guess even when undecided
    double confidence = 0;  // |up - down| / sqrt(up + down): ascenders and marks over the
                            // band against descenders and marks under it
    bool decided = false;   // the evidence is clear enough to turn the page
};

// Throws std::bad_alloc when memory is short (the C entry point turns it into a status).
Orientation findOrientation(const Page& page);

}  // namespace quillon::geometry
