// clarity.cpp — "advanced clarity": binarization of degraded pages.
//
//   binarizeClarity(grey)
//
// The page is first flattened (paper_light.h): divided by the paper's estimated brightness,
// so that shading, shadows and stains wider than a few strokes read as paper, while ink
// keeps its ratio to the paper around it and bold or solid ink stays dark. What is ink is
// then decided on the flattened levels by hysteresis against the page's own ink level:
//
//   - candidates: levels darker than halfway from the paper to the ink, which is where a
//     stroke's edge lies when the ink covers half a pixel;
//   - seeds: levels darker than most of the way to the ink; only ink reaches that deep, not
//     a stain's rim, a crease or the back page showing through;
//   - ink: the 8-connected components of candidates that hold a seed. A stroke is kept
//     whole down to its edges, and a speck, a crease or a show-through stroke on its own is
//     not kept at all.
//
// Each flattened row goes straight into two 1-bit rows (candidates and seeds); the
// components are runs joined by union-find (components.h), so the cost of the hysteresis
// follows the runs of ink, not the pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "quillon/image/binarize.h"
#include "quillon/image/components.h"
#include "quillon/image/grey.h"
#include "quillon/image/paper_light.h"

namespace quillon {
namespace {

constexpr double kEdgeShare = 0.5;  // of the way from the paper to the ink
constexpr double kSeedShare = 0.7;

// Runs are a few pixels to a few hundred long: the partial bytes at their ends are masked,
// the bytes between taken whole.
std::uint8_t fromBit(int x) { return static_cast<std::uint8_t>(0xFF >> (x & 7)); }
std::uint8_t throughBit(int x) { return static_cast<std::uint8_t>(0xFF << (7 - (x & 7))); }

bool anyBlack(const std::uint8_t* row, int x0, int x1) {
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    if (first == last)
        return (~row[first] & fromBit(x0) & throughBit(x1 - 1)) != 0;
    if (~row[first] & fromBit(x0))
        return true;
    for (int b = first + 1; b < last; ++b)
        if (row[b] != 0xFF)
            return true;
    return (~row[last] & throughBit(x1 - 1)) != 0;
}

void blacken(std::uint8_t* row, int x0, int x1) {
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    if (first == last) {
        row[first] &= static_cast<std::uint8_t>(~(fromBit(x0) & throughBit(x1 - 1)));
        return;
    }
    row[first] &= static_cast<std::uint8_t>(~fromBit(x0));
    std::memset(row + first + 1, 0, static_cast<std::size_t>(last - first - 1));
    row[last] &= static_cast<std::uint8_t>(~throughBit(x1 - 1));
}

}  // namespace

Page binarizeClarity(const Page& grey) {
    const PaperLight light = estimatePaperLight(grey, measureTones(grey));
    const FlatTones tones = flatTones(grey, light);
    const int edge = tones.towardsInk(kEdgeShare);
    const int seed = tones.towardsInk(kSeedShare);
    Page candidates = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    Page seeds = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    Page bw = makePage(grey.width, grey.height, 1, grey.xDpi, grey.yDpi);
    if (!candidates.pixels || !seeds.pixels || !bw.pixels)
        return Page{};

    Flattener flattener(light, grey.width);
    std::vector<std::uint8_t> flat(grey.width);
    for (int y = 0; y < grey.height; ++y) {
        flattener.row(grey, y, flat.data());
        packRow(flat.data(), grey.width, edge - 1, candidates.row(y));
        packRow(flat.data(), grey.width, seed - 1, seeds.row(y));
        std::memset(bw.row(y), 0xFF, bw.stride);
    }

    const Components parts = findComponents(candidates);
    std::vector<std::uint8_t> seeded(parts.runs.size(), 0);
    for (std::size_t i = 0; i < parts.runs.size(); ++i) {
        const Run& r = parts.runs[i];
        if (!seeded[parts.root[i]] && anyBlack(seeds.row(r.y), r.x0, r.x1))
            seeded[parts.root[i]] = 1;
    }
    for (std::size_t i = 0; i < parts.runs.size(); ++i)
        if (seeded[parts.root[i]])
            blacken(bw.row(parts.runs[i].y), parts.runs[i].x0, parts.runs[i].x1);
    return bw;
}

}  // namespace quillon
