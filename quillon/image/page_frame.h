// page_frame.h — the dark frame that a scanner's lid or table leaves around a sheet.
//
//   std::vector<std::uint8_t> frame = frameOf(grid, split)
//                                     which of a grid's samples are the frame
//
// The method. A frame is as dark as ink but wider than any stroke, and it reaches the
// page's edge: along each row of the grid from both ends, and down each column from both
// ends, the samples darker than the split are counted in from the edge, and a run that
// covers kFrameRun pixels or more is the frame. A stroke cut by the page's edge is shorter,
// and a shadow or a stain that the flattening divided out is not dark. Measured with its
// frame, a page would take the frame's level for its ink's; the frame itself is left as it
// is, dark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon {

constexpr int kFrameRun = 32;  // pixels of dark in from the page's edge

// Levels sampled `across` pixels apart along a row and `down` pixels apart down a column.
struct SampleGrid {
    const std::uint8_t* levels = nullptr;  // the top row's first sample
    int columns = 0, rows = 0;
    std::ptrdiff_t stride = 0;  // from a row's first sample to the next row's
    int across = 1, down = 1;
};

// One flag per sample, `columns` to a row, 1 on the frame; empty when there is no frame, or
// when it would be nearly the whole grid (a dark sheet, or a page that is all ink).
std::vector<std::uint8_t> frameOf(const SampleGrid& grid, int split);

}  // namespace quillon
