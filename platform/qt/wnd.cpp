// wnd.cpp — CWnd on Qt widgets: texts, rectangles, repainting, device contexts, messages.
#include "platform/qt/wnd.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include "platform/qt/surface_widget.h"

namespace platform {

namespace {

// Both keys are dynamic properties on the widget itself, so a bare QWidget pointer is enough to
// find its CWnd or its control id, with no separate table to keep in step.
constexpr char kWndProperty[] = "tamblin.wnd";
constexpr char kIdProperty[] = "tamblin.id";

QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

}  // namespace

int ControlIdOf(const QWidget* widget) {
    // A null widget and a widget never given an id both end as an invalid variant, which keeps "no
    // id" distinct from a stored id of 0.
    const QVariant id = widget ? widget->property(kIdProperty) : QVariant();
    return id.isValid() ? id.toInt() : kNoControlId;
}

void SetControlId(QWidget* widget, int id) { widget->setProperty(kIdProperty, id); }

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::~CWnd() { Detach(); }

// The old binding is undone first, so the previous widget no longer points back here. The widget
// is not owned: neither Detach nor the destructor deletes it.
void CWnd::Attach(QWidget* widget) {
    Detach();
    widget_ = widget;
    if (widget)
        widget->setProperty(kWndProperty, QVariant::fromValue(static_cast<void*>(this)));
}

QWidget* CWnd::Detach() {
    QWidget* widget = widget_;
    // The back pointer is cleared only while it still names this object; another CWnd may have
    // been attached to the same widget since, and its binding must survive.
    if (widget && FromWidget(widget) == this)
        widget->setProperty(kWndProperty, QVariant());
    widget_ = nullptr;
    return widget;
}

CWnd* CWnd::FromWidget(QWidget* widget) {
    if (!widget)
        return nullptr;
    // A widget without the property yields null. The cast mirrors the one in Attach: the stored
    // address is that of the CWnd part, not of a derived class.
    return static_cast<CWnd*>(widget->property(kWndProperty).value<void*>());
}

int CWnd::GetDlgCtrlID() const { return ControlIdOf(widget_); }

CWnd* CWnd::GetDlgItem(int id) const {
    if (!widget_)
        return nullptr;
    // Controls nested deeper than one level are not found, and a matching child with no CWnd
    // attached gives null.
    for (QWidget* child : widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (ControlIdOf(child) == id)
            return FromWidget(child);
    }
    return nullptr;
}

void CWnd::SetWindowText(const wchar_t* text) {
    if (!widget_)
        return;
    const QString value = FromWide(text);
    if (widget_->isWindow())
        widget_->setWindowTitle(value);
    else if (auto* label = qobject_cast<QLabel*>(widget_))
        label->setText(value);
    else if (auto* button = qobject_cast<QPushButton*>(widget_))
        button->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget_))
        edit->setText(value);
}

void CWnd::GetWindowText(std::wstring& text) const {
    text.clear();
    if (!widget_)
        return;
    QString value;
    if (widget_->isWindow())
        value = widget_->windowTitle();
    else if (auto* label = qobject_cast<QLabel*>(widget_))
        value = label->text();
    else if (auto* button = qobject_cast<QPushButton*>(widget_))
        value = button->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget_))
        value = edit->text();
    text = value.toStdWString();
}

int CWnd::GetWindowTextLength() const {
    std::wstring text;
    GetWindowText(text);
    return static_cast<int>(text.size());
}

void CWnd::GetWindowRect(RECT* rect) const {
    if (!widget_ || !rect)
        return;
    // A top-level frame is already in screen coordinates; a child's origin has to be mapped. Right
    // and bottom are exclusive, hence left + width: left 10 and width 100 give 110, where
    // QRect::right() would say 109.
    const QRect r =
        widget_->isWindow() ? widget_->frameGeometry() : QRect(widget_->mapToGlobal(QPoint(0, 0)), widget_->size());
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::GetClientRect(RECT* rect) const {
    if (!widget_ || !rect)
        return;
    *rect = RECT{0, 0, widget_->width(), widget_->height()};
}

void CWnd::ScreenToClient(RECT* rect) const {
    if (!widget_ || !rect)
        return;
    // Only the top-left corner is mapped and its shift is applied to both corners, so the size is
    // kept. With the client origin at screen (100, 50), {110, 70, 160, 90} shifts by (-100, -50)
    // to {10, 20, 60, 40}.
    const QPoint origin = widget_->mapFromGlobal(QPoint(rect->left, rect->top));
    const int dx = origin.x() - rect->left;
    const int dy = origin.y() - rect->top;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    if (!widget_)
        return;
    widget_->setGeometry(x, y, width, height);
    if (repaint)
        widget_->update();
}

void CWnd::Invalidate(BOOL) {
    if (widget_)
        widget_->update();
}

void CWnd::UpdateWindow() {
    if (widget_ && widget_->isVisible())
        widget_->repaint();
}

BOOL CWnd::IsIconic() const { return widget_ && widget_->window()->isMinimized(); }

CDC* CWnd::GetDC() {
    // Only a SurfaceWidget has an image to paint into; other widgets give null, which ReleaseDC
    // accepts. The caller holds the context until ReleaseDC deletes it.
    auto* surface = dynamic_cast<SurfaceWidget*>(widget_.data());
    if (!surface)
        return nullptr;
    return new CDC(surface->Surface());
}

int CWnd::ReleaseDC(CDC* dc) {
    if (!dc)
        return 0;
    delete dc;
    // What is painted through a window's context is on the screen when the context goes,
    // as the system's drawing is: a caller that goes on working shows its picture meanwhile.
    if (widget_ && widget_->isVisible())
        widget_->repaint();
    else if (widget_)
        widget_->update();
    return 1;
}

void CWnd::SetIcon(HICON icon, BOOL) {
    if (widget_ && icon)
        widget_->setWindowIcon(*icon);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers may send further messages, so the outer one is kept on the stack and put back;
    // otherwise Default() called after a nested send would forward the wrong message. The object
    // must outlive its handler, as current_ is written afterwards.
    const CurrentMessage saved = current_;
    current_ = CurrentMessage{message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    current_ = saved;
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    // Commands are routed by id and notification code, not by message number alone.
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam);
    const MessageMapEntry* entry = FindMessageEntry(message, 0, 0);
    if (!entry)
        return FALSE;
    switch (entry->sig) {
    case HandlerSig::Void:
        CallVoidHandler(*entry);
        return TRUE;
    // The size is packed in 16-bit halves, width low: 0x02580320 gives 800 by 600.
    case HandlerSig::SizeEvent:
        (this->*entry->handler.onSize)(static_cast<UINT>(wParam),
                                       static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                                       static_cast<int>(HIWORD(static_cast<std::uintptr_t>(lParam))));
        return TRUE;
    case HandlerSig::MinMaxInfo:
        (this->*entry->handler.onMinMax)(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case HandlerSig::End:
        break;
    }
    return FALSE;
}

// The low word is the id and the high word the code: 0x03000005 is EN_CHANGE from control 5.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM) {
    // A dialog closed by its close box acts as if cancelled, as the system's dialogs do.
    if (message == WM_CLOSE)
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
}

// Goes straight to DefWindowProc, since sending the message again would re-enter the calling
// handler. The arguments are those first received, whatever the handler has changed in its own
// copies.
LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wParam, current_.lParam); }

void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnDestroy() { Default(); }

}  // namespace platform
