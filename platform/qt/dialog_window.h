// dialog_window.h — the top-level widget of a dialog: Qt events as the dialog's messages.
//
//   resize                       WM_SIZE with SIZE_RESTORED or SIZE_MAXIMIZED, once per new size
//   minimise / restore           WM_SIZE with SIZE_MINIMIZED (0 × 0); on restore WM_SIZE
//                                with the client size, also when it did not change
//   close box                    WM_CLOSE (the dialog's default turns it into IDCANCEL)
//   Escape                       WM_COMMAND IDCANCEL
//   Enter                        clicks the push button that has the focus; elsewhere IDOK
//   F1                           WM_COMMAND ID_HELP
//   ApplyMinMaxInfo()            WM_GETMINMAXINFO, its tracking sizes made the widget's limits
#pragma once

#include <QSize>
#include <QWidget>

#include "platform/qt/wnd.h"

namespace platform {

class DialogWindow : public QWidget {
public:
    DialogWindow(CWnd* owner, bool resizable);

    void ApplyMinMaxInfo();
    void SendInitialSize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SendSize(UINT type, int cx, int cy);
    UINT RestoredSizeType() const;
    QSize FrameExtra() const;

    CWnd* owner_;
    bool resizable_;
    bool minimized_ = false;
    QSize reportedSize_;
};

}  // namespace platform
