// inspection_test.cpp — what the viewer shows on top of its panes, end to end with the real
// bridge and engine: the findings band and the code boxes, the warnings of a faulty line,
// the loupe, completion in the settings box; and the panes' own pictures, which none of
// these touch. What is on the screen is read from a grab of the window; a pane's picture
// from its backing image. Screenshots of each go to the build folder.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "bridge/quill.h"
#include "tests/fixtures/dib_pages.h"
#include "platform/qt/surface_widget.h"
#include "qt_test_support.h"
#include "running_viewer.h"
#include "sample_pages.h"
#include "tests/fixtures/fixtures.h"
#include "toolkit/draw/draw.h"
#include "toolkit/toolkit.h"
#include "viewer/before_after.h"
#include "viewer/page_findings.h"
#include "viewer/pane_overlay.h"
#include "viewer/resource.h"
#include "viewer/settings_completion.h"

using namespace platform;

namespace {

constexpr QRgb kBeforeRgb = qRgb(255, 192, 192);
constexpr QRgb kAfterRgb = qRgb(64, 255, 64);
// Compared for exact equality with grabbed pixels, so it has to equal the colour in which the
// overlay draws a code's box.
constexpr QRgb kCodeBoxRgb = qRgb(0, 90, 255);
constexpr QRgb kProblemRgb = qRgb(255, 214, 214);
constexpr int kSampleDpi = 100;
constexpr int kPatchSheet = 6;  // in the sample's pages
// The tests expect this angle back within 0.3 degrees and a band that begins with "Skew 1.", so
// another value needs those checks changed too.
constexpr double kTurnDegrees = 1.5;

// The sample's patch sheet turned a little counter-clockwise, as a careless feeder scans it.
QImage SkewedPatchSheetImage() {
    // The conversion guarantees one byte per pixel, which the callers rely on when they index scan
    // lines by x.
    const QImage sheet = sample::samplePages(kSampleDpi)[kPatchSheet].image.convertToFormat(QImage::Format_Grayscale8);
    QImage turned(sheet.size(), QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels, and the turned sheet leaves the corners uncovered, so
    // they are made paper white first.
    turned.fill(255);
    QPainter painter(&turned);
    // Painter transforms apply to the drawing in reverse order: the sheet's centre is moved to the
    // origin, turned there, and moved back, so the sheet turns about its middle and not its top
    // left corner.
    painter.translate(sheet.width() / 2.0, sheet.height() / 2.0);
    // With y pointing down, Qt turns clockwise for positive angles, hence the minus sign.
    painter.rotate(-kTurnDegrees);
    painter.translate(-sheet.width() / 2.0, -sheet.height() / 2.0);
    painter.drawImage(0, 0, sheet);
    painter.end();
    return turned;
}

HDIB SkewedPatchSheet() {
    const QImage sheet = SkewedPatchSheetImage();
    // The callback borrows the local image by reference, which is fine as MakeGreyDib calls it
    // only while it fills the rows. The resolution is passed along so that the bitmap has one like
    // the PNG variant below.
    return MakeGreyDib(
        sheet.width(), sheet.height(), [&](int x, int y) { return sheet.constScanLine(y)[x]; }, kSampleDpi, kSampleDpi);
}

// The same turned sheet as a file, for a test that goes through OpenFile and the settings box
// instead of handing a bitmap to Process().
std::string SkewedPatchSheetFile() {
    const QImage sheet = SkewedPatchSheetImage();
    fixtures::Image image = fixtures::BlankImage(sheet.width(), sheet.height(), 1, 8);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            image.at(x, y) = sheet.constScanLine(y)[x];
    fixtures::PngOptions options;
    options.pixelsPerMetreX = options.pixelsPerMetreY = 3937;  // 100 dpi
    const std::string path = fixtures::TempPath("inspection-patch-sheet.png");
    fixtures::SaveFile(path, fixtures::WritePng(image, options));
    return path;
}

// A colour page whose every pixel tells where it is: red and green the low bits of x and
// y, blue their high bits.
QRgb WhereColour(int x, int y) { return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) & 0x0F) | ((y >> 8) << 4)); }

HDIB WherePage(int width, int height) {
    // qRgb sets the top byte to opaque alpha, while MakeRgbDib expects plain 0xRRGGBB, so that
    // byte is masked off.
    return MakeRgbDib(width, height, [](int x, int y) { return WhereColour(x, y) & 0xFFFFFF; });
}

// The same page as a PNG file, for a viewer that reloads it on every edit.
std::string WherePageFile(int width, int height) {
    fixtures::Image image = fixtures::BlankImage(width, height, 3, 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = WhereColour(x, y);
            image.at(x, y, 0) = std::uint16_t(qRed(c));
            image.at(x, y, 1) = std::uint16_t(qGreen(c));
            image.at(x, y, 2) = std::uint16_t(qBlue(c));
        }
    }
    const std::string path = fixtures::TempPath("inspection-where.png");
    fixtures::SaveFile(path, fixtures::WritePng(image));
    return path;
}

// Undoes WhereColour, which has 12 bits for each coordinate and so is unique up to 4095. For x
// 1234 and y 2100 the colour is red 0xD2, green 0x34, blue 0x84: the low half of blue gives 4 *
// 256 + 210 = 1234, the high half 8 * 256 + 52 = 2100.
QPoint WhereOf(QRgb pixel) {
    return QPoint(qRed(pixel) | ((qBlue(pixel) & 0x0F) << 8), qGreen(pixel) | ((qBlue(pixel) >> 4) << 8));
}

// What "invert=1" is expected to make of a pixel, so the after page can be predicted from
// WhereColour alone.
QRgb Inverted(QRgb c) { return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)); }

// Rounds down, where C++ division rounds towards zero. With b = 2, a = -1 gives -1 and not 0;
// otherwise the page pixel at the spot would appear to cover the screen pixels to its left as
// well. b must be positive.
int FloorDivision(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Runs a real viewer and offers two views of a pane: Picture() is the pane's backing image,
// without anything laid over it, and ShownOver() is the same area cut from a grab of the window.
// The tests tell additions from page content by the difference between the two.
class Inspection : public RunningViewer {
protected:
    void SetUp() override {
        RunningViewer::SetUp();
        // A fixed size makes the fitted pages and the mouse positions, which are fractions of the
        // overlay's size, the same on every run. The events are then processed so that the panes
        // have their final sizes before a test measures them.
        viewer.GetWidget()->resize(1100, 760);
        QApplication::processEvents();
    }
    void TearDown() override {
        Quill_LoadSettings("");
        // An unexpected message box or file prompt does not stop the test when it appears, since
        // it is answered at once; it is reported here as a failure.
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(prompts.requests.empty());
    }

    QLineEdit* Settings() { return qobject_cast<QLineEdit*>(ControlWidget(viewer, IDC_SETTINGS)); }
    QWidget* PaneWidget(CWnd& pane) { return pane.GetWidget(); }
    // The overlay is a child widget of the pane. Its accessible description carries the text it
    // shows, so the tests can read the band without recognising letters in pixels.
    PaneOverlay* Overlay(CWnd& pane) { return pane.GetWidget()->findChild<PaneOverlay*>(); }
    // The cast is unchecked: it holds only for panes whose widget is a SurfaceWidget.
    QImage Picture(CWnd& pane) { return static_cast<SurfaceWidget*>(pane.GetWidget())->Image(); }
    // What the window shows, and the part of it over a pane.
    QImage Shown() { return viewer.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // geometry() is given in the coordinates of the pane's parent, so the cut is right only while
    // the panes lie directly in the viewer's widget.
    QImage ShownOver(CWnd& pane) { return Shown().copy(pane.GetWidget()->geometry()); }
    void Screenshot(const char* name) {
        // The folder is a string literal supplied by the build and joined at compile time. It must
        // exist already, as QImage::save does not create folders and its failure fails the test.
        const QString path = QStringLiteral(TAMBLIN_SCREENSHOT_DIR "/") + name;
        EXPECT_TRUE(Shown().save(path)) << path.toStdString();
    }
    void Process(HDIB page, const char* line) {
        // The line is loaded before the page is processed, so that the run uses it; the events
        // afterwards let the window catch up before anything is grabbed.
        Quill_LoadSettings(line);
        viewer.ProcessAndShow(page);
        QApplication::processEvents();
    }

    // A box or a prompt would wait for a person: each is answered and counted.
    MessageBoxRecorder boxes;
    OpenFileAnswers prompts{{}};
};

std::string GreyPng() {
    fixtures::PngOptions options;
    // 150 dpi is 150 / 0.0254 = 5905.5 pixels per metre, rounded up as PNG stores whole numbers.
    options.pixelsPerMetreX = options.pixelsPerMetreY = 5906;  // 150 dpi
    const std::string path = fixtures::TempPath("inspection-grey.png");
    fixtures::SaveFile(path, fixtures::WritePng(fixtures::DocumentPage(300, 400, 1, 8), options));
    return path;
}

// Pixels of the pane where the screen differs from the pane's own picture.
std::vector<QPoint> Covered(const QImage& shown, const QImage& picture) {
    // The loops run over the size of picture, so shown must be at least that large. The comparison
    // is exact and includes alpha, which is why both images should be opaque; points come out row
    // by row from the top.
    std::vector<QPoint> covered;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (shown.pixel(x, y) != picture.pixel(x, y))
                covered.emplace_back(x, y);
    return covered;
}

TEST_F(Inspection, FindingsOfASkewedPatchSheetShowOverThePanes) {
    Process(SkewedPatchSheet(), "deskew=1");
    Screenshot("viewer-findings.png");

    // The result text describes the most recent run, so it is read before anything else is
    // processed.
    const PageFindings findings = ReadPageFindings(Quill_GetResultText());
    ASSERT_TRUE(findings.skew) << Quill_GetResultText();
    EXPECT_NEAR(findings.skew->angle, kTurnDegrees, 0.3);
    EXPECT_TRUE(findings.skew->corrected);
    // Stops the test on another count, because codes[0] is used from here on.
    ASSERT_EQ(findings.codes.size(), 1u) << Quill_GetResultText();
    EXPECT_EQ(findings.codes[0].type, "PATCHT");

    // The band over the after pane says it in one line, at its bottom.
    const QString band = Overlay(viewer.m_paneAfter)->accessibleDescription();
    // Only the first digit is compared: an angle within the tolerance above lies between 1.2 and
    // 1.8, so the later digits may differ.
    EXPECT_TRUE(band.startsWith("Skew 1.")) << band.toStdString();
    EXPECT_TRUE(band.contains("\u00B0 corrected")) << band.toStdString();
    EXPECT_TRUE(band.contains("Not blank, content ")) << band.toStdString();
    EXPECT_TRUE(band.contains("Code: PATCHT")) << band.toStdString();
    const QImage afterPicture = Picture(viewer.m_paneAfter);
    const std::vector<QPoint> banded = Covered(ShownOver(viewer.m_paneAfter), afterPicture);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(banded.empty());
    // The band may lie only in the lowest quarter of the pane; the assertion stops at the first
    // stray pixel instead of reporting thousands.
    for (const QPoint& p : banded)
        ASSERT_GT(p.y(), afterPicture.height() * 3 / 4) << "the band keeps to the bottom";

    // The code's box is drawn over the before pane, where the code was found.
    EXPECT_EQ(Overlay(viewer.m_paneBefore)->accessibleDescription(), "PATCHT");
    const QImage before = ShownOver(viewer.m_paneBefore);
    // Findings are in page pixels and the grab is in screen pixels. The page is drawn from the
    // pane's top left corner, so a scale without an offset converts them: a page 1000 wide drawn
    // 500 wide gives 0.5, and an edge at 300 lands on 150.
    const platform::SIZE drawn = DIB_FittedSize(viewer.m_hBefore, before.width(), before.height());
    const double scale = double(drawn.cx) / DIB_Width(viewer.m_hBefore);
    const CodeFinding& code = findings.codes[0];
    const int boxLeft = int(code.left * scale), boxBottom = int((code.top + code.height) * scale);
    const int middle = int((code.left + code.width / 2) * scale);
    // Two edges are sampled at their middles, the bottom one here and the left one next, so that
    // both the position and the size of the box are tested.
    EXPECT_EQ(before.pixel(middle, boxBottom), kCodeBoxRgb);
    EXPECT_EQ(before.pixel(boxLeft, int((code.top + code.height / 2) * scale)), kCodeBoxRgb);
    // The same pixel in the backing image lacks the box's colour, which shows that the box belongs
    // to the overlay and not to the picture.
    EXPECT_NE(Picture(viewer.m_paneBefore).pixel(middle, boxBottom), kCodeBoxRgb);
}

TEST_F(Inspection, ATypoMarksTheSettingsBoxAndTheWarningIsShown) {
    viewer.OpenFile(GreyPng());
    // One pixel in the middle of the box stands for its background, taken before any line is
    // entered. The lines below must stay short enough for their letters not to reach it.
    const QRgb normal = Settings()->grab().toImage().pixel(Settings()->width() / 2, Settings()->height() / 2);
    // The rows cover an unknown name, a value out of range, a property without a value, and a
    // correct line, marked by a null warning. The correct one comes last on purpose: it follows
    // three faulty ones, so it also proves that the marks are taken away again.
    const struct {
        const char* line;
        const char* warning;
    } cases[] = {
        {"despekle=4", "\u26A0 unknown property 'despekle'"},
        {"brightness=400", "\u26A0 brightness: 400 is outside -100..100"},
        {"deskew", "\u26A0 cannot read 'deskew'"},
        {"despeckle=4", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Nothing is processed explicitly here: the viewer reacts to the changed text by itself,
        // using the file opened above.
        Settings()->setText(c.line);
        QApplication::processEvents();
        const QString band = Overlay(viewer.m_paneAfter)->accessibleDescription();
        const QRgb box = Settings()->grab().toImage().pixel(Settings()->width() / 2, Settings()->height() / 2);
        if (c.warning) {
            EXPECT_TRUE(band.contains(QString::fromUtf8(c.warning))) << band.toStdString();
            EXPECT_EQ(box, kProblemRgb);
            EXPECT_FALSE(Settings()->toolTip().isEmpty());
            EXPECT_FALSE(Covered(ShownOver(viewer.m_paneAfter), Picture(viewer.m_paneAfter)).empty());
            // The std::string makes this a comparison of text; two plain char pointers would be
            // compared by address.
            if (c.line == std::string("despekle=4"))
                Screenshot("viewer-warning.png");
        } else {
            EXPECT_FALSE(band.contains("\u26A0")) << band.toStdString();
            EXPECT_EQ(box, normal);
            EXPECT_TRUE(Settings()->toolTip().isEmpty());
        }
    }
}

// Delivers the event straight to the widget before returning, whatever the real pointer does. As
// in Qt, held is the state after the event: a press includes its own button, a release no longer
// does, and a move has no button of its own.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Qt counts 120 units of angle per wheel notch, positive away from the user. The middle button is
// reported as held in every wheel event, also when no press came before; 0 notches still sends an
// event.
void Wheel(QWidget* widget, QPoint at, int notches) {
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                      Qt::MiddleButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST_F(Inspection, TheLoupeShowsTheSameSpotOfBothPagesAtFullResolution) {
    // A page larger than the pane, whose pixels say where they are; the after page is its
    // negative, of the same size.
    constexpr int kWidth = 2000, kHeight = 2600;
    Process(WherePage(kWidth, kHeight), "invert=1");
    // Both backing images are kept from before the loupe is used, as the reference for the end of
    // the test.
    const QImage beforePicture = Picture(viewer.m_paneBefore);
    const QImage afterPicture = Picture(viewer.m_paneAfter);
    QWidget* overlay = Overlay(viewer.m_paneBefore);
    const platform::SIZE drawn = DIB_FittedSize(viewer.m_hBefore, overlay->width(), overlay->height());
    const QPoint at(overlay->width() / 3, overlay->height() / 4);

    // A plain click does nothing.
    Mouse(overlay, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(overlay, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // The comparison covers the whole pane, so it also shows that this page gets no code box on
    // its before side, which the later checks for an empty result depend on.
    EXPECT_TRUE(Covered(ShownOver(viewer.m_paneBefore), beforePicture).empty());

    Mouse(overlay, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    Screenshot("viewer-loupe.png");
    QImage before = ShownOver(viewer.m_paneBefore), after = ShownOver(viewer.m_paneAfter);
    // The pixel under the mouse names the page pixel the lens has put there. It is compared with
    // the fitted view once, within one page pixel for rounding: with a page drawn 500 wide, screen
    // x 100 stands for 100 * 2000 / 500 = 400. After that spot serves as an exact origin.
    const QPoint spot = WhereOf(before.pixel(at));
    EXPECT_NEAR(spot.x(), at.x() * double(kWidth) / drawn.cx, 1.0);
    EXPECT_NEAR(spot.y(), at.y() * double(kHeight) / drawn.cy, 1.0);
    // One screen pixel per page pixel, the same page pixels in both panes.
    for (const QPoint step : {QPoint(-5, 0), QPoint(7, 0), QPoint(0, -3), QPoint(0, 9), QPoint(40, 40)}) {
        // The last step, 40 pixels both ways, also requires that the lens reaches at least that
        // far from the mouse.
        EXPECT_EQ(WhereOf(before.pixel(at + step)), spot + step);
        EXPECT_EQ(after.pixel(at + step), Inverted(WhereColour(spot.x() + step.x(), spot.y() + step.y())));
    }

    // Up the wheel: two screen pixels per page pixel, around the same spot.
    Wheel(overlay, at, 1);
    before = ShownOver(viewer.m_paneBefore);
    after = ShownOver(viewer.m_paneAfter);
    EXPECT_EQ(WhereOf(before.pixel(at)), spot);
    // At 2:1 each page pixel covers two screen pixels: offsets 0 and 1 show the spot itself, -2
    // and -1 its left neighbour. The sixteen offsets therefore run through page columns -4 to 3.
    for (int i = -8; i < 8; ++i) {
        const QPoint page = spot + QPoint(FloorDivision(i, 2), 0);
        EXPECT_EQ(WhereOf(before.pixel(at + QPoint(i, 0))), page) << i;
        EXPECT_EQ(after.pixel(at + QPoint(i, 0)), Inverted(WhereColour(page.x(), page.y()))) << i;
    }

    // The lens follows the mouse while the button is held, over either pane.
    const QPoint moved = at + QPoint(30, 50);
    // The event goes to the before overlay only, yet the after pane is checked below as well,
    // since one lens position serves both.
    Mouse(overlay, QEvent::MouseMove, moved, Qt::NoButton, Qt::MiddleButton);
    const QPoint movedSpot = WhereOf(ShownOver(viewer.m_paneBefore).pixel(moved));
    EXPECT_NEAR(movedSpot.x(), moved.x() * double(kWidth) / drawn.cx, 1.0);
    EXPECT_NEAR(movedSpot.y(), moved.y() * double(kHeight) / drawn.cy, 1.0);
    EXPECT_EQ(ShownOver(viewer.m_paneAfter).pixel(moved), Inverted(WhereColour(movedSpot.x(), movedSpot.y())));

    // Letting go gives back the fitted view; the pictures were never touched.
    Mouse(overlay, QEvent::MouseButtonRelease, moved, Qt::MiddleButton, Qt::NoButton);
    EXPECT_TRUE(Covered(ShownOver(viewer.m_paneBefore), beforePicture).empty());
    // Unlike the before pane, this one has permanent findings text, so differences are allowed,
    // but only in the bottom quarter.
    for (const QPoint& p : Covered(ShownOver(viewer.m_paneAfter), afterPicture))
        ASSERT_GT(p.y(), afterPicture.height() * 3 / 4) << "only the findings band stays";
    EXPECT_EQ(Picture(viewer.m_paneBefore), beforePicture);
    EXPECT_EQ(Picture(viewer.m_paneAfter), afterPicture);

    // Shift and the left button hold it as well, from the after pane, and start at 1:1.
    QWidget* afterOverlay = Overlay(viewer.m_paneAfter);
    Mouse(afterOverlay, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    before = ShownOver(viewer.m_paneBefore);
    // The loupe was let go at 2:1. Were that scale kept, the neighbouring screen pixel would still
    // show the same page pixel, so a step of one proves the return to 1:1.
    EXPECT_EQ(WhereOf(before.pixel(at + QPoint(1, 0))), WhereOf(before.pixel(at)) + QPoint(1, 0));
    EXPECT_EQ(ShownOver(viewer.m_paneAfter).pixel(at), Inverted(before.pixel(at)));
    Mouse(afterOverlay, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_TRUE(Covered(ShownOver(viewer.m_paneBefore), beforePicture).empty());
}

TEST_F(Inspection, TheWheelScalesTheLoupeOneTwoAndFourScreenPixelsPerPagePixel) {
    constexpr int kWidth = 2000, kHeight = 2600;
    Process(WherePage(kWidth, kHeight), "invert=1");
    const QImage beforePicture = Picture(viewer.m_paneBefore);
    QWidget* overlay = Overlay(viewer.m_paneAfter);
    const QPoint at(overlay->width() / 2, overlay->height() / 2);

    // Turned without the loupe, the wheel changes nothing on the screen.
    Wheel(overlay, at, 1);
    EXPECT_TRUE(Covered(ShownOver(viewer.m_paneBefore), beforePicture).empty());

    Mouse(overlay, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    const QPoint spot = WhereOf(ShownOver(viewer.m_paneBefore).pixel(at));
    // The scale doubles per notch and stops at 1 and 4. The third notch up stays at 4, and one
    // notch down then gives 2 at once, so surplus notches are not saved up; three down from 2 end
    // at 1. The rows build on each other and cannot be reordered.
    const struct {
        int notches;  // turned since the row above
        int scale;
    } cases[] = {{0, 1}, {1, 2}, {1, 4}, {1, 4}, {-1, 2}, {-3, 1}, {2, 4}};
    for (const auto& c : cases) {
        Wheel(overlay, at, c.notches);
        SCOPED_TRACE(std::to_string(c.scale) + ":1");
        const QImage before = ShownOver(viewer.m_paneBefore), after = ShownOver(viewer.m_paneAfter);
        // Walks the diagonal through the mouse position, testing both axes together. At 4:1 offset
        // -9 must show page pixel -3 and offset 8 page pixel 2, counted from the spot, which stays
        // fixed through all changes of scale.
        for (int i = -9; i < 9; ++i) {
            const QPoint page = spot + QPoint(FloorDivision(i, c.scale), FloorDivision(i, c.scale));
            const QPoint screen = at + QPoint(i, i);
            ASSERT_EQ(WhereOf(before.pixel(screen)), page) << i;
            ASSERT_EQ(after.pixel(screen), Inverted(WhereColour(page.x(), page.y()))) << i;
        }
    }
    // Held again, the loupe starts at 1:1.
    Mouse(overlay, QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
    // The last row left the scale at 4:1, where a step of one screen pixel would not leave the
    // page pixel.
    Mouse(overlay, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    const QImage before = ShownOver(viewer.m_paneBefore);
    EXPECT_EQ(WhereOf(before.pixel(at + QPoint(1, 1))), WhereOf(before.pixel(at)) + QPoint(1, 1));
    Mouse(overlay, QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
    EXPECT_TRUE(Covered(ShownOver(viewer.m_paneBefore), beforePicture).empty());
}

// Sends the press and the release directly to the given widget, whether or not it has the focus,
// so the overlays can be given keys too.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

TEST_F(Inspection, NoKeyTurnsTheLoupeOn) {
    // A file is opened, not a bitmap passed to Process(), because typing into the settings box
    // makes the viewer load and process the page again.
    viewer.OpenFile(WherePageFile(1200, 1600));
    Settings()->setText("invert=1");
    QApplication::processEvents();
    // The keys typed below alter the settings and with them the after page, so only the before
    // pane, which shows the unprocessed page, is compared.
    const QImage beforePicture = Picture(viewer.m_paneBefore);
    QWidget* overlays[] = {Overlay(viewer.m_paneBefore), Overlay(viewer.m_paneAfter)};
    const QPoint at(overlays[0]->width() / 2, overlays[0]->height() / 2);
    Settings()->setFocus();
    // Modifiers on their own are included because Shift is half of one way to hold the loupe; the
    // others are ordinary characters and keys.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } keys[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, ""}, {Qt::Key_Control, Qt::ControlModifier, ""},
        {Qt::Key_Alt, Qt::AltModifier, ""},     {Qt::Key_Space, Qt::NoModifier, " "},
        {Qt::Key_Z, Qt::NoModifier, "z"},       {Qt::Key_L, Qt::ShiftModifier, "L"},
        {Qt::Key_Plus, Qt::NoModifier, "+"},    {Qt::Key_Insert, Qt::NoModifier, ""},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // To the settings box, which has the keyboard, and to the overlays themselves.
        Key(Settings(), k.key, k.modifiers, k.text);
        for (QWidget* overlay : overlays)
            Key(overlay, k.key, k.modifiers, k.text);
        QApplication::processEvents();
        // Shift held with the mouse moving, and no button, is not the loupe either.
        Mouse(overlays[0], QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, k.modifiers);
        // The wheel is turned after each key too, in case the key had prepared the loupe without
        // showing it yet.
        Wheel(overlays[0], at, 1);
        EXPECT_TRUE(Covered(ShownOver(viewer.m_paneBefore), beforePicture).empty());
        for (QWidget* overlay : overlays)
            EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_FALSE(Settings()->text().isEmpty()) << "the keys were typed into the settings box";
    EXPECT_EQ(Picture(viewer.m_paneBefore), beforePicture);
}

TEST_F(Inspection, CompletionOffersDeskewForDesAndEnterStillEndsTheViewer) {
    viewer.OpenFile(GreyPng());
    const QImage beforePicture = Picture(viewer.m_paneBefore);
    QLineEdit* edit = Settings();
    auto* list = viewer.GetWidget()->findChild<QListWidget*>(kCompletionListName);
    // The list is found by its object name and used without further checks, so a missing one must
    // end the test here.
    ASSERT_NE(list, nullptr);

    edit->setFocus();
    // QLineEdit signals textEdited only for a user's editing, not for setText. The same three
    // letters are therefore given both ways, and only the typed ones may open the list.
    edit->setText("des");
    EXPECT_FALSE(list->isVisible()) << "a program's text opens no list";
    edit->clear();
    QTest::keyClicks(edit, "des");
    ASSERT_TRUE(list->isVisible());
    ASSERT_GE(list->count(), 2);
    const QString first = list->item(0)->text();
    // The space after the name matters: without it "deskew.max_angle" would pass for the first
    // entry as well.
    EXPECT_TRUE(first.startsWith("deskew ")) << first.toStdString();
    EXPECT_TRUE(first.contains("bool \u00B7 0/1 \u00B7 default 0")) << first.toStdString();
    EXPECT_TRUE(first.contains("skew")) << "the property's help";
    EXPECT_TRUE(list->item(1)->text().startsWith("deskew.max_angle ")) << list->item(1)->text().toStdString();
    // The list lies over the panes, on the screen, and leaves their pictures alone.
    EXPECT_TRUE(list->geometry().intersects(viewer.m_paneBefore.GetWidget()->geometry()));
    // The grabbed window shows exactly the list's own pixels in that place, so no pane or overlay
    // is drawn over it.
    EXPECT_EQ(Shown().copy(list->geometry()), list->grab().toImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Picture(viewer.m_paneBefore), beforePicture);
    Screenshot("viewer-completion.png");

    // Tab takes the first entry instead of moving the focus, and adds the equals sign so that a
    // value can be typed straight on.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "deskew=");
    // The space starts a second property, and after its equals sign the list offers values in
    // place of names.
    QTest::keyClicks(edit, "1 output=g");
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(list->item(0)->text().startsWith("gray ")) << list->item(0)->text().toStdString();
    QTest::keyClick(edit, Qt::Key_Tab);
    // Only the word being typed is replaced: the earlier "deskew=1" stays, and a completed value
    // gets no equals sign.
    EXPECT_EQ(edit->text(), "deskew=1 output=gray");
    EXPECT_FALSE(viewer.IsEnded());

    // Return is not kept by the completion; it reaches the viewer and ends it as the OK button
    // would.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(viewer.IsEnded());
    EXPECT_EQ(viewer.ModalResult(), IDOK);
}

// A pane's picture as the cycle paints it: the background, then the page fitted into it.
QImage PanePainting(HDIB page, QSize pane, COLORREF background) {
    QImage picture(pane, QImage::Format_RGB32);
    // fill() takes a raw pixel here, and a COLORREF holds red in its lowest byte where RGB32 holds
    // blue, hence the conversion.
    picture.fill(SurfacePixel(background));
    // The context draws directly into the image's memory, so the image has to outlive it. Its row
    // step counts pixels, not bytes: bytes per line divided by 4, as RGB32 uses four bytes per
    // pixel.
    CDC dc(PixelSurface{reinterpret_cast<std::uint32_t*>(picture.bits()), int(picture.bytesPerLine() / 4), pane.width(),
                        pane.height()});
    const platform::SIZE drawn = DIB_FittedSize(page, pane.width(), pane.height());
    DrawToDC(page, &dc, 0, 0, drawn.cx, drawn.cy);
    return picture;
}

TEST_F(Inspection, NoAdditionTouchesThePanesPictures) {
    // Paints both panes anew from the viewer's current bitmaps and pane sizes at every call, so it
    // stays valid after reprocessing and resizing. The match must be exact, pixel for pixel; the
    // text names the step in a failure message.
    auto expectPlainPictures = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(Picture(viewer.m_paneBefore),
                  PanePainting(viewer.m_hBefore, PaneWidget(viewer.m_paneBefore)->size(), kBeforePaneColor));
        EXPECT_EQ(Picture(viewer.m_paneAfter),
                  PanePainting(viewer.m_hAfter, PaneWidget(viewer.m_paneAfter)->size(), kAfterPaneColor));
    };
    // Findings with a code box, and a warning.
    viewer.OpenFile(SkewedPatchSheetFile());
    // One line serves both needs: the first setting is valid and gives the skew finding, the
    // second is misspelt and gives the warning.
    Settings()->setText("deskew=1 despekle=4");
    QApplication::processEvents();
    // These two checks make sure that there is something to show; otherwise the comparison of the
    // pictures would prove nothing.
    ASSERT_FALSE(ReadPageFindings(Quill_GetResultText()).codes.empty());
    ASSERT_FALSE(ReadPageFindings(Quill_GetResultText()).warnings.empty());
    expectPlainPictures("findings, a code box and a warning");

    QWidget* overlay = Overlay(viewer.m_paneAfter);
    // On the patch code's bars, so the screenshot shows them enlarged.
    const QPoint at(overlay->width() / 3, overlay->height() / 10);
    Mouse(overlay, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    // Two notches take the loupe from 1:1 to 4:1, its largest scale.
    Wheel(overlay, at, 2);
    Mouse(overlay, QEvent::MouseMove, at + QPoint(25, 25), Qt::NoButton, Qt::MiddleButton);
    ASSERT_FALSE(Covered(ShownOver(viewer.m_paneBefore), Picture(viewer.m_paneBefore)).empty()) << "the lens is shown";
    Screenshot("viewer-everything.png");
    // Checked while the button is still down, since letting go would remove the lens and leave
    // nothing to test.
    expectPlainPictures("the loupe held, zoomed and moved");
    Mouse(overlay, QEvent::MouseButtonRelease, at + QPoint(25, 25), Qt::MiddleButton, Qt::NoButton);

    Settings()->setFocus();
    // setText left the cursor at the end, so the letters begin a new word after the existing
    // settings, and the space keeps them apart from the misspelt one.
    QTest::keyClicks(Settings(), " out");
    ASSERT_TRUE(viewer.GetWidget()->findChild<QListWidget*>(kCompletionListName)->isVisible());
    expectPlainPictures("completion offered");

    viewer.GetWidget()->resize(viewer.GetWidget()->size() + QSize(90, 40));
    // The new layout and the repainting it causes must be done before the comparison, which then
    // expects pictures of the larger size with the completion list, findings and warning still in
    // place.
    QApplication::processEvents();
    expectPlainPictures("a resize with everything shown");
}

}  // namespace
