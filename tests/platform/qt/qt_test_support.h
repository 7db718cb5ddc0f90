// qt_test_support.h — helpers for window tests: acting inside a modal loop, answering
// boxes and prompts, finding controls.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/qt/dialog.h"
#include "platform/services.h"

// Runs `action` once the innermost modal loop is running.
inline void WhenModal(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// Ends whatever dialog is still modal after `ms`, so a broken test fails instead of hanging.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int ms = 10000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            while (platform::CDialog* dialog = platform::CDialog::ActiveModal()) {
                if (dialog->IsEnded())
                    break;
                dialog->EndDialog(-99);
            }
        });
        timer_.start(ms);
    }
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

// Records every message box and answers it at once; restores the previous handler.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(std::function<void(const platform::MessageBoxRequest&)> whileOpen = {})
        : previous_(platform::SetMessageBoxHandler([this, whileOpen](const platform::MessageBoxRequest& r) {
              boxes.push_back(r);
              if (whileOpen)
                  whileOpen(r);
          })) {}
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(previous_); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<platform::MessageBoxRequest> boxes;

private:
    platform::MessageBoxHandler previous_;
};

// Answers the open-file prompt with the next path of a list (an empty string cancels).
class OpenFileAnswers {
public:
    explicit OpenFileAnswers(std::vector<std::string> answers)
        : answers_(std::move(answers)),
          previous_(platform::SetOpenFileHandler([this](const platform::OpenFileRequest& r, std::string& path) {
              requests.push_back(r);
              if (next_ >= answers_.size() || answers_[next_].empty()) {
                  ++next_;
                  return false;
              }
              path = answers_[next_++];
              return true;
          })) {}
    ~OpenFileAnswers() { platform::SetOpenFileHandler(previous_); }
    OpenFileAnswers(const OpenFileAnswers&) = delete;
    OpenFileAnswers& operator=(const OpenFileAnswers&) = delete;

    std::vector<platform::OpenFileRequest> requests;

private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
    platform::OpenFileHandler previous_;
};

inline QWidget* ControlWidget(platform::CWnd& dialog, int id) {
    platform::CWnd* item = dialog.GetDlgItem(id);
    return item ? item->GetWidget() : nullptr;
}

// The next widget that the Tab key reaches after `widget`.
inline QWidget* NextTabStop(QWidget* widget) {
    for (QWidget* w = widget->nextInFocusChain(); w && w != widget; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            return w;
    return nullptr;
}
