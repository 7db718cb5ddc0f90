// draw_test.cpp — DrawToDC's resampling and DIB_FittedSize's fitting arithmetic, on plain
// pixel buffers.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/dib_pages.h"
#include "toolkit/draw/draw.h"
#include "toolkit/unique_dib.h"

using namespace platform;

namespace {

constexpr std::uint32_t kUntouched = 0xFF123456;

class Canvas {
public:
    Canvas(int width, int height)
        : pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kUntouched),
          dc_(PixelSurface{pixels_.data(), width, width, height}),
          width_(width) {}
    CDC* dc() { return &dc_; }
    std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    static int Grey(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

private:
    std::vector<std::uint32_t> pixels_;
    CDC dc_;
    int width_;
};

TEST(DrawToDC, ShrinkingAOneBitPageAveragesToGrey) {
    // A one-pixel checkerboard: a quarter-size drawing is an even grey, not dots.
    const UniqueDib page(MakeBitDib(400, 400, [](int x, int y) { return (x + y) % 2 == 0; }));
    Canvas canvas(100, 100);
    ASSERT_EQ(DrawToDC(page.get(), canvas.dc(), 0, 0, 100, 100), 1);
    std::set<std::uint32_t> seen;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            seen.insert(canvas.At(x, y));
    EXPECT_EQ(seen, (std::set<std::uint32_t>{0xFF808080}));
}

TEST(DrawToDC, ShrinkingKeepsTheShareOfInkInEachBox) {
    // Vertical lines one pixel wide every fourth column: a quarter of each 4 × 4 box is ink.
    const UniqueDib page(MakeBitDib(400, 200, [](int x, int) { return x % 4 != 0; }));
    Canvas canvas(100, 50);
    ASSERT_EQ(DrawToDC(page.get(), canvas.dc(), 0, 0, 100, 50), 1);
    EXPECT_EQ(Canvas::Grey(canvas.At(10, 10)), 191);  // 255 * 3/4, rounded
    EXPECT_EQ(Canvas::Grey(canvas.At(99, 49)), 191);
}

TEST(DrawToDC, EnlargingRepeatsPixelsWithoutBlur) {
    const UniqueDib page(
        MakeGreyDib(2, 2, [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 2 ? 255 : 0); }));
    Canvas canvas(100, 60);
    ASSERT_EQ(DrawToDC(page.get(), canvas.dc(), 0, 0, 100, 60), 1);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int expected = ((x / 50) + (y / 30)) % 2 ? 255 : 0;
            ASSERT_EQ(Canvas::Grey(canvas.At(x, y)), expected) << x << "," << y;
        }
    }
}

// Draws `dib` (the source pixels given as 0xRRGGBB by `rgb`) at width x height and
// requires each destination pixel to be the rounded mean of its box, channel by channel.
void ExpectRoundedBoxMeans(const char* name, HDIB dib, const std::function<std::uint32_t(int, int)>& rgb, int width,
                           int height) {
    const int srcWidth = DIB_Width(dib), srcHeight = DIB_Height(dib);
    Canvas canvas(width, height);
    ASSERT_EQ(DrawToDC(dib, canvas.dc(), 0, 0, width, height), 1);
    for (int y = 0; y < height; ++y) {
        const int top = y * srcHeight / height;
        const int rows = std::max((y + 1) * srcHeight / height - top, 1);
        for (int x = 0; x < width; ++x) {
            const int left = x * srcWidth / width;
            const int columns = std::max((x + 1) * srcWidth / width - left, 1);
            const int n = rows * columns;
            std::uint32_t expected = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                int sum = 0;
                for (int sy = top; sy < top + rows; ++sy)
                    for (int sx = left; sx < left + columns; ++sx)
                        sum += (rgb(sx, sy) >> shift) & 0xFF;
                expected |= std::uint32_t((sum + n / 2) / n) << shift;
            }
            ASSERT_EQ(canvas.At(x, y), expected) << name << ", " << width << " x " << height << " at " << x << "," << y;
        }
    }
}

TEST(DrawToDC, EachBoxIsTheRoundedMeanOfItsPixels) {
    // A width that is no multiple of 8, box edges inside bytes, tall and wide boxes;
    // shrunk, kept and enlarged, in the storages with their own summing: 1-bit grey under
    // the usual table and under one with other levels (0 light, 1 dark), 8-bit grey, 24-bit.
    constexpr int kWidth = 203, kHeight = 601;
    auto pattern = [](int x, int y) { return (x * 7 + y * 13 + (x * y) % 5) % 3; };
    auto bit = [&](int x, int y) { return pattern(x, y) != 0; };
    auto grey = [&](int x, int y) { return static_cast<std::uint8_t>(pattern(x, y) * 100 + x % 7); };
    auto colour = [&](int x, int y) -> std::uint32_t {
        return std::uint32_t(grey(x, y)) << 16 | std::uint32_t(255 - grey(x, y)) << 8 | std::uint32_t((x + y) % 256);
    };
    auto withLevels = [](HDIB dib, std::uint8_t off, std::uint8_t on) {
        LockedBlock block(dib);
        DibRgbQuad* table = DIB_ColorTable(dib);
        table[0] = DibRgbQuad{off, off, off, 0};
        table[1] = DibRgbQuad{on, on, on, 0};
        return dib;
    };
    const struct {
        const char* name;
        UniqueDib dib;
        std::function<std::uint32_t(int, int)> rgb;  // the source pixel as 0xRRGGBB
    } kinds[] = {
        {"1-bit", UniqueDib(MakeBitDib(kWidth, kHeight, bit)),
         [&](int x, int y) { return bit(x, y) ? 0xFFFFFFu : 0u; }},
        {"1-bit, levels 200 and 30", UniqueDib(withLevels(MakeBitDib(kWidth, kHeight, bit), 200, 30)),
         [&](int x, int y) { return bit(x, y) ? 0x1E1E1Eu : 0xC8C8C8u; }},
        {"8-bit grey", UniqueDib(MakeGreyDib(kWidth, kHeight, grey)),
         [&](int x, int y) { return grey(x, y) * 0x010101u; }},
        {"24-bit", UniqueDib(MakeRgbDib(kWidth, kHeight, colour)), colour},
    };
    const struct { int width, height; } sizes[] = {{50, 20}, {7, 1}, {1, 20}, {kWidth, kHeight}, {450, 700}};
    for (const auto& kind : kinds) {
        ASSERT_NE(kind.dib.get(), nullptr) << kind.name;
        for (const auto& size : sizes)
            ExpectRoundedBoxMeans(kind.name, kind.dib.get(), kind.rgb, size.width, size.height);
    }
}

TEST(DrawToDC, OneBitBoxesMeetingAtWordEdges) {
    // 1-bit rows are counted 64 pixels at a time: a page whose width is a whole number of
    // such words, drawn so that boxes end on word edges, on the page's last column, inside
    // a word, and as one box over every column; box heights of one row up to whole pages
    // taller than the counts hold at once.
    constexpr int kWidth = 256, kHeight = 600;
    auto bit = [](int x, int y) { return (x * 5 + y * 3 + (x / 64) * y) % 7 < 3; };
    const UniqueDib page(MakeBitDib(kWidth, kHeight, bit));
    ASSERT_NE(page.get(), nullptr);
    const auto rgb = [&](int x, int y) { return bit(x, y) ? 0xFFFFFFu : 0u; };
    for (const auto& [width, height] : {std::pair{4, 600}, std::pair{8, 300}, std::pair{3, 7}, std::pair{1, 2},
                                        std::pair{256, 1}, std::pair{255, 599}})
        ExpectRoundedBoxMeans("1-bit, 256 wide", page.get(), rgb, width, height);
}

TEST(DrawToDC, ColoursAndRowOrderOfEachDecoder) {
    // Top half one colour, bottom half another, in every storage the decoders read.
    auto redOverBlue = [](int, int y) -> std::uint32_t { return y < 4 ? 0xFF0000 : 0x0000FF; };
    auto black16OverWhite = [](int, int y) { return std::uint8_t(y < 4 ? 0x00 : 0xFF); };  // both bytes of a sample
    const struct {
        const char* name;
        UniqueDib dib;
        std::uint32_t top, bottom;
    } cases[] = {
        {"24-bit bottom-up", UniqueDib(MakeRgbDib(8, 8, redOverBlue)), 0xFFFF0000, 0xFF0000FF},
        {"24-bit top-down", UniqueDib(MakeRgbDib(8, 8, redOverBlue, -1)), 0xFFFF0000, 0xFF0000FF},
        {"8-bit grey", UniqueDib(MakeGreyDib(8, 8, [](int, int y) { return std::uint8_t(y < 4 ? 10 : 240); })),
         0xFF0A0A0A, 0xFFF0F0F0},
        {"16-bit grey, converted first", UniqueDib(MakeDib({kPixelGray, 16}, 8, 8, black16OverWhite)), 0xFF000000,
         0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.dib.get(), nullptr) << c.name;
        Canvas canvas(8, 8);
        ASSERT_EQ(DrawToDC(c.dib.get(), canvas.dc(), 0, 0, 8, 8), 1) << c.name;
        EXPECT_EQ(canvas.At(3, 0), c.top) << c.name;
        EXPECT_EQ(canvas.At(3, 7), c.bottom) << c.name;
    }
}

TEST(DrawToDC, PaletteAndShallowDepths) {
    const UniqueDib four(DIB_Allocate(4, 4, 1));
    const std::uint8_t row[] = {0x0F, 0xF0};  // grey levels 0, 15, 15, 0 of a 16-level table
    DIB_WriteRow(four.get(), 0, row);
    Canvas canvas(4, 1);
    ASSERT_EQ(DrawToDC(four.get(), canvas.dc(), 0, 0, 4, 1), 1);
    EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
    EXPECT_EQ(canvas.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(3, 0), 0xFF000000u);
}

TEST(DrawToDC, OnlyThePartOnTheSurfaceIsWritten) {
    const UniqueDib page(MakeGreyDib(10, 10, [](int x, int) { return static_cast<std::uint8_t>(x * 20); }));
    Canvas whole(10, 10);
    DrawToDC(page.get(), whole.dc(), 0, 0, 10, 10);
    Canvas shifted(10, 10);
    ASSERT_EQ(DrawToDC(page.get(), shifted.dc(), -3, 4, 10, 10), 1);
    EXPECT_EQ(shifted.At(0, 4), whole.At(3, 0));
    EXPECT_EQ(shifted.At(6, 9), whole.At(9, 5));
    EXPECT_EQ(shifted.At(7, 4), kUntouched);
    EXPECT_EQ(shifted.At(0, 3), kUntouched);
}

TEST(DrawToDC, RefusesWhatCannotBeDrawn) {
    const UniqueDib page(MakeGreyDib(4, 4, [](int, int) { return std::uint8_t{0}; }));
    Canvas canvas(4, 4);
    EXPECT_EQ(DrawToDC(nullptr, canvas.dc(), 0, 0, 4, 4), 0);
    EXPECT_EQ(DrawToDC(page.get(), nullptr, 0, 0, 4, 4), 0);
    EXPECT_EQ(DrawToDC(page.get(), canvas.dc(), 0, 0, 0, 4), 0);
    EXPECT_EQ(canvas.At(0, 0), kUntouched);
}

TEST(CDC, FillSolidRectFillsItsRectangleOnSurfaceOnly) {
    // Reaching past the right edge and starting inside a row: every row of the rectangle
    // gets the colour from its own left edge, and nothing around it changes.
    Canvas canvas(10, 6);
    canvas.dc()->FillSolidRect(RECT{2, 1, 20, 4}, RGB(10, 20, 30));
    canvas.dc()->FillSolidRect(RECT{5, 5, 5, 9}, RGB(0, 0, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(canvas.At(x, y), x >= 2 && y >= 1 && y < 4 ? SurfacePixel(RGB(10, 20, 30)) : kUntouched)
                << x << "," << y;
}

TEST(FittedSize, AspectCorrectionAndFitting) {
    const struct {
        int w, h;
        double xDpi, yDpi;
        int cw, ch;
        int drawnW, drawnH;
    } cases[] = {
        {1000, 500, 200, 100, 300, 400, 300, 300},  // drawn as 1000 x 1000: square
        {500, 1000, 100, 200, 300, 400, 300, 300},
        {1000, 500, 0, 100, 300, 400, 300, 150},    // a missing resolution: no correction
        {1000, 500, 150, 150, 300, 400, 300, 150},  // equal resolutions: no correction
        {100, 100, 0, 0, 500, 200, 200, 200},       // wide pane: strip at the right
        {100, 100, 0, 0, 200, 500, 200, 200},       // tall pane: strip at the bottom
        {3, 7, 0, 0, 10, 10, 4, 10},                // truncating integer arithmetic
    };
    for (const auto& c : cases) {
        const UniqueDib dib(MakeGreyDib(
            c.w, c.h, [](int, int) { return std::uint8_t{0}; }, c.xDpi, c.yDpi));
        const SIZE drawn = DIB_FittedSize(dib.get(), c.cw, c.ch);
        EXPECT_EQ(drawn.cx, c.drawnW) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(drawn.cy, c.drawnH) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    }
}

}  // namespace
