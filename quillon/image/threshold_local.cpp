// threshold_local.cpp — Sauvola's local threshold.
//
//   binarizeSauvola(grey, side, k)   t = m * (1 + k * (s / 128 - 1))
//
// Mean m and deviation s of the side x side window come from running column sums of the
// levels and their squares (box_sums.h), so the cost does not depend on the window. A
// row's thresholds are computed into a small buffer, branch-free so the loop vectorizes,
// and packed straight into the 1-bit output.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/box_sums.h"
#include "quillon/image/vector_kernels.h"

namespace quillon {
namespace {
constexpr int kLargest32BitSide = 181;  // 181^2 * 255^2 < 2^31: window sums of squares fit
constexpr float kDynamicRange = 128.0f;

// The levels' sums and squares of a row's windows, in floats, from 32-bit sums where the
// window is small enough and from 64-bit ones where it is not.
class WindowMoments {
public:
    WindowMoments(int width, int radius)
        : radius_(radius),
          narrow_(2 * radius + 1 <= kLargest32BitSide),
          sum_(width),
          squares_(width),
          sum32_(width),
          sq32_(width),
          sum64_(narrow_ ? 0 : width),
          sq64_(narrow_ ? 0 : width) {}

    void slide(const std::uint8_t* entering, const std::uint8_t* leaving) {
        slideLevels(sum_, squares_, entering, leaving);
    }

    // Window sums of the current rows into s and q.
    void sums(float* s, float* q) {
        const int w = static_cast<int>(sum32_.size());
        if (narrow_) {
            windowSums<2>({&sum_, &squares_}, radius_, prefix32_, {sum32_.data(), sq32_.data()}, 0, w);
            for (int x = 0; x < w; ++x) {
                s[x] = static_cast<float>(sum32_[x]);
                q[x] = static_cast<float>(sq32_[x]);
            }
            return;
        }
        windowSums64(sum_, radius_, prefix64_, sum64_.data());
        windowSums64(squares_, radius_, prefix64_, sq64_.data());
        for (int x = 0; x < w; ++x) {
            s[x] = static_cast<float>(sum64_[x]);
            q[x] = static_cast<float>(sq64_[x]);
        }
    }

private:
    int radius_;
    bool narrow_;
    ColumnSums sum_, squares_;
    std::vector<std::int32_t> sum32_, sq32_;
    std::vector<double> sum64_, sq64_;
    std::vector<std::uint32_t> prefix32_;
    std::vector<std::uint64_t> prefix64_;
};

QUILLON_KERNEL_BODY
void sauvolaRow(const float* s, const float* q, const std::int32_t* columns, int rows, int width, float k,
                std::int16_t* threshold) {
    for (int x = 0; x < width; ++x) {
        const float inverse = 1.0f / static_cast<float>(columns[x] * rows);
        const float m = s[x] * inverse;
        float var = q[x] * inverse - m * m;
        var = var > 0.0f ? var : 0.0f;
        float t = m * (1.0f + k * (std::sqrt(var) / kDynamicRange - 1.0f));
        t = t < 255.0f ? t : 255.0f;
        // Shifted so that truncation floors: t is never below 0 here, but may lie just above.
        threshold[x] = static_cast<std::int16_t>(static_cast<int>(t + 1.0f) - 1);
    }
}

}  // namespace

const KernelTable<SauvolaKernels> kSauvolaKernels = {{
    {KernelVariants<sauvolaRow>::baseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {KernelVariants<sauvolaRow>::avx2},
    // avx512: the avx2 kernels
    {KernelVariants<sauvolaRow>::avx2},
#endif
}};

Page binarizeSauvola(const Page& grey, int side, double k) {
    Page bw = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    if (!bw.pixels)
        return bw;
    const int w = grey.width, h = grey.height, r = side / 2;
    WindowMoments window(w, r);
    const std::vector<std::uint8_t> zeros(w, 0);
    const auto rowOrZeros = [&](int y) { return y >= 0 && y < h ? grey.row(y) : zeros.data(); };
    std::vector<std::int32_t> columns(w);
    std::vector<float> s(w), q(w);
    std::vector<std::int16_t> threshold(w);
    windowColumns(w, r, columns.data());
    const SauvolaKernels& kernels = kSauvolaKernels.chosen();
    for (int y = 0; y < r; ++y)
        window.slide(rowOrZeros(y), zeros.data());
    for (int y = 0; y < h; ++y) {
        window.slide(rowOrZeros(y + r), rowOrZeros(y - r - 1));
        window.sums(s.data(), q.data());
        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        kernels.sauvolaRow(s.data(), q.data(), columns.data(), rows, w, static_cast<float>(k), threshold.data());
        std::uint8_t* out = bw.row(y);
        std::memset(out, 0, bw.stride);
        packRowPerPixel(grey.row(y), threshold.data(), w, out);
    }
    return bw;
}

}  // namespace quillon
