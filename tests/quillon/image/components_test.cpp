// Components of a 1-bit page against a pixel-by-pixel flood fill: the runs, which pixels
// share a component and each component's area, on widths around the 64-pixel words that
// runs are found in, with row padding that must not be read as pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "quillon/image/components.h"
#include "quillon/image/grey.h"

namespace {

using quillon::Page;

// Random ink with a given share of black, and padding bytes set to black so that a reader
// that took them for pixels would find runs that are not there.
Page randomPage(int width, int height, int blackPercent, unsigned seed) {
    Page page = quillon::makePage(width, height, 1, 300, 300);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        std::memset(page.row(y), 0, page.stride);
        for (int x = 0; x < width; ++x)
            if (static_cast<int>(rng() % 100) >= blackPercent)
                quillon::setBit(page.row(y), x);
    }
    return page;
}

// Component labels by flood fill over the 8 neighbours; -1 for white.
std::vector<int> floodLabels(const Page& page, int& count) {
    const int w = page.width, h = page.height;
    std::vector<int> label(static_cast<std::size_t>(w) * h, -1);
    count = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (label[start] >= 0 || quillon::bitAt(page.row(start / w), start % w))
            continue;
        label[start] = count;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = at % w + dx, y = at / w + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h || label[y * w + x] >= 0 || quillon::bitAt(page.row(y), x))
                        continue;
                    label[y * w + x] = count;
                    stack.push_back(y * w + x);
                }
        }
        ++count;
    }
    return label;
}

TEST(Components, RunsAndComponentsMatchAFloodFill) {
    unsigned seed = 1;
    for (const int width : {1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200})
        for (const int blackPercent : {0, 10, 50, 90, 100}) {
            const Page page = randomPage(width, 9, blackPercent, seed++);
            int count = 0;
            const std::vector<int> label = floodLabels(page, count);
            const quillon::Components c = quillon::findComponents(page);

            // Every black pixel lies in exactly one run, and runs are maximal.
            std::vector<int> runOf(label.size(), -1);
            for (std::size_t i = 0; i < c.runs.size(); ++i) {
                const quillon::Run& r = c.runs[i];
                ASSERT_LT(r.x0, r.x1);
                ASSERT_TRUE(r.x0 == 0 || quillon::bitAt(page.row(r.y), r.x0 - 1)) << width << " wide";
                ASSERT_TRUE(r.x1 == width || quillon::bitAt(page.row(r.y), r.x1)) << width << " wide";
                for (int x = r.x0; x < r.x1; ++x)
                    runOf[static_cast<std::size_t>(r.y) * width + x] = static_cast<int>(i);
            }
            std::vector<std::uint64_t> area(count, 0);
            std::vector<int> rootOfLabel(count, -1);
            for (std::size_t p = 0; p < label.size(); ++p) {
                ASSERT_EQ(label[p] >= 0, runOf[p] >= 0) << width << " wide, pixel " << p;
                if (label[p] < 0)
                    continue;
                ++area[label[p]];
                // One representative per component, and no two components share one.
                const int root = static_cast<int>(c.root[runOf[p]]);
                if (rootOfLabel[label[p]] < 0)
                    rootOfLabel[label[p]] = root;
                ASSERT_EQ(rootOfLabel[label[p]], root) << width << " wide, pixel " << p;
            }
            std::vector<int> labelOfRoot(c.runs.size(), -1);
            for (int l = 0; l < count; ++l) {
                ASSERT_EQ(labelOfRoot[rootOfLabel[l]], -1) << "two components share a representative";
                labelOfRoot[rootOfLabel[l]] = l;
            }
            for (std::size_t p = 0; p < label.size(); ++p) {
                if (label[p] < 0)
                    continue;
                ASSERT_EQ(c.area(runOf[p]), area[label[p]]) << width << " wide, pixel " << p;
            }
        }
}

}  // namespace
