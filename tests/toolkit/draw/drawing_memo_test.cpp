// drawing_memo_test.cpp — FittedDrawingMemo draws what DIB_DrawFitted draws, whether it
// resamples the bitmap or reuses the pixels it kept.
#include <cstdint>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/qt/surface_widget.h"
#include "platform/qt/wnd.h"
#include "tests/fixtures/dib_pages.h"
#include "toolkit/draw/draw.h"
#include "toolkit/draw/drawing_memo.h"
#include "toolkit/unique_dib.h"

using namespace platform;

namespace {

// A frame control's widget with its window.
struct Pane {
    // Both members exist before the body runs, so Attach gets a constructed widget. The destructor
    // body runs before either member is destroyed, so the two are parted while both are still
    // whole.
    Pane() : widget(nullptr) { window.Attach(&widget); }
    ~Pane() { window.Detach(); }

    // Covers the whole surface, as the viewer's fill before each drawing does.
    void Fill(COLORREF colour) {
        CDC* dc = window.GetDC();
        dc->FillSolidRect(RECT{0, 0, widget.width(), widget.height()}, colour);
        window.ReleaseDC(dc);
    }

    SurfaceWidget widget;
    CWnd window;
};

TEST(FittedDrawingMemo, DrawsWhatAFreshDrawingDraws) {
    // A small page is enlarged pixel for pixel, so a change of one pixel shows.
    const auto grey = [](int x, int y) { return static_cast<std::uint8_t>(x * 4 + y * 3); };
    // Each call builds another bitmap, and the steps table holds them all at once, so equal bytes
    // sit under different handles.
    const auto page = [&] { return UniqueDib(MakeGreyDib(60, 40, grey)); };
    const auto otherPixel = [&] {
        return UniqueDib(
            MakeGreyDib(60, 40, [&](int x, int y) { return x == 30 && y == 20 ? std::uint8_t{255} : grey(x, y); }));
    };
    // Bit 2 of x ^ y gives a checkerboard of 4 x 4 squares: (3, 0) yields 0, (4, 0) yields 4, and
    // (4, 4) yields 0 again.
    const auto bits = [] { return UniqueDib(MakeBitDib(90, 70, [](int x, int y) { return (x ^ y) & 4; })); };
    const struct {
        const char* step;
        UniqueDib page;
        int width, height;
    } steps[] = {
        {"first page", page(), 120, 90},           {"same bytes, new handle", page(), 120, 90},
        {"same bytes again", page(), 120, 90},     {"one pixel changed", otherPixel(), 120, 90},
        {"first page again", page(), 120, 90},     {"window resized", page(), 150, 80},
        {"another kind of page", bits(), 150, 80}, {"that page reloaded", bits(), 150, 80},
    };

    // One memo serves all the steps, so their order matters: each drawing meets whatever the step
    // before left in it.
    FittedDrawingMemo memo;
    Pane drawn, expected;
    for (const auto& step : steps) {
        ASSERT_NE(step.page.get(), nullptr) << step.step;
        // Both panes get the same size and fill, so the strip the fitted page leaves bare also
        // compares equal.
        for (Pane* pane : {&drawn, &expected}) {
            pane->widget.resize(step.width, step.height);
            pane->Fill(RGB(200, 10, 10));
        }
        memo.DrawFitted(step.page.get(), &drawn.window);
        DIB_DrawFitted(step.page.get(), &expected.window);
        EXPECT_EQ(drawn.widget.Image(), expected.widget.Image()) << step.step;
    }
}

TEST(FittedDrawingMemo, IgnoresWhatItCannotDraw) {
    FittedDrawingMemo memo;
    Pane pane;
    // A square page in a 40 x 30 pane is fitted to 30 x 30, so columns 30 to 39 keep the fill.
    pane.widget.resize(40, 30);
    // The null page and null window come first, on the memo that must still draw a real page
    // afterwards.
    memo.DrawFitted(nullptr, &pane.window);
    const UniqueDib page(MakeGreyDib(8, 8, [](int, int) { return std::uint8_t{9}; }));
    memo.DrawFitted(page.get(), nullptr);
    pane.Fill(RGB(1, 2, 3));
    memo.DrawFitted(page.get(), &pane.window);
    EXPECT_EQ(pane.widget.Image().pixel(0, 0), qRgb(9, 9, 9));
    EXPECT_EQ(pane.widget.Image().pixel(39, 0), qRgb(1, 2, 3));
}

}  // namespace
