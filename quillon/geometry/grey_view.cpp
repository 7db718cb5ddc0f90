// grey_view.cpp — grey rows, reduced grey copies and the paper's level.
//
// 1-bit rows are counted a byte at a time through small tables (white bits per group of
// 1, 2, 4 or 8 pixels), which keeps the reduced copy of a 1-bit page cheap: it is the first
// step of every skew search.
#include "quillon/geometry/grey_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillon::geometry {

namespace {

// Byte -> its 8 pixels as grey levels.
struct BitExpansion {
    std::array<std::array<std::uint8_t, 8>, 256> levels{};
    BitExpansion() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) levels[b][i] = (b >> (7 - i)) & 1 ? 255 : 0;
    }
};
const BitExpansion& bitExpansion() {
    static const BitExpansion table;
    return table;
}

// White pixels in each group of 1, 2, 4 or 8 bits of a byte, looked up rather than counted:
// a portable build has no population-count instruction.
struct GroupCounts {
    // counts[log2(group)][byte][index]
    std::array<std::array<std::array<std::uint8_t, 8>, 256>, 4> counts{};
    GroupCounts() {
        for (int level = 0; level < 4; ++level) {
            const int group = 1 << level;
            for (int b = 0; b < 256; ++b)
                for (int i = 0; i < 8 / group; ++i) {
                    const int bits = (b >> (8 - group * (i + 1))) & ((1 << group) - 1);
                    int n = 0;
                    for (int k = 0; k < group; ++k) n += (bits >> k) & 1;
                    counts[level][b][i] = static_cast<std::uint8_t>(n);
                }
        }
    }
};
const GroupCounts& groupCounts() {
    static const GroupCounts table;
    return table;
}

void addBitRow(const std::uint8_t* row, int outWidth, int factor, std::uint32_t* sums) {
    const int level = factor == 1 ? 0 : factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : -1;
    if (level >= 0) {
        const auto& table = groupCounts().counts[level];
        const int groupsPerByte = 8 / factor;
        const int wholeBytes = outWidth / groupsPerByte;
        for (int b = 0; b < wholeBytes; ++b) {
            const auto& c = table[row[b]];
            std::uint32_t* s = sums + b * groupsPerByte;
            for (int g = 0; g < groupsPerByte; ++g) s[g] += c[g];
        }
        for (int g = wholeBytes * groupsPerByte; g < outWidth; ++g)
            sums[g] += table[row[g / groupsPerByte]][g % groupsPerByte];
        return;
    }
    for (int x = 0; x < outWidth * factor; ++x) sums[x / factor] += (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

void greyRow(const Page& page, int y, std::uint8_t* out) {
    const std::uint8_t* row = page.row(y);
    switch (page.bpp) {
    case 8:
        std::memcpy(out, row, page.width);
        return;
    case 24:
        for (int x = 0; x < page.width; ++x) out[x] = luminance(row + 3 * x);
        return;
    default: {
        const auto& table = bitExpansion().levels;
        const int whole = page.width / 8;
        for (int b = 0; b < whole; ++b) std::memcpy(out + 8 * b, table[row[b]].data(), 8);
        for (int x = whole * 8; x < page.width; ++x)
            out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        return;
    }
    }
}

GreyImage reduceToGrey(const Page& page, int factor) {
    GreyImage out;
    factor = std::max(1, factor);
    out.width = page.width / factor;
    out.height = page.height / factor;
    if (out.width <= 0 || out.height <= 0) return GreyImage{};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    if (factor == 1 && page.bpp == 8) {
        for (int y = 0; y < out.height; ++y) std::memcpy(out.row(y), page.row(y), out.width);
        return out;
    }
    std::vector<std::uint32_t> sums(out.width);
    std::vector<std::uint8_t> grey(page.bpp == 1 ? 0 : page.width);
    // 1-bit sums count white pixels, grey sums add levels; either way the mean level is a
    // multiplication and a shift (no division per pixel).
    const std::uint64_t area = static_cast<std::uint64_t>(factor) * factor;
    const std::uint64_t multiplier = ((page.bpp == 1 ? 255ull : 1ull) << 24) / area;
    constexpr std::uint64_t kHalf = 1ull << 23;
    for (int oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int k = 0; k < factor; ++k) {
            const int y = oy * factor + k;
            if (page.bpp == 1) {
                addBitRow(page.row(y), out.width, factor, sums.data());
                continue;
            }
            greyRow(page, y, grey.data());
            const std::uint8_t* g = grey.data();
            for (int ox = 0; ox < out.width; ++ox, g += factor)
                for (int i = 0; i < factor; ++i) sums[ox] += g[i];
        }
        std::uint8_t* dst = out.row(oy);
        for (int ox = 0; ox < out.width; ++ox)
            dst[ox] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sums[ox] * multiplier + kHalf) >> 24));
    }
    return out;
}

std::array<std::uint32_t, 256> greyHistogram(const Page& page, int step) {
    std::array<std::uint32_t, 256> histogram{};
    step = std::max(1, step);
    // Only the sampled pixels are converted: a whole colour row would cost `step` times more.
    for (int y = 0; y < page.height; y += step) {
        const std::uint8_t* row = page.row(y);
        switch (page.bpp) {
        case 8:
            for (int x = 0; x < page.width; x += step) ++histogram[row[x]];
            break;
        case 24:
            for (int x = 0; x < page.width; x += step) ++histogram[luminance(row + 3 * x)];
            break;
        default:
            for (int x = 0; x < page.width; x += step) ++histogram[(row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0];
        }
    }
    return histogram;
}

int otsuThreshold(const std::array<std::uint32_t, 256>& histogram) {
    double total = 0, weighted = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[i];
        weighted += static_cast<double>(i) * histogram[i];
    }
    if (total == 0) return 128;
    double below = 0, belowWeighted = 0, best = -1;
    int threshold = 128;
    for (int t = 0; t < 255; ++t) {
        below += histogram[t];
        belowWeighted += static_cast<double>(t) * histogram[t];
        const double above = total - below;
        if (below == 0 || above == 0) continue;
        const double meanBelow = belowWeighted / below;
        const double meanAbove = (weighted - belowWeighted) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = t + 1;  // levels below `threshold` are the dark class
        }
    }
    return threshold;
}

int lightPeak(const std::array<std::uint32_t, 256>& histogram) {
    // Smooth over 5 levels so that a noisy paper still shows one peak, then take the
    // brightest peak holding at least a fifth of the tallest one.
    std::array<double, 256> smooth{};
    double tallest = 0;
    for (int i = 0; i < 256; ++i) {
        double sum = 0;
        for (int k = std::max(0, i - 2); k <= std::min(255, i + 2); ++k) sum += histogram[k];
        smooth[i] = sum;
        tallest = std::max(tallest, sum);
    }
    if (tallest == 0) return 255;
    for (int i = 255; i >= 0; --i) {
        const bool peak = (i == 255 || smooth[i] >= smooth[i + 1]) && (i == 0 || smooth[i] >= smooth[i - 1]);
        if (peak && smooth[i] >= tallest / 5) return i;
    }
    return static_cast<int>(std::max_element(smooth.begin(), smooth.end()) - smooth.begin());
}

PaperLevel paperLevel(const Page& page) {
    PaperLevel level;
    if (page.width <= 0 || page.height <= 0 || !page.pixels) return level;
    const int step = std::max(1, std::min(page.width, page.height) / 256);
    if (page.bpp == 1) {
        std::size_t white = 0, total = 0;
        const std::size_t fullBytes = page.width / 8;
        const auto& ones = groupCounts().counts[3];
        for (int y = 0; y < page.height; y += step) {
            const std::uint8_t* row = page.row(y);
            for (std::size_t b = 0; b < fullBytes; ++b) white += ones[row[b]][0];
            total += fullBytes * 8;
        }
        level.bit = white * 2 >= total ? 1 : 0;
        level.grey = level.bit ? 255 : 0;
        level.bgr = {level.grey, level.grey, level.grey};
        return level;
    }
    const auto histogram = greyHistogram(page, step);
    level.grey = static_cast<std::uint8_t>(lightPeak(histogram));
    level.bgr = {level.grey, level.grey, level.grey};
    if (page.bpp != 24) return level;
    // Colour paper: average the pixels whose luminance sits at the paper's peak.
    std::array<std::uint64_t, 3> sums{};
    std::uint64_t count = 0;
    for (int y = 0; y < page.height; y += step) {
        const std::uint8_t* row = page.row(y);
        for (int x = 0; x < page.width; x += step) {
            const std::uint8_t* p = row + 3 * x;
            if (std::abs(luminance(p) - level.grey) > 3) continue;
            for (int c = 0; c < 3; ++c) sums[c] += p[c];
            ++count;
        }
    }
    if (count > 0)
        for (int c = 0; c < 3; ++c) level.bgr[c] = static_cast<std::uint8_t>((sums[c] + count / 2) / count);
    return level;
}

}  // namespace quillon::geometry
