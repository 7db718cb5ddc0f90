// wnd.h — CWnd: a window of the dialog layer, bound to one Qt widget.
//
//   Attach(widget), Detach(), GetWidget(), FromWidget(widget)   binding to the widget
//   GetDlgCtrlID(), GetDlgItem(id)                              control ids
//   SetWindowText, GetWindowText, GetWindowTextLength            wide window texts
//   GetWindowRect (screen), GetClientRect, ScreenToClient        rectangles in pixels
//   MoveWindow, Invalidate, UpdateWindow, IsIconic               placing and repainting
//   GetDC, ReleaseDC                                             painting into a surface;
//                                                                shown when released
//   SetIcon                                                      the window's icon
//   SendMessage                                                  runs a message through
//                                                                the class's message table
//
// Messages reach the class's message table first (OnWndMsg); what the table does not
// handle goes to DefWindowProc, which does what the system would. A handler that wants
// the system's handling as well calls Default().
#pragma once

#include <string>

#include <QPointer>
#include <QWidget>

#include "platform/qt/cmd_target.h"
#include "platform/qt/dc.h"

class QIcon;

namespace platform {

using HICON = const QIcon*;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)

public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    void Attach(QWidget* widget);
    QWidget* Detach();
    QWidget* GetWidget() const { return widget_; }
    static CWnd* FromWidget(QWidget* widget);
    BOOL IsWindow() const { return widget_ != nullptr; }

    int GetDlgCtrlID() const;
    CWnd* GetDlgItem(int id) const;

    void SetWindowText(const wchar_t* text);
    void GetWindowText(std::wstring& text) const;
    int GetWindowTextLength() const;

    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    BOOL IsIconic() const;

    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    void SetIcon(HICON icon, BOOL bigIcon);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT Default();

    // The system's handling of these messages; a class's table may name them.
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnDestroy();

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    QPointer<QWidget> widget_;
    CurrentMessage current_{};
};

// Windows-style id of a control widget, or kNoControlId.
int ControlIdOf(const QWidget* widget);
void SetControlId(QWidget* widget, int id);

}  // namespace platform
