// viewer_window_test.cpp — the viewer's window: template, smallest size, layout after
// resizes, pane painting by the pixels of the pane images, and screenshots.
#include <map>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/surface_widget.h"
#include "qt_test_support.h"
#include "tests/fixtures/dib_pages.h"
#include "viewer/before_after.h"
#include "viewer/resource.h"

using namespace platform;

namespace {

// These hold the pane fills as Qt reads them back from an image, so they have to change together
// with kBeforePaneColor and kAfterPaneColor in the viewer.
constexpr QRgb kBeforeRgb = qRgb(255, 192, 192);
constexpr QRgb kAfterRgb = qRgb(64, 255, 64);
// The mark matches the RGB(1, 2, 3) that MarkPanes paints. It differs from both backgrounds and
// from black, so a pixel still holding it shows that the pane has not been painted since.
constexpr QRgb kMarkRgb = qRgb(1, 2, 3);

class ViewerWindow : public testing::Test {
protected:
    // A fatal assertion in SetUp keeps googletest from running the test body, so no test goes on
    // with a window that was not created.
    void SetUp() override { ASSERT_TRUE(viewer.Create()); }

    QRect Geometry(int id) { return ControlWidget(viewer, id)->geometry(); }
    // The result is the widget's backing image rather than the screen. The cast is unchecked, so
    // pass only a window whose widget is a SurfaceWidget.
    QImage Pane(CWnd& pane) { return static_cast<SurfaceWidget*>(pane.GetWidget())->Image(); }
    QSize Client() { return viewer.GetWidget()->size(); }
    void ResizeClient(int width, int height) { viewer.GetWidget()->resize(width, height); }
    // The old bitmaps are freed here and the new ones are left with the viewer, so a test must not
    // free or reuse a handle after passing it. Give the two sides separate bitmaps, because each
    // handle is freed on its own at the next call.
    void SetPages(HDIB before, HDIB after) {
        DIB_Free(viewer.m_hBefore);
        DIB_Free(viewer.m_hAfter);
        viewer.m_hBefore = before;
        viewer.m_hAfter = after;
    }
    void MarkPanes() {
        for (CWnd* pane : {static_cast<CWnd*>(&viewer.m_paneBefore), static_cast<CWnd*>(&viewer.m_paneAfter)})
            viewer.FillPane(pane, RGB(1, 2, 3));
    }
    // Keying by widget rather than control id also takes in children without an id, and comparing
    // two of these maps shows at once whether any direct child moved.
    std::map<QWidget*, QRect> AllGeometries() {
        std::map<QWidget*, QRect> all;
        for (QWidget* w : viewer.GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            all[w] = w->geometry();
        return all;
    }

    CBeforeAfter viewer{nullptr};
};

int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// The page is black throughout, so black in a painted pane can be told from both background
// colours. The default resolution of 0 leaves the shape to the pixel counts alone.
HDIB BlackPage(int width, int height, double xDpi = 0, double yDpi = 0) {
    return MakeGreyDib(
        width, height, [](int, int) { return std::uint8_t{0}; }, xDpi, yDpi);
}

TEST_F(ViewerWindow, OpensAsTemplate129Describes) {
    QWidget* window = viewer.GetWidget();
    EXPECT_EQ(window->windowTitle(), "Before and After");
    // The template's size is in dialog units, so the expected pixels go through the viewer's own
    // conversion instead of being fixed numbers.
    EXPECT_EQ(Client(), QSize(viewer.Units().ToPixelsX(597), viewer.Units().ToPixelsY(404)));
    EXPECT_EQ(qobject_cast<QLabel*>(ControlWidget(viewer, IDC_FILE_LABEL))->text(), "Click Choose... to select a file");
    EXPECT_EQ(qobject_cast<QPushButton*>(ControlWidget(viewer, IDC_CLOSE))->text(), "Close");
    EXPECT_EQ(qobject_cast<QLabel*>(ControlWidget(viewer, IDC_PAGE_LABEL))->alignment() & Qt::AlignHCenter,
              Qt::AlignHCenter);
    // QWidget::focusWidget names the child that would get the focus, so this check does not need
    // the window to be active.
    EXPECT_EQ(window->focusWidget(), ControlWidget(viewer, IDC_CHOOSE));
    const int tabOrder[] = {IDC_CHOOSE, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_CLOSE, IDC_SETTINGS};
    // Five stops make four neighbouring pairs, hence the bound of i + 1.
    for (int i = 0; i + 1 < 5; ++i)
        EXPECT_EQ(NextTabStop(ControlWidget(viewer, tabOrder[i])), ControlWidget(viewer, tabOrder[i + 1]));
    EXPECT_EQ(viewer.GetDlgItem(IDC_PANE_BEFORE), &viewer.m_paneBefore);
    EXPECT_EQ(viewer.GetDlgItem(IDC_SETTINGS), &viewer.m_settingsEdit);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The panes show their black frames until something is painted.
    const QImage pane = Pane(viewer.m_paneBefore);
    EXPECT_EQ(pane.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(pane.pixel(pane.width() / 2, pane.height() - 1), qRgb(0, 0, 0));
    EXPECT_NE(pane.pixel(pane.width() / 2, pane.height() / 2), qRgb(0, 0, 0));
}

TEST_F(ViewerWindow, ControlsFollowEveryResizeAsTheLayoutTableSays) {
    // The geometries are taken before the first resize, and each later expectation is worked out
    // from them, so a rounding error that builds up from step to step cannot hide.
    const std::map<int, QRect> start = [&] {
        std::map<int, QRect> m;
        for (int id : {IDC_PAGE_LABEL, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_PAGE_CAPTION, IDC_CHOOSE, IDC_CLOSE,
                       IDC_BEFORE_INFO, IDC_FILE_LABEL, IDC_SETTINGS, IDC_PANE_AFTER, IDC_PANE_BEFORE, IDC_AFTER_INFO})
            m[id] = Geometry(id);
        return m;
    }();
    const QSize opening = Client();
    std::map<QWidget*, QRect> fixed;
    // These captions have no control id of their own, so they are found by elimination and tracked
    // by widget pointer. The count of two guards against the later loop passing because it had
    // nothing to check.
    for (QWidget* w : viewer.GetWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (ControlIdOf(w) == kNoControlId)
            fixed[w] = w->geometry();
    ASSERT_EQ(fixed.size(), 2u) << "the \"File:\" and \"Quillon Settings\" captions";

    // The steps add up to totals of (120,80), (70,80), (70,50), (71,51), (0,0) and (300,10). No
    // total is negative, so the minimum size does not interfere, and the fifth returns to the
    // opening size, where each control must be back in its first place.
    const QSize steps[] = {{120, 80}, {-50, 0}, {0, -30}, {1, 1}, {-71, -51}, {300, 10}};
    QSize total(0, 0);
    for (const QSize& step : steps) {
        total += step;
        ResizeClient(opening.width() + total.width(), opening.height() + total.height());
        const int dx = total.width(), dy = total.height();
        // The 26 pixels are 11 at the left, 4 between the panes and 11 at the right. The After
        // pane therefore starts at 11 + half + 4, which is the half + 15 used below. An odd
        // remainder leaves one more pixel at the right.
        const int half = (Client().width() - 26) / 2;
        auto expect = [&](int id, QRect rect) {
            EXPECT_EQ(Geometry(id), rect) << "control " << id << " after " << dx << "," << dy;
        };
        for (int id : {IDC_PAGE_LABEL, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_PAGE_CAPTION, IDC_CHOOSE})
            expect(id, start.at(id).translated(dx, 0));
        expect(IDC_CLOSE, start.at(IDC_CLOSE).translated(dx, dy));
        expect(IDC_BEFORE_INFO, start.at(IDC_BEFORE_INFO).translated(0, dy));
        for (int id : {IDC_FILE_LABEL, IDC_SETTINGS})
            expect(id, start.at(id).adjusted(0, 0, dx, 0));
        expect(IDC_PANE_BEFORE,
               QRect(11, start.at(IDC_PANE_BEFORE).top(), half, start.at(IDC_PANE_BEFORE).height() + dy));
        expect(IDC_PANE_AFTER,
               QRect(half + 15, start.at(IDC_PANE_AFTER).top(), half, start.at(IDC_PANE_AFTER).height() + dy));
        expect(IDC_AFTER_INFO,
               QRect(QPoint(half + 15, start.at(IDC_AFTER_INFO).top() + dy), start.at(IDC_AFTER_INFO).size()));
        for (const auto& [widget, rect] : fixed)
            EXPECT_EQ(widget->geometry(), rect);
    }
}

// Here half is (1001 - 26) / 2 = 487. QRect::right() is left + width - 1, so Before spans 11 to
// 497 and After spans 502 to 988.
TEST_F(ViewerWindow, ClientWidth1001SplitsThePanesAt497And502) {
    ResizeClient(1001, Client().height() + 10);
    EXPECT_EQ(Geometry(IDC_PANE_BEFORE).left(), 11);
    EXPECT_EQ(Geometry(IDC_PANE_BEFORE).right(), 497);
    EXPECT_EQ(Geometry(IDC_PANE_AFTER).left(), 502);
    EXPECT_EQ(Geometry(IDC_PANE_AFTER).right(), 988);
}

TEST_F(ViewerWindow, CannotShrinkBelowItsOpeningSize) {
    RECT opening;
    viewer.GetWindowRect(&opening);
    EXPECT_EQ(viewer.m_minTrackSize.cx, opening.Width());
    EXPECT_EQ(viewer.m_minTrackSize.cy, opening.Height());
    // The first size is too small both ways and the others in one direction only, so width and
    // height are each shown to be limited independently.
    for (QSize smaller : {QSize(100, 100), QSize(opening.Width() - 1, opening.Height() + 50),
                          QSize(opening.Width() + 50, opening.Height() - 1)}) {
        ResizeClient(smaller.width(), smaller.height());
        RECT now;
        viewer.GetWindowRect(&now);
        EXPECT_GE(now.Width(), opening.Width());
        EXPECT_GE(now.Height(), opening.Height());
    }
    // The handler may only raise a minimum, axis by axis: x arrives 5 above the opening width and
    // stays, while y arrives as 10 and becomes the opening height.
    MINMAXINFO info{};
    info.ptMinTrackSize = POINT{opening.Width() + 5, 10};
    viewer.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, opening.Width() + 5) << "a larger minimum stays";
    EXPECT_EQ(info.ptMinTrackSize.y, opening.Height());
}

TEST_F(ViewerWindow, MinimisingMovesAndPaintsNothingAndRestoringRepaints) {
    // Both pages must be present, because without them the panes are not painted at all and a
    // surviving mark would prove nothing about minimising.
    SetPages(BlackPage(100, 100), BlackPage(100, 100));
    MarkPanes();
    const auto before = AllGeometries();
    viewer.GetWidget()->showMinimized();
    EXPECT_EQ(AllGeometries(), before);
    EXPECT_EQ(Pane(viewer.m_paneBefore).pixel(5, 5), kMarkRgb);
    // The message is also sent directly, so the check does not depend on what showMinimized
    // delivers.
    viewer.SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(Pane(viewer.m_paneAfter).pixel(5, 5), kMarkRgb);

    viewer.GetWidget()->showNormal();
    EXPECT_EQ(AllGeometries(), before);
    const QImage after = Pane(viewer.m_paneAfter);
    // A square page fitted from the top left leaves a strip in a pane that is not square, so the
    // last corner shows the background once the pane has been repainted.
    EXPECT_EQ(after.pixel(after.width() - 1, after.height() - 1), kAfterRgb);
}

TEST_F(ViewerWindow, AnUnchangedSizeRepaintsThePanesAndMovesNothing) {
    SetPages(BlackPage(100, 100), BlackPage(100, 100));
    MarkPanes();
    const auto before = AllGeometries();
    viewer.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(Client().width(), Client().height()));
    EXPECT_EQ(AllGeometries(), before);
    EXPECT_EQ(CountColour(Pane(viewer.m_paneBefore), kMarkRgb), 0);
    EXPECT_EQ(CountColour(Pane(viewer.m_paneAfter), kMarkRgb), 0);
}

// Each half checks the pane whose own bitmap exists, so a paint that looked at the two sides
// separately would overwrite the mark and fail.
TEST_F(ViewerWindow, PanesArePaintedOnlyWhenBothBitmapsExist) {
    MarkPanes();
    SetPages(BlackPage(10, 10), nullptr);
    viewer.RedrawPanes();
    EXPECT_EQ(Pane(viewer.m_paneBefore).pixel(5, 5), kMarkRgb);
    SetPages(nullptr, BlackPage(10, 10));
    viewer.RedrawPanes();
    EXPECT_EQ(Pane(viewer.m_paneAfter).pixel(5, 5), kMarkRgb);
}

TEST_F(ViewerWindow, FillPaneCoversTheWholePaneFrameIncluded) {
    viewer.FillPane(&viewer.m_paneBefore, kBeforePaneColor);
    viewer.FillPane(&viewer.m_paneAfter, kAfterPaneColor);
    const QImage before = Pane(viewer.m_paneBefore);
    const QImage after = Pane(viewer.m_paneAfter);
    EXPECT_EQ(CountColour(before, kBeforeRgb), before.width() * before.height());
    EXPECT_EQ(CountColour(after, kAfterRgb), after.width() * after.height());
}

// The extent of the black drawing in a pane, and whether the rest is the pane's colour.
struct Drawn {
    // The extent is counted from the pane's corner, not from the first black pixel, so a picture
    // drawn away from the top left measures too large. Both stay 0 when there is no black.
    int width = 0, height = 0;
    bool restIsBackground = true;
};

Drawn MeasureBlack(const QImage& pane, QRgb background) {
    Drawn d;
    for (int y = 0; y < pane.height(); ++y) {
        for (int x = 0; x < pane.width(); ++x) {
            // The pane's frame is black too. If a repaint left it in place, it would stretch the
            // extent to the whole pane and fail the size checks.
            if (pane.pixel(x, y) == qRgb(0, 0, 0)) {
                d.width = std::max(d.width, x + 1);
                d.height = std::max(d.height, y + 1);
            } else if (pane.pixel(x, y) != background) {
                d.restIsBackground = false;
            }
        }
    }
    return d;
}

TEST_F(ViewerWindow, BitmapsAreDrawnFittedFromTheTopLeftInTheirPhysicalShape) {
    ResizeClient(1001, Client().height());
    const QSize pane = Geometry(IDC_PANE_BEFORE).size();
    ASSERT_EQ(pane.width(), 487);
    // The expected numbers of the first three cases take the width as the limit, which holds only
    // while the pane is taller than it is wide.
    ASSERT_GT(pane.height(), pane.width()) << "the panes are tall at this width";
    const struct {
        const char* name;
        int w, h;
        double xDpi, yDpi;
        // The drawn size follows from inches where both resolutions are known: 1000 / 200 and 500
        // / 100 are both 5 inches, so the picture is 487 by 487. With a zero resolution the pixels
        // decide, giving 487 * 500 / 1000 = 243 rows. The 400 by 100 page gets 121 rows.
        int drawnW, drawnH;
    } cases[] = {
        {"1000 x 500 at 200 x 100 dpi is square", 1000, 500, 200, 100, 487, 487},
        {"a zero resolution draws the pixel grid", 1000, 500, 0, 100, 487, 487 * 500 / 1000},
        {"a wide bitmap leaves the strip at the bottom", 400, 100, 0, 0, 487, 487 * 100 / 400},
        {"a tall bitmap leaves the strip at the right", 100, 800, 0, 0, pane.height() * 100 / 800, pane.height()},
    };
    for (const auto& c : cases) {
        // Fresh bitmaps are made for each case and each side because SetPages frees the previous
        // pair.
        SetPages(BlackPage(c.w, c.h, c.xDpi, c.yDpi), BlackPage(c.w, c.h, c.xDpi, c.yDpi));
        viewer.RedrawPanes();
        const Drawn before = MeasureBlack(Pane(viewer.m_paneBefore), kBeforeRgb);
        const Drawn after = MeasureBlack(Pane(viewer.m_paneAfter), kAfterRgb);
        EXPECT_EQ(before.width, c.drawnW) << c.name;
        EXPECT_EQ(before.height, c.drawnH) << c.name;
        EXPECT_TRUE(before.restIsBackground) << c.name;
        EXPECT_EQ(after.width, c.drawnW) << c.name;
        EXPECT_EQ(after.height, c.drawnH) << c.name;
        EXPECT_TRUE(after.restIsBackground) << c.name;
    }
}

TEST_F(ViewerWindow, PanesKeepTheirPictureWhenRepaintedBySystem) {
    SetPages(BlackPage(100, 100), BlackPage(100, 100));
    viewer.RedrawPanes();
    const QImage painted = Pane(viewer.m_paneBefore);
    // What the system shows after another window went away is the backing image.
    const QImage shown = viewer.m_paneBefore.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, painted);
    EXPECT_EQ(shown.pixel(3, 3), qRgb(0, 0, 0));
}

}  // namespace
