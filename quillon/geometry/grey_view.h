// grey_view.h — shared pixel helpers for the geometry operations.
//
//   greyRow(page, y, out)        one row as 8-bit grey (1-bit: 0 or 255; colour: luminance)
//   reduceToGrey(page, factor)   block-averaged grey copy, each side divided by `factor`
//   paperLevel(page)             the paper's level: the histogram's main light peak
//   otsuThreshold(histogram)     the level that best splits a 256-bin histogram in two
//
// The skew finder, the crop box and the patch-code detector all look at grey; colour is
// reduced with the usual luminance weights and 1-bit rows are expanded through a table.
#pragma once

#include "quillon/page.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::geometry {

// Luminance of a blue-green-red pixel, weights 29/150/77 out of 256.
inline std::uint8_t luminance(const std::uint8_t* bgr) {
    return static_cast<std::uint8_t>((bgr[0] * 29 + bgr[1] * 150 + bgr[2] * 77 + 128) >> 8);
}

// Writes `page.width` grey levels of row `y` into `out`.
void greyRow(const Page& page, int y, std::uint8_t* out);

// A reduced grey image, rows packed with no padding.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint8_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width;
    }
};

// Averages `factor` x `factor` blocks (partial blocks at the right and bottom edges are
// dropped). A factor of 1 gives a plain grey copy.
GreyImage reduceToGrey(const Page& page, int factor);

// The paper's level in each form: grey for 8-bit, blue-green-red for colour, and the
// majority bit for 1-bit pages (1 is white).
struct PaperLevel {
    std::uint8_t grey = 255;
    std::array<std::uint8_t, 3> bgr{255, 255, 255};
    int bit = 1;
};
PaperLevel paperLevel(const Page& page);

// 256-bin histogram of grey levels, sampling every `step`-th row and column.
std::array<std::uint32_t, 256> greyHistogram(const Page& page, int step);

int otsuThreshold(const std::array<std::uint32_t, 256>& histogram);

// The brightest well-populated peak of a histogram: the paper under printed content.
int lightPeak(const std::array<std::uint32_t, 256>& histogram);

// Resolution used where a page says none.
constexpr int kAssumedDpi = 200;
inline int effectiveDpi(int dpi) { return dpi > 0 ? dpi : kAssumedDpi; }

}  // namespace quillon::geometry
