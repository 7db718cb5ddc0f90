// components.h — 8-connected components of the black pixels of a 1-bit page.
//
//   Components c = findComponents(bw)   runs of black pixels, joined into components
//   c.area(run)                         pixels in the component of a run
//   c.runs                              every run: row, first and one-past-last column
//
// Runs are found a 64-bit word at a time and joined by union-find with the runs of the
// row above that touch them (diagonal neighbours included), so the cost follows the
// number of runs, not of pixels: a text page has a few per character and row.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/page.h"

namespace quillon {

struct Run {
    int y;
    int x0, x1;  // [x0, x1)
};

struct Components {
    std::vector<Run> runs;
    std::vector<std::uint32_t> root;   // per run: its component's representative run
    std::vector<std::uint64_t> areas;  // per representative run: pixels of the component

    std::uint64_t area(std::size_t run) const { return areas[root[run]]; }
};

// Throws std::bad_alloc when memory is short (the C entry point turns it into a status).
Components findComponents(const Page& bw);

}  // namespace quillon
