// threshold_local.cpp — Sauvola's local threshold.
//
//   binarizeSauvola(grey, side, k)   t = m * (1 + k * (s / 128 - 1))
//
// Mean m and deviation s of the side x side window come from BoxSums (running column sums
// with row prefixes), so the cost does not depend on the window. Thresholds of a row are
// computed into a small buffer and packed straight into the 1-bit output.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/box_sums.h"

namespace quillon {
namespace {
constexpr int kNarrowSums = 255;  // largest side whose sums of squares fit 32 bits
constexpr float kDynamicRange = 128.0f;

template <typename Wide>
Page sauvola(const Page& grey, int side, double k) {
    Page bw = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    if (!bw.pixels)
        return bw;
    BoxSums<Wide> sums(grey, side);
    std::vector<std::int16_t> threshold(grey.width);
    const float kf = static_cast<float>(k);
    for (int y = 0; y < grey.height; ++y) {
        sums.advance();
        for (int x = 0; x < grey.width; ++x) {
            const float n = static_cast<float>(sums.count(x));
            const float m = static_cast<float>(sums.sum(x)) / n;
            const float var = std::max(0.0f, static_cast<float>(sums.squares(x)) / n - m * m);
            const float t = m * (1.0f + kf * (std::sqrt(var) / kDynamicRange - 1.0f));
            threshold[x] = static_cast<std::int16_t>(std::clamp(std::floor(t), -1.0f, 255.0f));
        }
        std::uint8_t* out = bw.row(y);
        std::memset(out, 0, bw.stride);
        packRowPerPixel(grey.row(y), threshold.data(), grey.width, out);
    }
    return bw;
}
}  // namespace

Page binarizeSauvola(const Page& grey, int side, double k) {
    return side <= kNarrowSums ? sauvola<std::uint32_t>(grey, side, k)
                               : sauvola<std::uint64_t>(grey, side, k);
}

}  // namespace quillon
