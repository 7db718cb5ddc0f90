// open_file_prompt_test.cpp — the toolkit's open-file prompt through the real Qt dialog:
// its filter names, the owner, and the 255-character limit.
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/qt/qt_services.h"
#include "qt_test_support.h"
#include "toolkit/pages.h"
#include "viewer/before_after.h"

using namespace platform;

namespace {

// Opens the toolkit's file prompt and answers it from a callback. PromptForOpenFilename returns
// only once the dialog has closed, so the callback is handed to WhenModal before the call. Inside
// it, the dialog is found by searching the visible top-level widgets, then inspected or given a
// file, and closed with reject or accept. The caller's buffer and the return value are checked
// afterwards: 1 with the path for a choice, 0 with an empty buffer for none.
QFileDialog* OpenPrompt() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* prompt = qobject_cast<QFileDialog*>(w); prompt && prompt->isVisible())
            return prompt;
    return nullptr;
}

// The name a person reads for a Qt filter: everything before its pattern group.
QString ShownName(const QString& filter) { return filter.left(filter.lastIndexOf(QStringLiteral(" ("))); }

TEST(OpenFilePrompt, ShowsTheFilterNamesWordForWordAndIsOwnedByTheActiveWindow) {
    InstallQtServices();
    CBeforeAfter viewer(nullptr);
    ASSERT_TRUE(viewer.Create());
    // PromptForOpenFilename is given no owner, so the viewer is made the active window first for
    // the prompt to pick up.
    QApplication::setActiveWindow(viewer.GetWidget());
    WhenModal([&] {
        QFileDialog* prompt = OpenPrompt();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->parentWidget(), viewer.GetWidget());
        QStringList names;
        // A shown name can hold a bracket of its own, as "PNG Files (*.png)" does, so just the
        // last group is cut off.
        for (const QString& filter : prompt->nameFilters())
            names << ShownName(filter);
        EXPECT_EQ(names, (QStringList{"Image Files (.bmp;.jpg;.jpeg;.tif;.tiff;.pdf;.png;.gif;.dcx)",
                                      "Windows Bitmaps (*.bmp)", "JPEG Files (*.jpg;*.jpeg)",
                                      "TIFF Files (*.tif;*.tiff;*.mpt)", "Corvale PDF Files (*.pdf)",
                                      "PNG Files (*.png)", "GIF Files (*.gif)", "DCX Files (*.dcx)"}));
        prompt->reject();
    });
    // Filled beforehand, so the check shows that a cancelled prompt empties the buffer.
    char buffer[kOpenFileNameMax + 1] = "left over";
    EXPECT_EQ(PromptForOpenFilename(buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(OpenFilePrompt, APathLongerThan255CharactersCountsAsNoChoice) {
    InstallQtServices();
    QTemporaryDir dir;
    QString folder = dir.path();
    // The path grows by 26 characters a turn, which takes it past the limit while each folder name
    // stays short enough to be created.
    while (folder.size() < 260)
        folder += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString path;
        int chosen;
    } cases[] = {
        {folder + QStringLiteral("/page.tif"), 0},
        {dir.filePath(QStringLiteral("short.tif")), 1},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // the dialog looks for it.
        std::ofstream(c.path.toStdString()) << "II*";
        WhenModal([&] {
            QFileDialog* prompt = OpenPrompt();
            ASSERT_NE(prompt, nullptr);
            prompt->selectFile(c.path);
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(prompt, "accept");
        });
        // Left unset on purpose of the check below: the prompt must write the terminator itself,
        // even when it returns 0.
        char buffer[kOpenFileNameMax + 1];
        EXPECT_EQ(PromptForOpenFilename(buffer), c.chosen) << c.path.size();
        EXPECT_EQ(std::string(buffer), c.chosen ? c.path.toStdString() : "");
    }
}

}  // namespace
