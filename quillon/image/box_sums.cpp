// box_sums.cpp — see box_sums.h. The inner stretch, where the window lies wholly inside
// the row, is one subtraction of two shifted prefix arrays and vectorizes.
#include "quillon/image/box_sums.h"

#include <algorithm>

namespace quillon {

void windowSums(const ColumnSums& cols, int radius, std::vector<std::uint32_t>& prefix,
                std::int32_t* out) {
    const int w = static_cast<int>(cols.sum.size());
    prefix.resize(w + 1);
    std::uint32_t running = 0;
    prefix[0] = 0;
    for (int x = 0; x < w; ++x) {
        running += cols.sum[x];
        prefix[x + 1] = running;
    }
    const std::uint32_t* p = prefix.data();
    const int innerFrom = std::min(radius, w), innerTo = std::max(innerFrom, w - radius - 1);
    for (int x = 0; x < innerFrom; ++x)
        out[x] = static_cast<std::int32_t>(p[std::min(w, x + radius + 1)] - p[0]);
    for (int x = innerFrom; x < innerTo; ++x)
        out[x] = static_cast<std::int32_t>(p[x + radius + 1] - p[x - radius]);
    for (int x = innerTo; x < w; ++x)
        out[x] = static_cast<std::int32_t>(p[std::min(w, x + radius + 1)] - p[std::max(0, x - radius)]);
}

void windowSums64(const ColumnSums& cols, int radius, std::vector<std::uint64_t>& prefix, double* out) {
    const int w = static_cast<int>(cols.sum.size());
    prefix.resize(w + 1);
    std::uint64_t running = 0;
    prefix[0] = 0;
    for (int x = 0; x < w; ++x) {
        running += cols.sum[x];
        prefix[x + 1] = running;
    }
    for (int x = 0; x < w; ++x)
        out[x] = static_cast<double>(prefix[std::min(w, x + radius + 1)] - prefix[std::max(0, x - radius)]);
}

void windowColumns(int width, int radius, std::int32_t* out) {
    for (int x = 0; x < width; ++x)
        out[x] = std::min(width, x + radius + 1) - std::max(0, x - radius);
}

}  // namespace quillon
