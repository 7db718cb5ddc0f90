// qt_services.cpp — message box, open-file prompt and wait cursor on Qt Widgets.
#include "platform/qt/qt_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace platform {

namespace {

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

}  // namespace

void InstallQtServices() {
    // The program ends when its dialogs have ended, not when Qt sees its last window close:
    // a message box closing while the viewer is hidden must not end every event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    SetMessageBoxHandler(ShowQtMessageBox);
    SetOpenFileHandler(PromptQtOpenFile);
    SetWaitCursorHandler(ShowQtWaitCursor);
}

void ShowQtMessageBox(const MessageBoxRequest& request) {
    QWidget* owner = request.hasOwner ? QApplication::activeWindow() : nullptr;
    QMessageBox box(QtIcon(request.icon), QString::fromStdString(request.caption), QString::fromStdString(request.text),
                    QMessageBox::Ok, owner);
    if (owner) {
        box.exec();
        return;
    }
    // Without an owner nothing is disabled: the box waits in a loop of its own while every
    // other window goes on taking input, and a command given meanwhile runs at once.
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
}

QStringList QtNameFilters(const std::string& filter) {
    // Qt reads a filter's patterns from its last parenthesised group, separated by blanks;
    // the Windows-style name is kept in front of it word for word, and the dialog is told
    // to show only that name.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

bool PromptQtOpenFile(const OpenFileRequest& request, std::string& path) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

void ShowQtWaitCursor(bool show) {
    if (show)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace platform
