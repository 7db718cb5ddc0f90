// viewer_commands_test.cpp — the viewer at work, end to end with the real readers, bridge
// and engine: Choose... and the page buttons, the settings line keystroke by keystroke,
// the cancel rules, unreadable files, a cycle run while the report box is open, and the
// conveniences (command-line file, dropped file, Page Up/Down). Prompts and boxes are
// answered by the test handlers.
#include <functional>
#include <map>

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "bridge/quill.h"
#include "tests/fixtures/fixtures.h"
#include "platform/qt/surface_widget.h"
#include "qt_test_support.h"
#include "running_viewer.h"
#include "tests/toolkit/trace_capture.h"
#include "toolkit/info_text.h"
#include "toolkit/toolkit.h"
#include "viewer/before_after.h"
#include "viewer/resource.h"

using namespace platform;

namespace {

// Drives a real viewer through commands, key presses, edits and drops, then reads back its page
// handles, labels and pane pictures. Choosing a file, stepping to another page or editing the
// settings runs a cycle: it reads the current page, shows it as the before page, calls the engine
// and shows the after page. If no file name is held, the cycle prompts for one, and if there is no
// page it opens a report box. A cycle can also start while that box is open, so several tests
// check that the shared handles and texts still agree afterwards.
constexpr QRgb kBeforeRgb = qRgb(255, 192, 192);
// Both colours must equal the viewer's own pane backgrounds exactly, since ShowsAPage counts exact
// matches. With a wrong colour an empty pane would pass for a page.
constexpr QRgb kAfterRgb = qRgb(64, 255, 64);

std::string WriteFile(const std::string& name, const fixtures::Bytes& bytes) {
    const std::string path = fixtures::TempPath(name);
    fixtures::SaveFile(path, bytes);
    return path;
}

// Grey pages of different sizes at 200 dpi, so each page is told apart by its info text.
std::string ThreePageTiff() {
    std::vector<fixtures::TiffPage> pages;
    for (int i = 0; i < 3; ++i) {
        fixtures::TiffPage page;
        // The widths are 160, 200 and 240, which the tests compare with the before page to tell
        // which page is loaded.
        page.image = fixtures::DocumentPage(160 + 40 * i, 200, 1, 8);
        page.compression = 5;
        page.xResolution = page.yResolution = 200;
        pages.push_back(page);
    }
    return WriteFile("viewer-three.tif", fixtures::WriteTiff(pages));
}

std::string OnePagePng() {
    fixtures::PngOptions options;
    // PNG stores its density per metre: 300 / 0.0254 is 11811.02, rounded to a whole number.
    options.pixelsPerMetreX = options.pixelsPerMetreY = 11811;  // 300 dpi
    return WriteFile("viewer-one.png", fixtures::WritePng(fixtures::DocumentPage(120, 90, 3, 8), options));
}

std::string UnreadableFile() {
    // The name promises a TIFF but the bytes are plain text, so the path can be opened while no
    // page can be read from it.
    return WriteFile("viewer-unreadable.tif",
                     fixtures::Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
}

std::string Text(CWnd& label) {
    std::wstring text;
    label.GetWindowText(text);
    return QString::fromStdWString(text).toStdString();
}

// The cast is unchecked, so the window passed in must be one of the two panes. The info and page
// labels have no such picture.
QImage Pane(CWnd& pane) { return static_cast<SurfaceWidget*>(pane.GetWidget())->Image(); }

int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Something other than the pane's background and its frame was drawn into it.
bool ShowsAPage(CWnd& pane, QRgb background) {
    const QImage image = Pane(pane);
    // A page counts as shown when background and black together fill less than half of the pane. A
    // mostly black page, or one drawn small in a large pane, would not be recognised, so the test
    // pages have to be light and fill a good part of it.
    return CountColour(image, background) + CountColour(image, qRgb(0, 0, 0)) < image.width() * image.height() / 2;
}

class ViewerCommands : public RunningViewer {
protected:
    // The command has been handled in full by the time SendMessage returns, so a test can check
    // the outcome on its next line.
    void Command(int id) { viewer.SendMessage(WM_COMMAND, MAKEWPARAM(UINT(id), BN_CLICKED)); }
    void Choose(const std::string& answer) {
        // The answers last for this one command, and an empty string stands for a cancelled
        // prompt.
        OpenFileAnswers answers({answer});
        Command(IDC_CHOOSE);
    }
    QLineEdit* Settings() { return qobject_cast<QLineEdit*>(ControlWidget(viewer, IDC_SETTINGS)); }
    std::string BeforeInfo() { return Text(viewer.m_beforeInfo); }
    std::string AfterInfo() { return Text(viewer.m_afterInfo); }
    std::string PageLabel() { return Text(viewer.m_pageLabel); }
    std::string FileLabel() { return Text(viewer.m_fileLabel); }
    // A missing page gives -1, which matches no real width, so the comparison fails instead of
    // reading a null handle.
    int Width(HDIB dib) { return dib ? DIB_Width(dib) : -1; }
};

TEST_F(ViewerCommands, ChoosingAThreePageTiffShowsItsPagesAndStepsWithinThem) {
    const std::string tiff = ThreePageTiff();
    MessageBoxRecorder boxes;
    Choose(tiff);
    EXPECT_EQ(FileLabel(), tiff);
    EXPECT_EQ(PageLabel(), "1/3");
    EXPECT_EQ(viewer.m_nPageCount, 3);
    ASSERT_NE(viewer.m_hBefore, nullptr);
    ASSERT_NE(viewer.m_hAfter, nullptr);
    // Even with an empty settings line the after page has a handle of its own, so the two pages
    // can be released separately.
    EXPECT_NE(viewer.m_hBefore, viewer.m_hAfter);
    EXPECT_EQ(BeforeInfo(), FormatImageInfo(viewer.m_hBefore, 0));
    // The inches are pixels divided by the resolution: 160 / 200 = 0.80 and 200 / 200 = 1.00.
    EXPECT_EQ(BeforeInfo().substr(0, 67), "8 bits/pixel. 160 x 200 pixels (0.80 x 1.00 in)\nDPI: [200.0, 200.0]");
    EXPECT_NE(BeforeInfo().find("processing time: 0 ms"), std::string::npos);
    // The measured processing time differs from run to run, so the texts are compared only up to
    // it.
    EXPECT_EQ(
        AfterInfo().substr(0, AfterInfo().find("processing time")),
        FormatImageInfo(viewer.m_hAfter, 0).substr(0, FormatImageInfo(viewer.m_hAfter, 0).find("processing time")));
    EXPECT_TRUE(ShowsAPage(viewer.m_paneBefore, kBeforeRgb));
    EXPECT_TRUE(ShowsAPage(viewer.m_paneAfter, kAfterRgb));

    Command(IDC_PREV_PAGE);  // at 1/3: nothing
    EXPECT_EQ(PageLabel(), "1/3");
    EXPECT_EQ(viewer.m_nPage, 0);
    // Three presses for two remaining pages: the last finds the viewer on page 3 and must leave it
    // there, hence the repeated width and label.
    const int widths[] = {200, 240, 240};
    const char* labels[] = {"2/3", "3/3", "3/3"};
    for (int i = 0; i < 3; ++i) {
        Command(IDC_NEXT_PAGE);
        EXPECT_EQ(PageLabel(), labels[i]);
        EXPECT_EQ(Width(viewer.m_hBefore), widths[i]);
    }
    EXPECT_EQ(viewer.m_nPage, 2);
    Command(IDC_PREV_PAGE);
    EXPECT_EQ(PageLabel(), "2/3");
    EXPECT_EQ(Width(viewer.m_hBefore), 200);
    EXPECT_TRUE(boxes.boxes.empty());

    // The page index was 1 before this, so the label also shows that choosing a file goes back to
    // the first page.
    Choose(OnePagePng());
    EXPECT_EQ(PageLabel(), "1/1");
    Command(IDC_NEXT_PAGE);
    Command(IDC_PREV_PAGE);
    EXPECT_EQ(PageLabel(), "1/1");
    EXPECT_EQ(viewer.m_nPage, 0);
    EXPECT_EQ(BeforeInfo().substr(0, 13), "24 bits/pixel");
}

TEST_F(ViewerCommands, EachKeystrokeOfTheSettingsLineReprocessesThePage) {
    // The file is chosen before the counting handler is installed, so this cycle is not counted.
    Choose(ThreePageTiff());
    MessageBoxRecorder boxes;
    // Each cycle shows the wait cursor once.
    int cycles = 0;
    // The handler is called with true to show the cursor and false to hide it, so adding the flag
    // counts the showings alone.
    const WaitCursorHandler previous = SetWaitCursorHandler([&](bool show) { cycles += show; });
    const QString line = "output=bw";
    // Half-typed text such as "outp" goes through a cycle too, and the before page has to survive
    // each one. The nine characters make nine cycles.
    for (QChar c : line) {
        QTest::keyClick(Settings(), c.toLatin1());
        EXPECT_EQ(BeforeInfo().substr(0, 12), "8 bits/pixel");
    }
    // The handler refers to a local counter, so the previous one has to be put back before this
    // function ends.
    SetWaitCursorHandler(previous);
    EXPECT_EQ(Settings()->text(), line);
    EXPECT_EQ(cycles, line.size());
    EXPECT_EQ(AfterInfo().substr(0, 12), "1 bits/pixel") << AfterInfo();
    EXPECT_EQ(BeforeInfo().substr(0, 12), "8 bits/pixel");
    EXPECT_TRUE(ShowsAPage(viewer.m_paneAfter, kAfterRgb));
}

TEST_F(ViewerCommands, CancelledChooseForgetsTheFileAndTheNextEditAsksForOne) {
    const std::string tiff = ThreePageTiff();
    Choose(tiff);
    Command(IDC_NEXT_PAGE);
    HDIB before = viewer.m_hBefore;

    Choose("");  // cancelled
    // Cancelling clears the stored name alone. The file label, the page label, the page index and
    // the loaded pages stay as they were.
    EXPECT_STREQ(viewer.m_szFile, "");
    EXPECT_EQ(FileLabel(), tiff);
    EXPECT_EQ(PageLabel(), "2/3");
    EXPECT_EQ(viewer.m_hBefore, before);

    {
        // The page index stays 1: the prompt's file shows its page 2.
        OpenFileAnswers answers({tiff});
        MessageBoxRecorder boxes;
        // The edit starts a cycle, which finds no stored name and therefore prompts.
        Settings()->setText("output=bw");
        ASSERT_EQ(answers.requests.size(), 1u);
        EXPECT_EQ(Width(viewer.m_hBefore), 200);
        EXPECT_EQ(AfterInfo().substr(0, 12), "1 bits/pixel");
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // A name given at a cycle's own prompt serves that cycle and is not stored, so the next edit
    // prompts again.
    EXPECT_STREQ(viewer.m_szFile, "");
    EXPECT_EQ(FileLabel(), tiff);
    EXPECT_EQ(PageLabel(), "2/3");
    EXPECT_EQ(viewer.m_nPageCount, 3);

    {
        OpenFileAnswers answers({""});
        MessageBoxRecorder boxes;
        // This time the prompt is cancelled. Unlike a cancelled Choose, a cycle without a file
        // drops both pages and goes on to the report.
        Settings()->setText("output=grey");
        ASSERT_EQ(answers.requests.size(), 1u);
        EXPECT_EQ(viewer.m_hBefore, nullptr);
        EXPECT_EQ(viewer.m_hAfter, nullptr);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find("during Quill_Process"), std::string::npos) << boxes.boxes[0].text;
        EXPECT_NE(boxes.boxes[0].text.find("Quillon"), std::string::npos) << boxes.boxes[0].text;
        EXPECT_FALSE(boxes.boxes[0].hasOwner);
        EXPECT_EQ(BeforeInfo().substr(0, 31), "0 bits/pixel. 0 x 0 pixels (? x");
    }
    // With no file read there is no new page count, and the label keeps its earlier text.
    EXPECT_EQ(PageLabel(), "2/3");
}

// Every paint of the watched widgets, with whether the engine had been called by then (its
// entry line is in the trace log) and whether a pane's picture showed a page.
class PaintLog : public QObject {
public:
    struct Paint {
        std::string widget;
        bool engineCalled;
        bool showsPage;
    };

    // Keeps a reference to the trace and pointers to the viewer's controls, so both must outlive
    // the log. The test declares it after them, and it is therefore destroyed first.
    PaintLog(CBeforeAfter& viewer, const TraceCapture& trace) : trace_(trace) {
        Watch(viewer.m_paneAfter, "after pane", kAfterRgb);
        // Background 0 marks a label, which has no picture to examine.
        Watch(viewer.m_afterInfo, "after info", 0);
        Watch(viewer.m_paneBefore, "before pane", kBeforeRgb);
        Watch(viewer.m_beforeInfo, "before info", 0);
    }
    std::vector<Paint> paints;

    std::vector<std::string> BeforeTheEngine() const {
        std::vector<std::string> names;
        for (const Paint& p : paints)
            if (!p.engineCalled)
                names.push_back(p.widget);
        return names;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        // The filter is installed just on widgets entered in the map, so the lookup finds its
        // entry.
        const Watched& w = watched_.at(watched);
        // The trace text keeps growing, so once the engine's entry line is there, later paints
        // count as after the call.
        const bool engineCalled = trace_.text().find("Quill_Process(") != std::string::npos;
        // The background is tested first because ShowsAPage casts the widget to a pane, which a
        // label is not.
        paints.push_back({w.name, engineCalled, w.background != 0 && ShowsAPage(*w.wnd, w.background)});
        // Returning false passes the event on, so the widget still paints itself.
        return false;
    }

private:
    struct Watched {
        CWnd* wnd;
        std::string name;
        QRgb background;
    };
    void Watch(CWnd& wnd, const std::string& name, QRgb background) {
        // The widget is the key, since a widget is what eventFilter receives.
        watched_[wnd.GetWidget()] = Watched{&wnd, name, background};
        wnd.GetWidget()->installEventFilter(this);
    }

    const TraceCapture& trace_;
    std::map<QObject*, Watched> watched_;
};

TEST_F(ViewerCommands, TheCycleShowsTheNewBeforePageWhileTheEngineRuns) {
    Choose(ThreePageTiff());
    // Delivers the paints left over from choosing the file, which would otherwise be logged as
    // part of the next cycle.
    QApplication::processEvents();
    // Started after the first cycle, whose engine call would otherwise be in the text already and
    // make each paint look late.
    TraceCapture trace;
    PaintLog log(viewer, trace);
    Settings()->setText("output=bw");
    QApplication::processEvents();

    // In the cycle's order, on the screen before the engine is called: the after pane
    // emptied, "processing...", the before pane filled and drawn, the before info.
    const std::vector<std::string> early = {"after pane", "after info", "before pane", "before info", "before pane"};
    EXPECT_EQ(log.BeforeTheEngine(), early);
    // The extra one is the first paint after the engine call, which is indexed below.
    ASSERT_GE(log.paints.size(), early.size() + 1);
    EXPECT_FALSE(log.paints[0].showsPage) << "the after pane is shown empty first";
    EXPECT_TRUE(log.paints[early.size() - 1].showsPage) << "the before page is shown before the engine runs";
    const PaintLog::Paint& afterwards = log.paints[early.size()];
    EXPECT_EQ(afterwards.widget, "after pane");
    EXPECT_TRUE(afterwards.engineCalled);
    EXPECT_TRUE(afterwards.showsPage);
}

TEST_F(ViewerCommands, UnreadableFileShowsEmptyPanesAndTheReport) {
    MessageBoxRecorder boxes;
    Choose(UnreadableFile());
    // The page count of a file that cannot be read is -1, and the label shows it as it is.
    EXPECT_EQ(PageLabel(), "1/-1");
    EXPECT_EQ(viewer.m_hBefore, nullptr);
    EXPECT_EQ(viewer.m_hAfter, nullptr);
    EXPECT_EQ(BeforeInfo().substr(0, 26), "0 bits/pixel. 0 x 0 pixels");
    EXPECT_EQ(AfterInfo().substr(0, 26), "0 bits/pixel. 0 x 0 pixels");
    EXPECT_NE(BeforeInfo().find("processing time: 0 ms"), std::string::npos);
    EXPECT_FALSE(ShowsAPage(viewer.m_paneBefore, kBeforeRgb));
    EXPECT_FALSE(ShowsAPage(viewer.m_paneAfter, kAfterRgb));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "during Quill_Process\nNot enough memory or internal error while processing: Quillon");
    // Page steps beyond a count of -1 do nothing.
    Command(IDC_NEXT_PAGE);
    EXPECT_EQ(PageLabel(), "1/-1");
    // Still a single box: the step was ignored and did not start another failing cycle.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(ViewerCommands, CycleRunWhileTheReportIsOpenLeavesConsistentPanesAndTexts) {
    const std::string tiff = ThreePageTiff();
    Choose(tiff);
    Choose("");  // forget the file: the next edit prompts
    int nested = 0;
    OpenFileAnswers answers({""});  // the edit's prompt is cancelled: no page, a report
    MessageBoxRecorder boxes([&](const MessageBoxRequest&) {
        // Acts on the first box alone. Should a nested cycle open a report as well, the handler
        // would otherwise start it over again.
        if (nested++ > 0)
            return;
        // While the box is open: choose the TIFF again and press ">".
        viewer.OpenFile(tiff);
        Command(IDC_NEXT_PAGE);
    });
    // Starts the outer cycle. Its prompt is cancelled, so it opens the report, and the handler
    // above then loads page 2 before the outer cycle goes on.
    Settings()->setText("output=bw");
    // Just the outer cycle reported, since both nested ones had a page to work on.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(PageLabel(), "2/3");
    ASSERT_NE(viewer.m_hBefore, nullptr);
    ASSERT_NE(viewer.m_hAfter, nullptr);
    EXPECT_EQ(Width(viewer.m_hBefore), 200);
    EXPECT_EQ(BeforeInfo(), FormatImageInfo(viewer.m_hBefore, 0));
    // The interrupted cycle finished by describing the after page the nested one left.
    EXPECT_EQ(AfterInfo().substr(0, 12), "1 bits/pixel");
    // Thirty characters cover the depth and size, "1 bits/pixel. 200 x 200 pixels", and stop
    // before the parts that vary with the run.
    EXPECT_EQ(AfterInfo().substr(0, 30), FormatImageInfo(viewer.m_hAfter, 0).substr(0, 30));
    EXPECT_TRUE(ShowsAPage(viewer.m_paneAfter, kAfterRgb));
}

TEST_F(ViewerCommands, SettingsEditOrResizeWhileTheReportIsOpenRunAtOnce) {
    // The failing cycle has no page: the edit's prompt is cancelled. While its report is
    // open, a settings edit (whose prompt picks the TIFF) or a resize runs in full.
    const std::string tiff = ThreePageTiff();
    // The nested edit ends in a space because QLineEdit signals a change only when the text
    // differs, and the line already reads "output=bw" by then. The same space makes the outer edit
    // of the second case a real change.
    const struct {
        const char* name;
        std::function<void(CBeforeAfter&)> whileOpen;
        bool showsPage;
    } cases[] = {
        {"settings edit", [&](CBeforeAfter&) { Settings()->setText("output=bw "); }, true},
        {"resize",
         [](CBeforeAfter& v) { v.GetWidget()->resize(v.GetWidget()->width() + 120, v.GetWidget()->height() + 60); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int paneWidth = Pane(viewer.m_paneAfter).width();
        int opened = 0;
        // The first answer cancels the outer edit's prompt and the second serves the nested edit.
        // A resize asks for no file.
        OpenFileAnswers answers({"", tiff});
        MessageBoxRecorder boxes([&](const MessageBoxRequest&) {
            // Counting the openings keeps a report from a nested cycle from running the action
            // again.
            if (opened++ == 0)
                c.whileOpen(viewer);
        });
        Settings()->setText("output=bw");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(viewer.m_hBefore != nullptr, c.showsPage);
        EXPECT_EQ(viewer.m_hAfter != nullptr, c.showsPage);
        // Holds with and without a page, since FormatImageInfo describes a null handle as 0 bits
        // and 0 x 0 pixels.
        EXPECT_EQ(BeforeInfo(), FormatImageInfo(viewer.m_hBefore, 0));
        EXPECT_EQ(AfterInfo().substr(0, 12), c.showsPage ? "1 bits/pixel" : "0 bits/pixel");
        if (c.showsPage) {
            EXPECT_TRUE(ShowsAPage(viewer.m_paneAfter, kAfterRgb));
        } else {
            // Laid out anew for the larger window; with no page there is nothing to draw.
            EXPECT_GT(Pane(viewer.m_paneAfter).width(), paneWidth);
        }
    }
}

TEST_F(ViewerCommands, ConveniencesOpenFilesAndStepPages) {
    const std::string tiff = ThreePageTiff();

    // A dropped file opens as if chosen.
    QMimeData data;
    // The two events below keep a pointer to this data, so it has to live until both have been
    // handled.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tiff))});
    QWidget* window = viewer.GetWidget();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // Qt delivers a drop only to a widget that accepted the drag. The test sends the drop itself,
    // so the acceptance is checked separately.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    EXPECT_EQ(FileLabel(), tiff);
    EXPECT_EQ(PageLabel(), "1/3");

    // Page Down and Page Up, from the settings box as from anywhere in the viewer.
    QTest::keyClick(Settings(), Qt::Key_PageDown);
    QTest::keyClick(Settings(), Qt::Key_PageDown);
    EXPECT_EQ(PageLabel(), "3/3");
    // Sent to a button this time, to show that the page keys do not depend on the settings box
    // having them.
    QTest::keyClick(ControlWidget(viewer, IDC_CHOOSE), Qt::Key_PageUp);
    EXPECT_EQ(PageLabel(), "2/3");
    EXPECT_EQ(Settings()->text(), "");
}

TEST(ViewerStartupFile, FileNamedAtStartIsShownOnceTheViewerRuns) {
    Toolkit_Attach();
    ASSERT_EQ(Quill_Init(), 1);
    const std::string tiff = ThreePageTiff();
    // The name is static state, set before the viewer is created and picked up once the viewer
    // runs.
    CBeforeAfter::SetStartupFile(tiff);
    CBeforeAfter viewer(nullptr);
    std::string label, page;
    ModalWatchdog watchdog;
    // The second callback is queued from inside the first, so the labels are read a step after the
    // modal loop has begun, when the startup file has had its turn to open. EndDialog then lets
    // DoModal return.
    WhenModal([&] {
        WhenModal([&] {
            label = Text(viewer.m_fileLabel);
            page = Text(viewer.m_pageLabel);
            viewer.EndDialog(IDOK);
        });
    });
    viewer.DoModal();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(label, tiff);
    EXPECT_EQ(page, "1/3");
}

TEST(PageLabelText, NeverLongerThanSevenCharacters) {
    // The text gets shorter in steps as the numbers grow. "100/1000" has eight characters, so the
    // count becomes an ellipsis. "123456/" with an ellipsis would have eight as well, so the page
    // stands alone. A page of ten digits keeps its last six behind an ellipsis.
    const struct {
        int page, count;
        const wchar_t* text;
    } cases[] = {
        {1, 3, L"1/3"},
        {1, -1, L"1/-1"},
        {100, 999, L"100/999"},
        {100, 1000, L"100/\u2026"},
        {12345, 99999, L"12345/\u2026"},
        {123456, 999999, L"123456"},
        {1234567, 9999999, L"1234567"},
        {2147483647, 2147483647, L"\u2026483647"},
    };
    for (const auto& c : cases) {
        const std::wstring text = PageLabelText(c.page, c.count);
        EXPECT_EQ(text, c.text) << c.page << "/" << c.count;
        EXPECT_LE(text.size(), std::size_t(kPageLabelMax));
    }
}

TEST(SettingsText, UnicodeTextAsUtf8AndQuestionMarksForWhatIsNoScalarValue) {
    // A bad unit becomes one question mark and its neighbours are kept, so a, 0xD800, b gives
    // "a?b". 0xD83D and 0xDE00 would form one character in UTF-16 but give two marks here. A real
    // U+FFFD is a valid character and comes through as its own three bytes.
    const struct {
        std::wstring line;
        std::string text;
    } cases[] = {
        {L"", ""},
        {L"output=bw sharpen=40", "output=bw sharpen=40"},
        {L"caf\u00e9 \u20ac \U0001F600 \uFFFD \U0010FFFF",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF"},
        // A lone surrogate, two of them (a wide string here is UTF-32: no pairs), past U+10FFFF.
        {{L'a', wchar_t(0xD800), L'b'}, "a?b"},
        {{wchar_t(0xDFFF)}, "?"},
        {{wchar_t(0xD83D), wchar_t(0xDE00)}, "??"},
        {{wchar_t(0x110000), L'x'}, "?x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsText(c.line), c.text) << c.text;
}

}  // namespace
