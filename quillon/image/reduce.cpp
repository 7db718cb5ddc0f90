// reduce.cpp — see reduce.h.
//
// 1-bit rows are counted a byte at a time through small tables (white bits per group of
// 1, 2, 4 or 8 pixels), which keeps the reduced copy of a 1-bit page cheap: it is the first
// step of every skew search. Sums of white bits and sums of levels both become a mean level
// by one multiplication and a shift, with no division per pixel.
#include "quillon/image/reduce.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "quillon/image/grey.h"

namespace quillon {
namespace {

// White pixels in each group of 1, 2, 4 or 8 bits of a byte, looked up rather than counted:
// a portable build has no population-count instruction.
// kGroupCounts[log2(group)][byte][index]
constexpr auto kGroupCounts = [] {
    std::array<std::array<std::array<std::uint8_t, 8>, 256>, 4> counts{};
    for (int level = 0; level < 4; ++level) {
        const int group = 1 << level;
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8 / group; ++i) {
                const int bits = (b >> (8 - group * (i + 1))) & ((1 << group) - 1);
                int n = 0;
                for (int k = 0; k < group; ++k)
                    n += (bits >> k) & 1;
                counts[level][b][i] = static_cast<std::uint8_t>(n);
            }
    }
    return counts;
}();

int groupLevel(int factor) {
    switch (factor) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

void addBitRow(const std::uint8_t* row, int outWidth, int factor, std::uint32_t* sums) {
    const int level = groupLevel(factor);
    if (level < 0) {
        for (int x = 0; x < outWidth * factor; ++x)
            sums[x / factor] += bitAt(row, x);
        return;
    }
    const auto& table = kGroupCounts[level];
    const int groupsPerByte = 8 / factor;
    const int wholeBytes = outWidth / groupsPerByte;
    for (int b = 0; b < wholeBytes; ++b) {
        const auto& c = table[row[b]];
        std::uint32_t* s = sums + b * groupsPerByte;
        for (int g = 0; g < groupsPerByte; ++g)
            s[g] += c[g];
    }
    for (int g = wholeBytes * groupsPerByte; g < outWidth; ++g)
        sums[g] += table[row[g / groupsPerByte]][g % groupsPerByte];
}

}  // namespace

GreyImage reduceToGrey(const Page& page, int factor) {
    GreyImage out;
    factor = std::max(1, factor);
    out.width = page.width / factor;
    out.height = page.height / factor;
    if (out.width <= 0 || out.height <= 0)
        return GreyImage{};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    if (factor == 1 && page.bpp == 8) {
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.row(y), page.row(y), out.width);
        return out;
    }
    std::vector<std::uint32_t> sums(out.width);
    std::vector<std::uint8_t> grey(page.bpp == 1 ? 0 : page.width);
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
                for (int i = 0; i < factor; ++i)
                    sums[ox] += g[i];
        }
        std::uint8_t* dst = out.row(oy);
        for (int ox = 0; ox < out.width; ++ox)
            dst[ox] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (sums[ox] * multiplier + kHalf) >> 24));
    }
    return out;
}

}  // namespace quillon
