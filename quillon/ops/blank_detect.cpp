// blank_detect.cpp — decides whether the output page is blank and how much content it has.
//
// Content is measured on a grid of cells of about 1/32 in inside a 3 % border: a cell is
// content when ink of a component larger than a speck falls in it. Counting cells rather
// than ink pixels makes one typed line weigh what it covers, not the few percent of
// its area that thin strokes blacken, and keeps the figure stable across fonts.
// Ink on a grey or colour page is what lies below both Otsu's split and the paper's level
// less a margin, so the grain of an empty sheet never counts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "quillon/image/components.h"
#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {
constexpr double kBorderFraction = 0.03;
constexpr double kCellInches = 1.0 / 32;
constexpr double kSpeckInches = 0.015;  // specks: components no larger than this square
constexpr int kDpiWhenUnknown = 200;
constexpr int kInkDepth = 40;  // levels below the paper that ink must reach

int cellSide(int dpi) {
    return std::max(1, static_cast<int>(std::lround((dpi > 0 ? dpi : kDpiWhenUnknown) * kCellInches)));
}

std::uint64_t speckArea(const Page& page) {
    const int dpi = page.xDpi > 0 ? page.xDpi : kDpiWhenUnknown;
    const double side = dpi * kSpeckInches;
    return static_cast<std::uint64_t>(std::max(2.0, side * side));
}
}  // namespace

int blankDetect(Page& page, OpContext& ctx) {
    if (!ctx.settings.blankDetect)
        return 0;
    Page mask;
    if (page.bpp != 1) {
        const Histogram& levels = ctx.levels(page);
        const int ink = std::min(otsuThreshold(levels), paperLevel(levels) - kInkDepth);
        Page grey = page.bpp == 8 ? Page{} : toGrey(page);
        if (page.bpp == 24 && !grey.pixels)
            return QUILLON_ERR_MEMORY;
        mask = packBits(page.bpp == 8 ? page : grey, ink);
        if (!mask.pixels)
            return QUILLON_ERR_MEMORY;
    }
    const Page& bw = page.bpp == 1 ? page : mask;
    const int left = static_cast<int>(std::lround(bw.width * kBorderFraction));
    const int top = static_cast<int>(std::lround(bw.height * kBorderFraction));
    const int innerW = bw.width - 2 * left, innerH = bw.height - 2 * top;
    const int cw = cellSide(page.xDpi), ch = cellSide(page.yDpi);
    const int cellsX = (innerW + cw - 1) / cw, cellsY = (innerH + ch - 1) / ch;
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(cellsX) * cellsY, 0);

    const Components parts = findComponents(bw);
    const std::uint64_t speck = speckArea(page);
    std::uint64_t content = 0;
    for (std::size_t i = 0; i < parts.runs.size(); ++i) {
        const Run& r = parts.runs[i];
        if (r.y < top || r.y >= top + innerH || parts.area(i) <= speck)
            continue;
        const int x0 = std::max(r.x0, left) - left, x1 = std::min(r.x1, left + innerW) - left;
        if (x0 >= x1)
            continue;
        std::uint8_t* cells = marked.data() + static_cast<std::size_t>((r.y - top) / ch) * cellsX;
        for (int c = x0 / cw; c <= (x1 - 1) / cw; ++c) {
            content += cells[c] == 0;
            cells[c] = 1;
        }
    }
    const double total = static_cast<double>(cellsX) * cellsY;
    BlankPage blank;
    blank.contentPercent = total > 0 ? 100.0 * static_cast<double>(content) / total : 0;
    blank.isBlank = blank.contentPercent < ctx.settings.blankThreshold;
    ctx.result.blank = blank;
    return 0;
}

}  // namespace quillon
