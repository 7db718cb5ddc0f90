// histogram.cpp — see histogram.h.
//
// Otsu's method: for every candidate threshold t, the between-class variance
// w0 * w1 * (m0 - m1)^2 of the levels <= t and > t; the t that maximises it wins (the
// lowest such t on ties). Sums are kept in doubles exactly as integers up to 2^53.
//
// The sampled histogram reads every step-th row and column. Neighbouring samples are
// counted into four tables, since a page is mostly paper of one level and increments of
// one counter would wait on each other.
#include "quillon/image/histogram.h"

#include <algorithm>

#include "quillon/image/grey.h"

namespace quillon {
namespace {
constexpr std::int64_t kSampleTarget = 1 << 20;  // points a sampled histogram looks at
constexpr int kPartTables = 4;
}

std::uint64_t Histogram::total() const {
    std::uint64_t n = 0;
    for (auto c : count)
        n += c;
    return n;
}

Histogram Histogram::mapped(const ToneCurve& curve) const {
    Histogram h;
    for (int i = 0; i < 256; ++i)
        h.count[curve.level[i]] += count[i];
    return h;
}

Histogram levelHistogram(const Page& page) {
    Histogram h;
    if (page.bpp == 1) {
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                ++h.count[bitAt(page.row(y), x) ? 255 : 0];
        return h;
    }
    const std::int64_t pixels = static_cast<std::int64_t>(page.width) * page.height;
    int step = 1;
    while (pixels / (static_cast<std::int64_t>(step) * step) > kSampleTarget)
        ++step;
    // Four neighbouring samples go to four tables: a page is mostly paper of one level, and
    // consecutive increments of one counter would wait on each other.
    std::array<std::array<std::uint32_t, 256>, kPartTables> part{};
    const int pixelBytes = page.bpp / 8;
    for (int y = 0; y < page.height; y += step) {
        const std::uint8_t* row = page.row(y);
        int x = 0;
        if (page.bpp == 8) {
            for (; x + 3 * step < page.width; x += 4 * step) {
                ++part[0][row[x]];
                ++part[1][row[x + step]];
                ++part[2][row[x + 2 * step]];
                ++part[3][row[x + 3 * step]];
            }
        } else {
            const int s = step * pixelBytes;
            for (; x + 3 * step < page.width; x += 4 * step) {
                const std::uint8_t* p = row + x * pixelBytes;
                ++part[0][luminance(p)];
                ++part[1][luminance(p + s)];
                ++part[2][luminance(p + 2 * s)];
                ++part[3][luminance(p + 3 * s)];
            }
        }
        for (; x < page.width; x += step)
            ++part[0][pixelBytes == 1 ? row[x] : luminance(row + 3 * x)];
    }
    for (int i = 0; i < 256; ++i)
        for (const auto& table : part)
            h.count[i] += table[i];
    return h;
}

Histogram fullLevelHistogram(const Page& page) {
    // Four tables break the store-to-load chain when neighbouring pixels share a level.
    std::array<std::array<std::uint32_t, 256>, kPartTables> part{};
    Histogram h;
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* row = page.row(y);
        int x = 0;
        for (; x + 4 <= page.width; x += 4) {
            ++part[0][row[x]];
            ++part[1][row[x + 1]];
            ++part[2][row[x + 2]];
            ++part[3][row[x + 3]];
        }
        for (; x < page.width; ++x)
            ++part[0][row[x]];
        if ((y & 1023) == 1023 || y == page.height - 1) {
            for (int i = 0; i < 256; ++i)
                h.count[i] += std::uint64_t{part[0][i]} + part[1][i] + part[2][i] + part[3][i];
            part = {};
        }
    }
    return h;
}

int otsuThreshold(const Histogram& hist) {
    double total = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        total += static_cast<double>(hist.count[i]);
        sum += static_cast<double>(i) * static_cast<double>(hist.count[i]);
    }
    if (total == 0)
        return 127;
    double w0 = 0, sum0 = 0, best = -1;
    int threshold = 0;
    for (int t = 0; t < 255; ++t) {
        w0 += static_cast<double>(hist.count[t]);
        sum0 += static_cast<double>(t) * static_cast<double>(hist.count[t]);
        const double w1 = total - w0;
        if (w0 == 0 || w1 == 0)
            continue;
        const double m0 = sum0 / w0, m1 = (sum - sum0) / w1;
        const double between = w0 * w1 * (m0 - m1) * (m0 - m1);
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

int percentileLevel(const Histogram& hist, double fraction) {
    const double target = fraction * static_cast<double>(hist.total());
    double seen = 0;
    for (int i = 0; i < 256; ++i) {
        seen += static_cast<double>(hist.count[i]);
        if (seen >= target && seen > 0)
            return i;
    }
    return 255;
}

}  // namespace quillon
