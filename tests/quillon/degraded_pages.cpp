// degraded_pages.cpp — see degraded_pages.h.
#include "degraded_pages.h"

#include <cmath>

namespace pages {
namespace {

// The page size is shared by the scenes and by the paper formulas, which scale or index with it.
constexpr int kWidth = 760;
constexpr int kHeight = 560;

Scene textScene(int size, int stroke, unsigned seed) {
    Scene s = blankScene(kWidth, kHeight);
    addText(s, 24, 24, kWidth - 24, kHeight - 24, size, stroke, seed);
    return s;
}

// With r as the radius, the value is nearly 1 at the centre, exactly 0.5 at distance r and about
// 0.02 at 1.5 r. Callers multiply it by the depth of a stain.
double blob(int x, int y, double cx, double cy, double r) {
    const double d = std::hypot(x - cx, y - cy) / r;
    return 1.0 / (1.0 + std::exp((d - 1.0) * 8.0));  // flat inside, a soft rim
}

}  // namespace

std::vector<DegradedPage> degradedPages() {
    std::vector<DegradedPage> list;
    {
        Scene s = textScene(26, 3, 101);
        // Paper falls from 248 at the top left to about 148 at the bottom right. Ink is 40 percent
        // of it, so the contrast shrinks too, from about 149 to 89.
        const auto paper = [](int x, int y) { return 248.0 - 100.0 * (x + 0.5 * y) / (kWidth + 0.5 * kHeight); };
        list.push_back({"uneven light", render(s, paper, [&](int x, int y) { return paper(x, y) * 0.4; }, 4, 1, 0.8), s});
    }
    {
        Scene s = textScene(24, 3, 102);
        // In the middle of the first stain the paper is about 152, darker than the 160 of ink on
        // clean paper.
        const auto paper = [](int x, int y) {
            return 222.0 - 70.0 * blob(x, y, 210, 190, 120) - 55.0 * blob(x, y, 560, 370, 160) -
                   35.0 * blob(x, y, 650, 90, 70);
        };
        const Image grey = render(s, paper, [&](int x, int y) { return paper(x, y) - 62.0; }, 5, 2, 1.0);
        list.push_back({"stains on yellow paper", toColour(grey, 0.74, 0.93, 1.06), s});
    }
    {
        Scene s = textScene(26, 3, 103);
        Scene back = textScene(26, 3, 104);
        // The second scene only darkens the paper, by up to 48 levels where its mask is 1. The
        // truth stays the front text alone, so bleed-through kept as ink counts against a method.
        const std::vector<float> through = softMask(mirrored(back), 1.6);
        const auto paper = [&](int x, int y) { return 214.0 - 48.0 * through[static_cast<std::size_t>(y) * kWidth + x]; };
        list.push_back({"bleed-through", render(s, paper, [](int, int) { return 62.0; }, 4, 3, 0.8), s});
    }
    {
        Scene s = textScene(24, 3, 105);
        const auto depth = [](int x, int y) {  // ink strength wanders across the page
            // The two waves together stay within -1 .. 1, so the ink lies 45 to 120 levels below
            // the paper: between 181 and 106.
            return 45.0 + 75.0 * (0.5 + 0.5 * std::sin(x / 90.0) * std::cos(y / 70.0));
        };
        list.push_back({"faded ink", render(s, [](int, int) { return 226.0; },
                                            [&](int x, int y) { return 226.0 - depth(x, y); }, 4, 4, 1.0), s});
    }
    {
        Scene s = textScene(24, 3, 106);
        list.push_back({"grain and low contrast", render(s, [](int, int) { return 200.0; },
                                                         [](int, int) { return 128.0; }, 9, 5, 1.2), s});
    }
    {
        Scene s = textScene(64, 10, 107);
        // The shade takes the paper from 240 to about 160 in the middle, and the ink follows 110
        // levels below.
        const auto paper = [](int x, int y) { return 240.0 - 80.0 * blob(x, y, 380, 280, 260); };
        list.push_back({"large strokes, shaded", render(s, paper, [&](int x, int y) { return paper(x, y) - 110.0; }, 4, 6, 1.0), s});
    }
    {
        Scene s = textScene(22, 3, 108);
        const auto paper = [](int x, int y) {  // parchment: slow mottling
            // The level swings between 191 and 219; the inner sine bends the waves so that they
            // don't form a regular grid.
            return 205.0 + 14.0 * std::sin(x / 37.0 + std::sin(y / 23.0)) * std::cos(y / 41.0);
        };
        list.push_back({"mottled parchment", render(s, paper, [](int, int) { return 95.0; }, 5, 7, 0.9), s});
    }
    {
        Scene s = textScene(22, 3, 109);
        list.push_back({"clean print", render(s, [](int, int) { return 234.0; }, [](int, int) { return 28.0; }, 3, 8, 0.7), s});
    }
    return list;
}

}  // namespace pages
