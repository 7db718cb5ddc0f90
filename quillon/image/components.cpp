// components.cpp — see components.h.
#include "quillon/image/components.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

// Pixels 64 k .. 64 k + 63 of a row of `width` pixels, the first in the top bit, black as 1;
// pixels past the row's end read as white, and bytes past it are not read.
std::uint64_t blackWord(const std::uint8_t* row, int k, int width) {
    const int first = k * 8, bytes = (width + 7) >> 3;
    std::uint64_t w = ~std::uint64_t{0};
    if (first + 8 <= bytes)
        std::memcpy(&w, row + first, 8);
    else
        std::memcpy(&w, row + first, static_cast<std::size_t>(bytes - first));
    w = ~__builtin_bswap64(w);
    const int valid = width - k * 64;
    if (valid < 64)
        w &= ~(~std::uint64_t{0} >> valid);
    return w;
}

// A run starts and ends where a pixel differs from the one before it (white before the
// row), so the row is read a word at a time and only its changes are visited.
void findRuns(const Page& bw, std::vector<Run>& runs, std::vector<std::size_t>& rowStart) {
    rowStart.assign(bw.height + 1, 0);
    const int words = (bw.width + 63) / 64;
    for (int y = 0; y < bw.height; ++y) {
        rowStart[y] = runs.size();
        const std::uint8_t* row = bw.row(y);
        std::uint64_t before = 0;  // the last pixel of the word before, in the top bit
        int start = -1;
        for (int k = 0; k < words; ++k) {
            const std::uint64_t black = blackWord(row, k, bw.width);
            std::uint64_t changes = black ^ ((black >> 1) | before);
            before = black << 63;
            while (changes) {
                const int at = __builtin_clzll(changes);
                changes &= ~(std::uint64_t{1} << (63 - at));
                if (start < 0) {
                    start = k * 64 + at;
                } else {
                    runs.push_back({y, start, k * 64 + at});
                    start = -1;
                }
            }
        }
        if (start >= 0)
            runs.push_back({y, start, bw.width});
    }
    rowStart[bw.height] = runs.size();
}

std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void unite(std::vector<std::uint32_t>& parent, std::uint32_t a, std::uint32_t b) {
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a == b)
        return;
    if (a < b)
        parent[b] = a;
    else
        parent[a] = b;
}

}  // namespace

Components findComponents(const Page& bw) {
    Components c;
    std::vector<std::size_t> rowStart;
    findRuns(bw, c.runs, rowStart);
    const std::size_t n = c.runs.size();
    c.root.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        c.root[i] = static_cast<std::uint32_t>(i);
    for (int y = 1; y < bw.height; ++y) {
        std::size_t above = rowStart[y - 1];
        const std::size_t aboveEnd = rowStart[y];
        for (std::size_t i = rowStart[y]; i < rowStart[y + 1]; ++i) {
            const Run& r = c.runs[i];
            // Runs above that end before this one's diagonal reach can never touch later ones.
            while (above < aboveEnd && c.runs[above].x1 < r.x0)
                ++above;
            for (std::size_t j = above; j < aboveEnd && c.runs[j].x0 <= r.x1; ++j)
                unite(c.root, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
        }
    }
    c.areas.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        c.root[i] = findRoot(c.root, static_cast<std::uint32_t>(i));
        c.areas[c.root[i]] += static_cast<std::uint64_t>(c.runs[i].x1 - c.runs[i].x0);
    }
    return c;
}

}  // namespace quillon
