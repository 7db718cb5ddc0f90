// resample.cpp — separable resampling with precomputed fixed-point taps.
//
//   resampledSize(page, dpi, width, height)
//   resamplePage(page, dpi)
//
// For every output column (and row) a run of source taps with 14-bit weights is built once:
// the overlap of the output pixel's footprint with each source pixel when shrinking (area
// average), the two neighbours of the mapped centre when enlarging (bilinear). Rows are
// resampled horizontally on demand into a small ring of 16-bit rows (8 bits of fraction
// kept), and each output row is one weighted sum of the ring's rows, so memory stays at a
// few rows whatever the page size.
#include "quillon/geometry/resample.h"

#include "quillon/image/grey.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillon::geometry {

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kKeptFractionBits = 8;  // of the horizontal pass, carried into the vertical one

struct Taps {
    std::vector<int> start, count, offset;
    std::vector<int> weights;
    int widest = 0;
};

void addTap(Taps& taps, int first, const std::vector<double>& w) {
    taps.start.push_back(first);
    taps.count.push_back(static_cast<int>(w.size()));
    taps.offset.push_back(static_cast<int>(taps.weights.size()));
    int sum = 0, largest = 0;
    const std::size_t base = taps.weights.size();
    for (std::size_t i = 0; i < w.size(); ++i) {
        const int q = static_cast<int>(std::lround(w[i] * kWeightOne));
        taps.weights.push_back(q);
        sum += q;
        if (q > taps.weights[base + largest])
            largest = static_cast<int>(i);
    }
    taps.weights[base + largest] += kWeightOne - sum;  // weights add up to exactly one
    taps.widest = std::max(taps.widest, static_cast<int>(w.size()));
}

Taps makeTaps(int in, int out) {
    Taps taps;
    const double scale = static_cast<double>(in) / out;
    std::vector<double> w;
    for (int j = 0; j < out; ++j) {
        w.clear();
        if (out < in) {
            const double from = j * scale, to = std::min<double>(in, (j + 1) * scale);
            const int first = static_cast<int>(std::floor(from));
            for (int i = first; i < in && i < to; ++i) {
                const double overlap = std::min<double>(i + 1, to) - std::max<double>(i, from);
                if (overlap > 0)
                    w.push_back(overlap / scale);
            }
            addTap(taps, first, w);
        } else {
            const double s = std::clamp((j + 0.5) * scale - 0.5, 0.0, in - 1.0);
            const int first = std::min(static_cast<int>(std::floor(s)), in - 1);
            const double f = s - first;
            if (first + 1 < in)
                w = {1.0 - f, f};
            else
                w = {1.0};
            addTap(taps, first, w);
        }
    }
    return taps;
}

// One source row, horizontally resampled, as 16-bit levels with 8 bits of fraction.
void horizontalPass(const Page& page, int y, const Taps& taps, int channels, std::vector<std::uint8_t>& scratch,
                    std::uint16_t* out) {
    const std::uint8_t* src = page.row(y);
    if (page.bpp == 1) {
        greyRow(page, y, scratch.data());
        src = scratch.data();
    }
    const int outWidth = static_cast<int>(taps.start.size());
    constexpr int kDrop = kWeightBits - kKeptFractionBits;
    for (int j = 0; j < outWidth; ++j) {
        const int* w = taps.weights.data() + taps.offset[j];
        const std::uint8_t* p = src + channels * taps.start[j];
        for (int c = 0; c < channels; ++c) {
            int sum = 0;
            for (int k = 0; k < taps.count[j]; ++k)
                sum += w[k] * p[channels * k + c];
            out[channels * j + c] = static_cast<std::uint16_t>((sum + (1 << (kDrop - 1))) >> kDrop);
        }
    }
}

}  // namespace

bool resampledSize(const Page& page, int dpi, int& width, int& height) {
    if (page.xDpi <= 0 || page.yDpi <= 0 || dpi <= 0)
        return false;
    const double w = std::max(1.0, std::round(static_cast<double>(page.width) * dpi / page.xDpi));
    const double h = std::max(1.0, std::round(static_cast<double>(page.height) * dpi / page.yDpi));
    if (w > kMaxSide || h > kMaxSide || w * h > static_cast<double>(kMaxPixels))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

Page resamplePage(const Page& page, int dpi) {
    int width = 0, height = 0;
    if (!page.pixels || !resampledSize(page, dpi, width, height))
        return Page{};
    Page out = makePage(width, height, page.bpp, dpi, dpi);
    if (!out.pixels)
        return out;
    std::memset(out.pixels.get(), 0, out.bytes());
    const int channels = page.bpp == 24 ? 3 : 1;
    const Taps across = makeTaps(page.width, width);
    const Taps down = makeTaps(page.height, height);
    const std::size_t rowLength = static_cast<std::size_t>(channels) * width;
    const int ringSize = down.widest;
    std::vector<std::uint16_t> ring(rowLength * ringSize);
    std::vector<std::uint8_t> scratch(page.bpp == 1 ? page.width : 0);
    std::vector<std::uint32_t> sums(rowLength);
    std::vector<std::uint8_t> levels(rowLength);
    int nextRow = 0;  // first source row not yet in the ring
    constexpr int kShift = kWeightBits + kKeptFractionBits;
    for (int y = 0; y < height; ++y) {
        const int first = down.start[y], count = down.count[y];
        nextRow = std::max(nextRow, first);
        for (; nextRow < first + count; ++nextRow)
            horizontalPass(page, nextRow, across, channels, scratch, ring.data() + rowLength * (nextRow % ringSize));
        std::fill(sums.begin(), sums.end(), 0u);
        const int* w = down.weights.data() + down.offset[y];
        for (int k = 0; k < count; ++k) {
            const std::uint16_t* src = ring.data() + rowLength * ((first + k) % ringSize);
            const std::uint32_t weight = static_cast<std::uint32_t>(w[k]);
            for (std::size_t i = 0; i < rowLength; ++i)
                sums[i] += weight * src[i];
        }
        for (std::size_t i = 0; i < rowLength; ++i)
            levels[i] =
                static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (sums[i] + (1u << (kShift - 1))) >> kShift));
        std::uint8_t* dst = out.row(y);
        if (page.bpp != 1) {
            std::memcpy(dst, levels.data(), rowLength);
            continue;
        }
        for (int x = 0; x < width; ++x)
            if (levels[x] >= 128)
                dst[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    return out;
}

}  // namespace quillon::geometry
