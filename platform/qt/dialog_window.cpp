// dialog_window.cpp — Qt events of a dialog's top-level widget turned into messages.
#include "platform/qt/dialog_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace platform {

namespace {

// The widest a window may become when nothing limits it (Qt's own limit).
constexpr int kUnlimitedTrackSize = QWIDGETSIZE_MAX;

}  // namespace

DialogWindow::DialogWindow(CWnd* owner, bool resizable) : owner_(owner), resizable_(resizable) {}

// Zero in both directions as long as the platform has not reported a frame.
QSize DialogWindow::FrameExtra() const { return frameGeometry().size() - geometry().size(); }

// The message speaks of whole windows but Qt limits the client area, so the frame is taken off the
// minimum: 400 pixels with 16 of frame leave 384. A handler that sets nothing leaves a minimum of
// 0. Fixed-size dialogs return early, which keeps the limits made by setFixedSize.
void DialogWindow::ApplyMinMaxInfo() {
    if (!resizable_)
        return;
    MINMAXINFO info{};
    info.ptMaxTrackSize = POINT{kUnlimitedTrackSize, kUnlimitedTrackSize};
    owner_->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const QSize extra = FrameExtra();
    const QSize minClient(std::max(info.ptMinTrackSize.x - extra.width(), 0),
                          std::max(info.ptMinTrackSize.y - extra.height(), 0));
    const QSize maxClient(std::min(info.ptMaxTrackSize.x, kUnlimitedTrackSize),
                          std::min(info.ptMaxTrackSize.y, kUnlimitedTrackSize));
    if (minimumSize() != minClient)
        setMinimumSize(minClient);
    if (maximumSize() != maxClient)
        setMaximumSize(maxClient);
}

void DialogWindow::SendInitialSize() {
    // Noted before sending, so the resize event Qt delivers when the window is first shown is not
    // reported again at the same size.
    reportedSize_ = size();
    SendSize(SIZE_RESTORED, width(), height());
}

UINT DialogWindow::RestoredSizeType() const { return isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED; }

void DialogWindow::SendSize(UINT type, int cx, int cy) { owner_->SendMessage(WM_SIZE, type, MAKELPARAM(cx, cy)); }

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While minimised, sizes are not reported; changeEvent sends the client size on restore.
    if (minimized_ || size() == reportedSize_)
        return;
    reportedSize_ = size();
    SendSize(RestoredSizeType(), width(), height());
}

void DialogWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // minimized_ holds the last state reported, so other state changes, such as maximising, send
    // nothing from here.
    if (isMinimized() && !minimized_) {
        minimized_ = true;
        SendSize(SIZE_MINIMIZED, 0, 0);
    } else if (!isMinimized() && minimized_) {
        minimized_ = false;
        // Recorded first, so a resize event that follows with this size stays silent.
        reportedSize_ = size();
        SendSize(RestoredSizeType(), width(), height());
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The dialog decides whether it ends; the widget goes only when the dialog is destroyed.
    event->ignore();
    owner_->SendMessage(WM_CLOSE);
}

// Receives the keys that the focused child has not handled itself.
void DialogWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        owner_->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() emits clicked, so the command carries the button's own id; a disabled button
        // does nothing.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            owner_->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    case Qt::Key_F1:
        owner_->SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

}  // namespace platform
