// page_frame.cpp — see page_frame.h.
#include "quillon/image/page_frame.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr double kMostOfThePage = 0.9;  // of the samples: a frame over more is a dark sheet

// A line of samples in from the page's edge: the first sample and the steps to the next,
// in the grid's levels and in the flags.
struct EdgeLine {
    std::ptrdiff_t level, levelStep;
    std::size_t flag;
    std::ptrdiff_t flagStep;
    int count, pixels;  // samples, and pixels between two of them
};

// Flags the dark samples in from the start of the line when they span kFrameRun pixels;
// returns how many were not flagged before.
std::size_t markRunFromEdge(const SampleGrid& grid, int split, const EdgeLine& line, std::vector<std::uint8_t>& frame) {
    int run = 0;
    while (run < line.count && grid.levels[line.level + run * line.levelStep] <= split)
        ++run;
    if (run * line.pixels < kFrameRun)
        return 0;
    std::size_t fresh = 0;
    for (int k = 0; k < run; ++k) {
        std::uint8_t& flag = frame[line.flag + k * line.flagStep];
        fresh += flag == 0;
        flag = 1;
    }
    return fresh;
}

}  // namespace

std::vector<std::uint8_t> frameOf(const SampleGrid& grid, int split) {
    const int columns = grid.columns, rows = grid.rows;
    if (columns <= 0 || rows <= 0 || grid.levels == nullptr)
        return {};
    const std::size_t samples = static_cast<std::size_t>(columns) * rows;
    std::vector<std::uint8_t> frame(samples, 0);
    const auto flagAt = [columns](int i, int j) { return static_cast<std::size_t>(j) * columns + i; };
    const auto levelAt = [&grid](int i, int j) { return j * grid.stride + i; };
    std::size_t framed = 0;
    for (int j = 0; j < rows; ++j) {
        framed += markRunFromEdge(grid, split, {levelAt(0, j), 1, flagAt(0, j), 1, columns, grid.across}, frame);
        framed += markRunFromEdge(
            grid, split, {levelAt(columns - 1, j), -1, flagAt(columns - 1, j), -1, columns, grid.across}, frame);
    }
    for (int i = 0; i < columns; ++i) {
        framed +=
            markRunFromEdge(grid, split, {levelAt(i, 0), grid.stride, flagAt(i, 0), columns, rows, grid.down}, frame);
        framed += markRunFromEdge(
            grid, split, {levelAt(i, rows - 1), -grid.stride, flagAt(i, rows - 1), -columns, rows, grid.down}, frame);
    }
    if (framed == 0 || static_cast<double>(framed) > kMostOfThePage * static_cast<double>(samples))
        return {};
    return frame;
}

}  // namespace quillon
