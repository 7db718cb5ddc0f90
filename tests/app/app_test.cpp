// app_test.cpp — start-up and end of the program: the order of attach and engine start,
// the main window's status and title, and every way of closing the viewer.
#include <functional>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/main_dlg.h"
#include "app/resource.h"
#include "bridge/quill.h"
#include "qt_test_support.h"
#include "res/icon_art.h"
#include "toolkit/toolkit.h"
#include "toolkit/trace_capture.h"
#include "viewer/before_after.h"
#include "viewer/resource.h"

using namespace platform;

namespace {

// Runs the whole application in-process and checks what it shows, in which order it starts and
// stops, and that it ends cleanly however the viewer is closed. RunApp() sets a callback that
// fills a Seen while the viewer is open and then closes it; the tests compare that record, and the
// state left after InitInstance() returns, with what they expect. The last two tests need no
// viewer: they check the icon's pixels and the help command.
struct Seen {
    std::wstring status;
    std::wstring title;
    // The starting values here are ones the tests reject, so a callback that never ran cannot pass
    // for a good run.
    bool mainVisible = true;
    int attachCount = -1;
    bool viewerWasActive = false;
    bool mainHasIcon = false;
};

// Runs the application with `close` applied to the viewer once it is open.
BOOL RunApp(CApp& app, Seen& seen, const std::function<void(CBeforeAfter&)>& close) {
    // Set before InitInstance() is called, because the viewer is open only during that call.
    WhenModal([&] {
        auto* viewer = dynamic_cast<CBeforeAfter*>(CDialog::ActiveModal());
        // A failed ASSERT leaves only this lambda, so the viewer is then not closed from here; the
        // tests check the watchdog for such a run.
        ASSERT_NE(viewer, nullptr);
        seen.viewerWasActive = viewer->GetWidget()->isVisible();
        auto* main = dynamic_cast<CMainDlg*>(app.m_pMainWnd);
        ASSERT_NE(main, nullptr);
        main->m_statusLabel.GetWindowText(seen.status);
        main->GetWindowText(seen.title);
        seen.mainVisible = main->GetWidget()->isVisible();
        seen.mainHasIcon = !main->GetWidget()->windowIcon().isNull();
        // Read while the viewer is open; the tests read the count again afterwards and expect 0.
        seen.attachCount = Toolkit_AttachCount();
        close(*viewer);
    });
    return app.InitInstance();
}

TEST(App, StartsWithToolkitThenEngineAndShowsReadyAndTheVersion) {
    RegisterIcon(IDR_MAINFRAME, TamblinIcon());
    // Must exist before the application runs, or the log would lack the attach line.
    TraceCapture trace;
    CApp app;
    Seen seen;
    ModalWatchdog watchdog;
    EXPECT_EQ(RunApp(app, seen, [](CBeforeAfter& v) { v.EndDialog(IDCANCEL); }), FALSE);
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_TRUE(seen.viewerWasActive);
    EXPECT_FALSE(seen.mainVisible) << "the main window is a hidden host";
    EXPECT_EQ(seen.status, L"Ready");
    EXPECT_TRUE(seen.mainHasIcon);
    const std::string version = Quill_GetVersionText();
    // An empty version would weaken the checks below: the search for "Quillon Version: " would
    // match whatever followed it.
    ASSERT_FALSE(version.empty());
    // Widens the version character by character, which suits ASCII: "1.0.0" would give "Tamblin,
    // using Quillon 1.0.0".
    EXPECT_EQ(seen.title, L"Tamblin, using Quillon " + std::wstring(version.begin(), version.end()));
    EXPECT_EQ(seen.attachCount, 1);
    EXPECT_EQ(Toolkit_AttachCount(), 0) << "detached when the main window went";
    EXPECT_EQ(QCoreApplication::organizationName(), "Tamblin");
    EXPECT_EQ(QCoreApplication::applicationName(), "Tamblin");

    const std::string log = trace.text();
    const auto attach = log.find("Toolkit_Attach");
    const auto engine = log.find("Quillon Version: " + version);
    const auto detach = log.find("Toolkit_Detach");
    // npos is the largest value of its type, so without these checks a missing detach line would
    // still satisfy the last comparison.
    ASSERT_NE(attach, std::string::npos);
    ASSERT_NE(engine, std::string::npos);
    ASSERT_NE(detach, std::string::npos);
    EXPECT_LT(attach, engine);
    EXPECT_LT(engine, detach);
}

TEST(App, EveryWayOfClosingTheViewerEndsTheProgram) {
    const struct {
        const char* name;
        std::function<void(CBeforeAfter&)> close;
    } cases[] = {
        {"Close button", [](CBeforeAfter& v) { qobject_cast<QPushButton*>(ControlWidget(v, IDC_CLOSE))->click(); }},
        {"Escape", [](CBeforeAfter& v) { QTest::keyClick(ControlWidget(v, IDC_CHOOSE), Qt::Key_Escape); }},
        {"close box", [](CBeforeAfter& v) { v.GetWidget()->close(); }},
        {"Enter in the settings box",
         [](CBeforeAfter& v) {
             // With no file chosen, each keystroke asks for one: cancel, and take the reports.
             OpenFileAnswers cancelEveryPrompt({});
             // Lives to the end of the lambda, as the prompt answers do, so the Return key is
             // covered as well as the typing.
             MessageBoxRecorder reports;
             QWidget* settings = ControlWidget(v, IDC_SETTINGS);
             settings->setFocus();
             QTest::keyClicks(settings, "output=bw");
             QTest::keyClick(settings, Qt::Key_Return);
         }},
    };
    // Each case gets its own application, record and watchdog, so nothing recorded in one run
    // counts for the next.
    for (const auto& c : cases) {
        CApp app;
        Seen seen;
        ModalWatchdog watchdog;
        EXPECT_EQ(RunApp(app, seen, c.close), FALSE) << c.name;
        EXPECT_FALSE(watchdog.Fired()) << c.name;
        EXPECT_EQ(seen.attachCount, 1) << c.name;
        EXPECT_EQ(Toolkit_AttachCount(), 0) << c.name;
        // A dialog still active here could be taken for the viewer by the next case's callback.
        EXPECT_EQ(CDialog::ActiveModal(), nullptr) << c.name;
    }
}

TEST(App, IconShowsBeforeAndAfterHalves) {
    const QImage icon = PaintTamblinIcon(64);
    EXPECT_EQ(icon.size(), QSize(64, 64));
    // At size 64 one grid unit is one pixel. Row 55 lies just under the last text line, which
    // covers 50 to 54, so these two points show the bare halves on either side of the split at 32.
    EXPECT_EQ(icon.pixel(14, 55), qRgb(255, 192, 192));
    EXPECT_EQ(icon.pixel(50, 55), qRgb(64, 255, 64));
    // The page starts at (10, 4), so this corner must stay transparent.
    EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0);
}

TEST(App, HelpCommandSaysThereIsNoHelp) {
    CApp app;
    MessageBoxRecorder boxes;
    EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0));
    // Stops the test here when no box was recorded, since the next line reads the first one.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "There is no help for this program.");
}

}  // namespace
