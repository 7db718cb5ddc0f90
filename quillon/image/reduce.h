// reduce.h — small grey copies of a page, for the operations that search it.
//
//   GreyImage                    8-bit levels, rows packed with no padding
//   reduceToGrey(page, factor)   block-averaged grey copy, each side divided by `factor`
//
// The skew finder and the crop box look at a reduced copy: at 50 to 100 dpi the text lines
// and the paper's edges are still plain, and the search costs a small fraction of a pass
// over the page.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/page.h"

namespace quillon {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

// Averages `factor` x `factor` blocks (partial blocks at the right and bottom edges are
// dropped). A factor of 1 gives a plain grey copy.
GreyImage reduceToGrey(const Page& page, int factor);

}  // namespace quillon
