// qt_services_test.cpp — the Qt message box, open-file prompt and wait cursor.
#include <cstdio>
#include <fstream>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/qt/qt_services.h"
#include "qt_test_support.h"
#include "test_dialog.h"

using namespace platform;

namespace {

// Checks the Qt versions of the services on real widgets: a test looks for the open box or prompt
// among the visible top-level widgets, inspects it and answers it. The call under test returns
// only after that answer, so the inspection is queued with WhenModal beforehand. The search gives
// null when no visible widget has the wanted type, and the returned pointer still belongs to Qt or
// to the service.
template <typename T>
T* FindTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

TEST(QtServices, FilterListKeepsEachNameAndGivesQtItsPatterns) {
    // The Windows list alternates names and patterns between bars. Each pair becomes one Qt filter
    // with spaces for semicolons, so "*.bmp;*.jpg" ends up as "(*.bmp *.jpg)" after the untouched
    // name, even if that name has parentheses of its own. A name with no patterns after it yields
    // no filter.
    const struct {
        const char* windows;
        QStringList qt;
    } cases[] = {
        {"", {}},
        {"Windows Bitmaps (*.bmp)|*.bmp", {"Windows Bitmaps (*.bmp) (*.bmp)"}},
        {"Image Files (.bmp;.jpg)|*.bmp;*.jpg|TIFF Files (*.tif;*.tiff;*.mpt)|*.tif;*.tiff;*.mpt",
         {"Image Files (.bmp;.jpg) (*.bmp *.jpg)", "TIFF Files (*.tif;*.tiff;*.mpt) (*.tif *.tiff *.mpt)"}},
        {"Name without patterns", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilters(c.windows), c.qt) << c.windows;
}

TEST(QtServices, MessageBoxWithoutOwnerLeavesOtherWindowsWorking) {
    InstallQtServices();
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    std::vector<std::string> order;
    WhenModal([&] {
        auto* box = FindTopLevel<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Application");
        EXPECT_EQ(box->text(), "line one\nline two");
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        EXPECT_TRUE(dialog.GetWidget()->isEnabled());
        // With the box non-modal and without a parent, the dialog must still take a click while
        // the box is open.
        qobject_cast<QPushButton*>(ControlWidget(dialog, IDC_TEST_GO))->click();
        order.push_back("clicked while open");
        box->button(QMessageBox::Ok)->click();
    });
    // Setting the hook after queueing the action is early enough, because the action runs only
    // once ShowMessageBox processes events.
    dialog.onGo = [&] { order.push_back("go ran"); };
    ShowMessageBox(MessageBoxRequest{"Application", "line one\nline two", MessageIcon::Information, false});
    order.push_back("box returned");
    EXPECT_EQ(order, (std::vector<std::string>{"go ran", "clicked while open", "box returned"}));
}

TEST(QtServices, OpenFilePromptShowsTheNamesAndReturnsTheChosenPath) {
    InstallQtServices();
    QTemporaryDir dir;
    const QString file = dir.filePath("page.tif");
    std::ofstream(file.toStdString()) << "II*";
    CTestDialog owner;
    ASSERT_TRUE(owner.Create());

    const OpenFileRequest request{"Open", "Image Files (.tif)|*.tif|TIFF Files (*.tif;*.tiff)|*.tif;*.tiff", 255};
    for (bool accept : {true, false}) {
        // The prompt is expected to take the active window as its parent, so the owner is made
        // active again for each round.
        QApplication::setActiveWindow(owner.GetWidget());
        WhenModal([&] {
            auto* prompt = FindTopLevel<QFileDialog>();
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->parentWidget(), owner.GetWidget());
            EXPECT_TRUE(prompt->testOption(QFileDialog::HideNameFilterDetails));
            EXPECT_EQ(prompt->nameFilters(), QtNameFilters(request.filter));
            if (accept) {
                prompt->selectFile(file);
                // QFileDialog::accept is protected, so it is invoked by name through the
                // meta-object; reject is public and can be called directly.
                QMetaObject::invokeMethod(prompt, "accept");
            } else {
                prompt->reject();
            }
        });
        // A cancelled prompt must leave the caller's path alone, which this starting value makes
        // visible.
        std::string path = "unchanged";
        EXPECT_EQ(PromptOpenFile(request, path), accept);
        EXPECT_EQ(path, accept ? file.toStdString() : "unchanged");
    }
}

TEST(QtServices, WaitCursorCoversTheApplicationForOneScope) {
    InstallQtServices();
    {
        WaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Leaving the block destroyed the WaitCursor, and with it the override; a null cursor here
    // shows that none is left on the stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
