// components.cpp — see components.h.
#include "quillon/image/components.h"

#include <cstring>

namespace quillon {
namespace {

// 64 pixels starting at x, pixel x in the top bit; bits past the row's end read as white.
std::uint64_t loadWord(const std::uint8_t* row, int x, int width) {
    const int byte = x >> 3;
    const int bytes = (width + 7) >> 3;
    std::uint8_t buf[9] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const int n = std::min(9, bytes - byte);
    std::memcpy(buf, row + byte, n);
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | buf[i];
    const int shift = x & 7;
    if (shift)
        w = (w << shift) | (buf[8] >> (8 - shift));
    const int valid = width - x;
    if (valid < 64)
        w |= ~std::uint64_t{0} >> valid;
    return w;
}

// First position >= x whose bit equals `black ? 0 : 1`, or width.
int scanTo(const std::uint8_t* row, int x, int width, bool black) {
    while (x < width) {
        std::uint64_t w = loadWord(row, x, width);
        if (black)
            w = ~w;
        if (w)
            return std::min(width, x + __builtin_clzll(w));
        x += 64;
    }
    return width;
}

void findRuns(const Page& bw, std::vector<Run>& runs, std::vector<std::size_t>& rowStart) {
    rowStart.assign(bw.height + 1, 0);
    for (int y = 0; y < bw.height; ++y) {
        rowStart[y] = runs.size();
        const std::uint8_t* row = bw.row(y);
        int x = scanTo(row, 0, bw.width, true);
        while (x < bw.width) {
            const int end = scanTo(row, x, bw.width, false);
            runs.push_back({y, x, end});
            x = scanTo(row, end, bw.width, true);
        }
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
