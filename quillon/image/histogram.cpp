// histogram.cpp — see histogram.h.
//
// Otsu's method: for every candidate threshold t, the between-class variance
// w0 * w1 * (m0 - m1)^2 of the levels <= t and > t; the t that maximises it wins (the
// lowest such t on ties). Sums are kept in doubles exactly as integers up to 2^53.
//
// Neighbouring samples are counted into four tables, since a page is mostly paper of one
// level and increments of one counter would wait on each other. A page holds at most 2^31
// pixels, so 32-bit table entries cannot overflow. 1-bit rows read every pixel are counted
// a byte at a time by population count.
#include "quillon/image/histogram.h"

#include <algorithm>
#include <bit>

#include "quillon/image/grey.h"

namespace quillon {
namespace {
constexpr std::int64_t kSampleTarget = 1 << 20;  // points the default grid looks at
constexpr int kPartTables = 4;

struct PartCounts {
    std::array<std::array<std::uint32_t, 256>, kPartTables> part{};

    // Levels at 0, step, 2 step, ... below `end` (in samples of `pixelBytes` bytes).
    template <typename Level>
    void add(const std::uint8_t* row, int end, int step, int pixelBytes, Level level) {
        const int s = step * pixelBytes;
        int x = 0;
        const std::uint8_t* p = row;
        for (; x + 3 * step < end; x += 4 * step, p += 4 * s) {
            ++part[0][level(p)];
            ++part[1][level(p + s)];
            ++part[2][level(p + 2 * s)];
            ++part[3][level(p + 3 * s)];
        }
        for (; x < end; x += step, p += s)
            ++part[0][level(p)];
    }

    Histogram total() const {
        Histogram h;
        for (int i = 0; i < 256; ++i)
            for (const auto& table : part)
                h.count[i] += table[i];
        return h;
    }
};

void addBitRow(const Page& page, int y, int step, Histogram& h) {
    const std::uint8_t* row = page.row(y);
    if (step > 1) {
        for (int x = 0; x < page.width; x += step)
            ++h.count[bitAt(row, x) ? 255 : 0];
        return;
    }
    std::uint64_t white = 0;
    const int whole = page.width / 8;
    for (int b = 0; b < whole; ++b)
        white += static_cast<unsigned>(std::popcount(row[b]));
    for (int x = whole * 8; x < page.width; ++x)
        white += bitAt(row, x);
    h.count[255] += white;
    h.count[0] += static_cast<std::uint64_t>(page.width) - white;
}

}  // namespace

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

Histogram levelHistogram(const Page& page, int step) {
    step = std::max(1, step);
    if (page.bpp == 1) {
        Histogram h;
        for (int y = 0; y < page.height; y += step)
            addBitRow(page, y, step, h);
        return h;
    }
    PartCounts counts;
    for (int y = 0; y < page.height; y += step) {
        if (page.bpp == 8)
            counts.add(page.row(y), page.width, step, 1, [](const std::uint8_t* p) { return *p; });
        else
            counts.add(page.row(y), page.width, step, 3, [](const std::uint8_t* p) { return luminance(p); });
    }
    return counts.total();
}

Histogram levelHistogram(const Page& page) {
    if (page.bpp == 1)
        return levelHistogram(page, 1);  // whole bytes are counted at once: no need to sample
    const std::int64_t pixels = static_cast<std::int64_t>(page.width) * page.height;
    int step = 1;
    while (pixels / (static_cast<std::int64_t>(step) * step) > kSampleTarget)
        ++step;
    return levelHistogram(page, step);
}

Histogram levelHistogram(const std::uint8_t* levels, std::size_t count) {
    PartCounts counts;
    // Runs longer than an int are counted in slices.
    constexpr std::size_t kSlice = std::size_t{1} << 30;
    for (std::size_t done = 0; done < count; done += kSlice)
        counts.add(levels + done, static_cast<int>(std::min(kSlice, count - done)), 1, 1,
                   [](const std::uint8_t* p) { return *p; });
    return counts.total();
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
