// dialog_test.cpp — the dialog framework: creation order, templates in dialog units, data
// exchange, commands, the keys that end a dialog, size events, nested modal loops.
#include <algorithm>

#include <QCloseEvent>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/win_app.h"
#include "qt_test_support.h"
#include "test_dialog.h"

using namespace platform;

namespace {

// Drives a CTestDialog through creation, input, modal running and resizing, and judges the
// framework mainly by the text entries that the dialog's handlers append to its public log. Tests
// without a modal loop call Create and act on the widgets directly. Tests that call DoModal
// usually queue an action with WhenModal first, because DoModal holds the caller until something
// ends the dialog. A ModalWatchdog declared before the call turns a loop that fails to end into a
// failed expectation.
bool Contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(Dialog, CreationSendsSizeBeforeControlsThenInitialisesWithBoundControls) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    RECT client;
    dialog.GetClientRect(&client);
    const std::string size = std::to_string(client.Width()) + "x" + std::to_string(client.Height());
    ASSERT_GE(dialog.log.size(), 4u);
    EXPECT_EQ(dialog.log[0], "minmax");
    // The word "empty" is logged when GetDlgItem finds no name control, so this entry proves that
    // the first size event came before the template's controls existed.
    EXPECT_EQ(dialog.log[1], "size 0 " + size + " empty");
    // The value is 1 only if m_name had no window on entry to OnInitDialog and had one after the
    // base call.
    EXPECT_EQ(dialog.log[2], "init bound=1");
    EXPECT_EQ(dialog.GetDlgItem(IDC_TEST_NAME), &dialog.m_name);
    EXPECT_EQ(dialog.GetWidget()->focusWidget(), dialog.m_name.GetWidget()) << "focus on the first tab stop";
    dialog.DestroyWindow();
    // The destroy handler still finds the controls, while the bound member has lost its window
    // once DestroyWindow returns.
    EXPECT_EQ(dialog.log.back(), "destroy controls=yes");
    EXPECT_FALSE(dialog.m_name.IsWindow());
}

TEST(Dialog, TemplatePlacesControlsInDialogUnitsOfTheDialogFont) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const DialogUnits units = dialog.Units();
    EXPECT_GT(units.baseX, 3);
    EXPECT_GT(units.baseY, 8);
    RECT client;
    dialog.GetClientRect(&client);
    // In the Win32 convention a horizontal unit is a quarter of baseX and a vertical one an eighth
    // of baseY, so with baseX 6 a width of 200 units is 200 * 6 / 4 = 300 pixels.
    EXPECT_EQ(client.Width(), units.ToPixelsX(200));
    EXPECT_EQ(client.Height(), units.ToPixelsY(100));
    const QRect go = ControlWidget(dialog, IDC_TEST_GO)->geometry();
    EXPECT_EQ(go.left(), units.ToPixelsX(7));
    EXPECT_EQ(go.top(), units.ToPixelsY(30));
    // QRect::right() is left + width - 1, so adding 1 gives the outer edge. The expected edge
    // converts the sum 7 + 50 = 57 in one step, which can differ by rounding from converting
    // position and width apart.
    EXPECT_EQ(go.right() + 1, units.ToPixelsX(57));
    EXPECT_EQ(go.bottom() + 1, units.ToPixelsY(44));
    // The exact base units checked next hold for this font only, so a machine that resolves the
    // template's face to another family fails here first.
    EXPECT_EQ(QFontInfo(dialog.GetWidget()->font()).family(), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_EQ(units.baseX, 6);
    EXPECT_EQ(units.baseY, 13);
}

TEST(Dialog, TabOrderFollowsTheTemplate) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* name = ControlWidget(dialog, IDC_TEST_NAME);
    EXPECT_EQ(NextTabStop(name), ControlWidget(dialog, IDC_TEST_GO));
    EXPECT_EQ(NextTabStop(ControlWidget(dialog, IDC_TEST_GO)), ControlWidget(dialog, IDC_TEST_OTHER));
    // The focus chain is circular, so the last button leads back to the edit. The label never
    // appears because NextTabStop skips widgets without Qt::TabFocus.
    EXPECT_EQ(NextTabStop(ControlWidget(dialog, IDC_TEST_OTHER)), name);
    EXPECT_EQ(ControlWidget(dialog, IDC_TEST_LABEL)->focusPolicy(), Qt::NoFocus);
}

TEST(Dialog, ButtonsAndEditsSendTheirCommands) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    qobject_cast<QPushButton*>(ControlWidget(dialog, IDC_TEST_GO))->click();
    QTest::keyClicks(ControlWidget(dialog, IDC_TEST_NAME), "ab");
    dialog.m_name.SetWindowText(L"set");
    const std::vector<std::string> expected = {"go", "change a", "change ab", "change set"};
    // Creation has already logged its own entries, so only the last four are compared: one for the
    // click, one for each typed character and one for the text set by the program.
    const std::vector<std::string> tail(dialog.log.end() - 4, dialog.log.end());
    EXPECT_EQ(tail, expected);
}

// One way to end a dialog: act runs inside the modal loop, and result is what DoModal must then
// return.
struct EndingCase {
    const char* name;
    std::function<void(CTestDialog&)> act;
    int result;
};

TEST(Dialog, KeysAndCloseBoxEndTheModalLoop) {
    const EndingCase cases[] = {
        {"Escape in the edit", [](CTestDialog& d) { QTest::keyClick(ControlWidget(d, IDC_TEST_NAME), Qt::Key_Escape); },
         IDCANCEL},
        {"Enter in the edit", [](CTestDialog& d) { QTest::keyClick(ControlWidget(d, IDC_TEST_NAME), Qt::Key_Return); },
         IDOK},
        {"Enter on the keypad", [](CTestDialog& d) { QTest::keyClick(ControlWidget(d, IDC_TEST_NAME), Qt::Key_Enter); },
         IDOK},
        {"close box", [](CTestDialog& d) { d.GetWidget()->close(); }, IDCANCEL},
        {"EndDialog", [](CTestDialog& d) { d.EndDialog(42); }, 42},
    };
    for (const EndingCase& c : cases) {
        CTestDialog dialog;
        ModalWatchdog watchdog;
        // The references captured here stay valid because DoModal runs the action before this
        // iteration's dialog goes out of scope.
        WhenModal([&] { c.act(dialog); });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_FALSE(watchdog.Fired()) << c.name;
        EXPECT_FALSE(dialog.IsWindow()) << c.name;
        EXPECT_EQ(dialog.log.back(), "destroy controls=yes") << c.name;
    }
}

TEST(Dialog, EnterOnAPushButtonClicksItInsteadOfEnding) {
    CTestDialog dialog;
    ModalWatchdog watchdog;
    WhenModal([&] {
        QWidget* other = ControlWidget(dialog, IDC_TEST_OTHER);
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Return);
        // Return must only click the focused button. OnOther just logs, so the loop is still
        // running and the action has to end it itself, with 5 as a result that neither key could
        // give.
        EXPECT_FALSE(dialog.IsEnded());
        dialog.EndDialog(5);
    });
    EXPECT_EQ(dialog.DoModal(), 5);
    EXPECT_TRUE(Contains(dialog.log, "other"));
}

TEST(Dialog, EndDialogDuringInitialisationNeverShowsTheWindow) {
    CTestDialog dialog;
    dialog.endInInit = 7;
    ModalWatchdog watchdog;
    // No action is queued here: OnInitDialog ends the dialog with 7. If the loop kept running
    // regardless, the watchdog would end it with -99 and both expectations would fail.
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(dialog.log.back(), "destroy controls=yes");
}

TEST(Dialog, ModalLoopsNest) {
    CTestDialog outer;
    CTestDialog inner;
    std::vector<std::string> order;
    outer.onGo = [&] {
        WhenModal([&] {
            EXPECT_EQ(CDialog::ActiveModal(), &inner);
            inner.EndDialog(IDOK);
        });
        // The inner action is queued before this call, since DoModal returns only after that
        // action has ended the inner dialog. The entry reads "inner 1" because IDOK is 1.
        order.push_back("inner " + std::to_string(inner.DoModal()));
        EXPECT_EQ(CDialog::ActiveModal(), &outer);
    };
    ModalWatchdog watchdog;
    WhenModal([&] {
        // The click runs onGo to its end before returning, including the whole inner loop, which
        // is why "inner 1" precedes "outer goes on" in the order.
        qobject_cast<QPushButton*>(ControlWidget(outer, IDC_TEST_GO))->click();
        order.push_back("outer goes on");
        outer.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(order, (std::vector<std::string>{"inner 1", "outer goes on"}));
    EXPECT_EQ(CDialog::ActiveModal(), nullptr);
}

TEST(Dialog, MinimisingAndRestoringSendSizeEvents) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    RECT client;
    dialog.GetClientRect(&client);
    dialog.log.clear();
    dialog.GetWidget()->showMinimized();
    dialog.GetWidget()->showNormal();
    const std::string restored =
        "size 0 " + std::to_string(client.Width()) + "x" + std::to_string(client.Height()) + " controls";
    // Type 1 is the minimised event and carries a size of 0x0; type 0 then reports the client size
    // from before. Clearing the log first lets the whole vector be compared.
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"size 1 0x0 controls", restored}));
    dialog.log.clear();
    dialog.GetWidget()->resize(client.Width() + 30, client.Height() + 20);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"size 0 " + std::to_string(client.Width() + 30) + "x" +
                                                    std::to_string(client.Height() + 20) + " controls"}));
}

TEST(Dialog, MinimumTrackingSizeLimitsResizing) {
    CTestDialog dialog;
    // This must be set before Create, because the handler that reads it already runs during
    // creation.
    dialog.minTrack = SIZE{400, 300};
    ASSERT_TRUE(dialog.Create());
    dialog.GetWidget()->resize(100, 100);
    RECT window;
    dialog.GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 400);
    EXPECT_EQ(window.Height(), 300);
}

// An application whose message map handles ID_HELP, a command that CTestDialog's map has no entry
// for.
class CHelpApp : public CWinAppEx {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpApp, CWinAppEx)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

TEST(Dialog, CommandsNoWindowHandlesGoToTheApplication) {
    CHelpApp app;
    MessageBoxRecorder boxes;
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // F1 raises ID_HELP, which passes the dialog by and reaches the application's OnHelp. The
    // recorder answers the resulting box at once, so this call returns without a box waiting for
    // input.
    QTest::keyClick(ControlWidget(dialog, IDC_TEST_NAME), Qt::Key_F1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "There is no help for this program.");
    EXPECT_FALSE(dialog.IsEnded());
}

TEST(Dialog, RuntimeClassNamesTheChain) {
    CTestDialog dialog;
    EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_STREQ(RUNTIME_CLASS(CDialog)->m_lpszClassName, "CDialog");
    CWnd plain;
    EXPECT_FALSE(plain.IsKindOf(RUNTIME_CLASS(CDialog)));
}

}  // namespace
