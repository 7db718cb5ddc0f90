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

namespace quillon {
namespace {
constexpr int kLargest32BitSide = 181;  // 181^2 * 255^2 < 2^31: window sums of squares fit
constexpr float kDynamicRange = 128.0f;

// Sums of levels and squares over the window's rows, kept as the window moves down.
struct RowWindow {
    ColumnSums sum, squares;
    int rows = 0;
    explicit RowWindow(int width) : sum(width), squares(width) {}

    void enter(const std::uint8_t* row) {
        addRow(sum, [row](int x) { return std::uint32_t{row[x]}; });
        addRow(squares, [row](int x) { return std::uint32_t{row[x]} * row[x]; });
        ++rows;
    }
    void leave(const std::uint8_t* row) {
        removeRow(sum, [row](int x) { return std::uint32_t{row[x]}; });
        removeRow(squares, [row](int x) { return std::uint32_t{row[x]} * row[x]; });
        --rows;
    }
};

void sauvolaRow(const float* s, const float* q, const std::int32_t* columns, int rows, int width,
                float k, std::int16_t* threshold) {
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

Page binarizeSauvola(const Page& grey, int side, double k) {
    Page bw = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    if (!bw.pixels)
        return bw;
    const int w = grey.width, r = side / 2;
    const bool narrow = side <= kLargest32BitSide;
    RowWindow window(w);
    std::vector<std::int32_t> columns(w), sum32(w), sq32(w);
    std::vector<std::uint32_t> prefix32;
    std::vector<std::uint64_t> prefix64;
    std::vector<double> sum64(w), sq64(w);
    std::vector<float> s(w), q(w);
    std::vector<std::int16_t> threshold(w);
    windowColumns(w, r, columns.data());
    for (int y = 0; y < r && y < grey.height; ++y)
        window.enter(grey.row(y));
    for (int y = 0; y < grey.height; ++y) {
        if (y + r < grey.height)
            window.enter(grey.row(y + r));
        if (y - r - 1 >= 0)
            window.leave(grey.row(y - r - 1));
        if (narrow) {
            windowSums(window.sum, r, prefix32, sum32.data());
            windowSums(window.squares, r, prefix32, sq32.data());
            for (int x = 0; x < w; ++x) {
                s[x] = static_cast<float>(sum32[x]);
                q[x] = static_cast<float>(sq32[x]);
            }
        } else {
            windowSums64(window.sum, r, prefix64, sum64.data());
            windowSums64(window.squares, r, prefix64, sq64.data());
            for (int x = 0; x < w; ++x) {
                s[x] = static_cast<float>(sum64[x]);
                q[x] = static_cast<float>(sq64[x]);
            }
        }
        sauvolaRow(s.data(), q.data(), columns.data(), window.rows, w, static_cast<float>(k),
                   threshold.data());
        std::uint8_t* out = bw.row(y);
        std::memset(out, 0, bw.stride);
        packRowPerPixel(grey.row(y), threshold.data(), w, out);
    }
    return bw;
}

}  // namespace quillon
