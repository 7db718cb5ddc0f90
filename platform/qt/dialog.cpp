// dialog.cpp — dialogs from templates: creation, initialisation, modal loops, ending.
#include "platform/qt/dialog.h"

#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/qt/dialog_window.h"
#include "platform/qt/surface_widget.h"
#include "platform/qt/win_app.h"

namespace platform {

namespace {

// The innermost dialog whose modal loop runs. DoModal keeps the previous value in outerModal_ and
// puts it back after its loop, so nested dialogs unwind in order.
CDialog* g_activeModal = nullptr;

constexpr wchar_t kShellDialogFont[] = L"MS Shell Dlg";

// "MS Shell Dlg" names the system's dialog font. Windows resolves it itself; elsewhere we
// take DejaVu Sans Condensed (fonts-dejavu-extra), whose dialog base units at 8 points,
// 6 × 13 pixels, are those of the Windows dialog font, so templates keep their pixel sizes.
QString DialogFontFamily(const std::wstring& face) {
#if defined(_WIN32)
    return QString::fromStdWString(face);
#else
    return face == kShellDialogFont ? QStringLiteral("DejaVu Sans Condensed") : QString::fromStdWString(face);
#endif
}

Qt::WindowFlags WindowFlagsFor(unsigned style) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (style & kDialogCaption)
        flags |= Qt::WindowTitleHint;
    if (style & kDialogSysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kDialogMinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & kDialogMaximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Vertical dialog units of one line of text: a label at most this tall never wraps.
constexpr int kOneLineUnits = 12;

QWidget* MakeStaticText(const ControlTemplate& c, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdWString(c.text));
    label->setWordWrap(c.cy > kOneLineUnits);
    label->setAlignment(((c.style & kStyleCentered) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    if (c.style & kStyleSunken) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    return label;
}

}  // namespace

// ---- dialog units --------------------------------------------------------------------

DialogUnits DialogUnits::ForFont(const QFont& font) {
    // The system's own measure: the mean width of the 52 letters, rounded, and the height.
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the mean width of the 52 letters, so adding 1 and halving rounds the
    // mean: a total of 338 pixels gives 13, then 14 / 2 = 7 for a mean of 6.5.
    return DialogUnits{(letters / 26 + 1) / 2, metrics.height()};
}

// Adding half the divisor rounds to the nearest pixel: with baseX 6, 7 units give (42 + 2) / 4 =
// 11.
int DialogUnits::ToPixelsX(int units) const { return (units * baseX + 2) / 4; }
int DialogUnits::ToPixelsY(int units) const { return (units * baseY + 4) / 8; }

// Converts the edges rather than the size, so controls that touch in units also touch in pixels. A
// width can therefore differ by a pixel from ToPixelsX(cx): with baseX 6, x = 1 and cx = 1 give 2
// to 3, one pixel, where ToPixelsX(1) is 2.
RECT DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return RECT{ToPixelsX(x), ToPixelsY(y), ToPixelsX(x + cx), ToPixelsY(y + cy)};
}

// ---- data exchange -------------------------------------------------------------------

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // A control that is already bound stays as it is, because DoDataExchange runs again with every
    // UpdateData, for instance from OnOK.
    if (control.IsWindow() || !dx || !dx->m_pDlgWnd)
        return;
    CWnd* item = dx->m_pDlgWnd->GetDlgItem(id);
    if (item)
        control.Attach(item->GetWidget());
}

// ---- the dialog ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent) : template_(dialogTemplate), parent_(parent) {}

// The derived part is gone by now, so a WM_DESTROY sent from here meets CDialog's own overrides
// and message map. A derived OnDestroy runs only if DestroyWindow was called earlier, as DoModal
// does.
CDialog::~CDialog() { DestroyWindow(); }

CDialog* CDialog::ActiveModal() { return g_activeModal; }

// Builds the window without showing it, and refuses while one exists. The end state is reset first
// because OnInitDialog may already call EndDialog; the callers check ended_ afterwards. The reset
// also lets the same object run again after DestroyWindow.
bool CDialog::CreateFromTemplate() {
    if (window_)
        return false;
    ended_ = false;
    result_ = 0;

    QFont font(DialogFontFamily(template_.fontFace));
    font.setPointSize(template_.fontPoints);
    // The units must come from the very font the window gets below, or the text would not fit the
    // rectangles computed from them.
    units_ = DialogUnits::ForFont(font);

    const bool resizable = (template_.style & kDialogResizable) != 0;
    window_ = new DialogWindow(this, resizable);
    window_->setWindowFlags(WindowFlagsFor(template_.style));
    window_->setFont(font);
    window_->setWindowTitle(QString::fromStdWString(template_.caption));
    const QSize client(units_.ToPixelsX(template_.cx), units_.ToPixelsY(template_.cy));
    if (resizable)
        window_->resize(client);
    else
        window_->setFixedSize(client);
    // The platform window exists from here on, so the window rectangle includes the frame
    // wherever the platform knows it before the window is shown.
    window_->winId();
    Attach(window_);

    // The limits come before the first WM_SIZE, so the size reported there already respects them.
    window_->ApplyMinMaxInfo();
    window_->SendInitialSize();
    CreateControls();
    SendMessage(WM_INITDIALOG);
    // Asked a second time because the WM_GETMINMAXINFO handler may answer differently once
    // OnInitDialog has run.
    window_->ApplyMinMaxInfo();
    return true;
}

// Makes the controls in template order, which is also their Tab order. The widgets are children of
// window_ and are deleted with it; itemWnds_ owns only the CWnd objects attached to them.
void CDialog::CreateControls() {
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& c : template_.controls) {
        QWidget* widget = nullptr;
        switch (c.kind) {
        case ControlKind::StaticText:
            widget = MakeStaticText(c, window_);
            break;
        case ControlKind::StaticFrame:
            widget = new SurfaceWidget(window_);
            break;
        case ControlKind::PushButton: {
            auto* button = new QPushButton(QString::fromStdWString(c.text), window_);
            // Without auto-default the button leaves Enter to its parent, and
            // DialogWindow::keyPressEvent does the click.
            button->setAutoDefault(false);
            const int id = c.id;
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
            widget = button;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(QString::fromStdWString(c.text), window_);
            edit->setFrame((c.style & kStyleBorder) != 0);
            const int id = c.id;
            // Connected after the constructor has set the template's text, so that text sends no
            // EN_CHANGE. Later changes do, typed or set by code, since textChanged reports both.
            QObject::connect(edit, &QLineEdit::textChanged, edit,
                             [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), 0); });
            widget = edit;
            break;
        }
        }
        const RECT r = units_.ToPixels(c.x, c.y, c.cx, c.cy);
        widget->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (c.style & kStyleTabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else {
            // Buttons and edits that are no tab stop can still take the focus by a click; labels
            // and frames cannot.
            widget->setFocusPolicy(c.kind == ControlKind::PushButton || c.kind == ControlKind::Edit ? Qt::ClickFocus
                                                                                                    : Qt::NoFocus);
        }
        // Controls without an id get no CWnd. If an id is repeated, the later control's CWnd
        // replaces the earlier one.
        if (c.id != kNoControlId) {
            SetControlId(widget, c.id);
            auto wnd = std::make_unique<CWnd>();
            wnd->Attach(widget);
            itemWnds_[c.id] = std::move(wnd);
        }
    }
}

void CDialog::FocusFirstTabStop() {
    for (const ControlTemplate& c : template_.controls) {
        if (!(c.style & kStyleTabStop))
            continue;
        // A tab stop that cannot be found by its id is passed over and the next one is tried.
        if (CWnd* item = GetDlgItem(c.id); item && item->GetWidget()) {
            item->GetWidget()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void CDialog::CenterOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out task bars, and the frame counts in the size: a 400-pixel frame
    // in a 1920-pixel area starts 760 pixels from its left edge.
    const QRect work = screen->availableGeometry();
    const QSize frame = window_->frameGeometry().size();
    window_->move(work.left() + (work.width() - frame.width()) / 2, work.top() + (work.height() - frame.height()) / 2);
}

// Takes WM_INITDIALOG before the message map sees it. An OnInitDialog that sets the focus itself
// returns FALSE, or FocusFirstTabStop would move it.
BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        if (*result)
            FocusFirstTabStop();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    // The exchange object lives only for this call, so DoDataExchange must not keep its address.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCmdMsg(UINT id, UINT code) {
    if (CWnd::OnCmdMsg(id, code))
        return TRUE;
    // Commands no window handles go to the application object, as menus' commands do.
    CWinApp* app = AfxGetApp();
    return app ? app->OnCmdMsg(id, code) : FALSE;
}

// Only hides the window and stops the loop; the widgets stay, so a handler that called this can
// still use them. DoModal destroys them once its loop returns, while a modeless dialog stays
// hidden until DestroyWindow. With no loop yet, as in OnInitDialog, ended_ alone carries the
// request.
void CDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    if (window_)
        window_->hide();
    if (loop_)
        loop_->quit();
}

std::intptr_t CDialog::DoModal() {
    if (!CreateFromTemplate())
        return -1;
    // Set only after creation, so during OnInitDialog ActiveModal() still names the outer dialog,
    // if there is one.
    outerModal_ = g_activeModal;
    g_activeModal = this;
    if (!ended_) {
        CenterOnScreen();
        window_->show();
        if (template_.style & kDialogSetForeground) {
            window_->raise();
            window_->activateWindow();
        }
        // Once shown, the window may have a frame size that was not known before, and the minimum
        // client size depends on it.
        window_->ApplyMinMaxInfo();
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        // The loop is a local object, so the pointer is cleared before an EndDialog from a
        // WM_DESTROY handler could reach it.
        loop_ = nullptr;
    }
    g_activeModal = outerModal_;
    DestroyWindow();
    return result_;
}

// Returns TRUE even if OnInitDialog ended the dialog; the window then exists but is never shown,
// and IsEnded() tells the difference.
BOOL CDialog::Create(CWnd* parent) {
    parent_ = parent;
    if (!CreateFromTemplate())
        return FALSE;
    if (!ended_) {
        CenterOnScreen();
        window_->show();
        window_->ApplyMinMaxInfo();
    }
    return TRUE;
}

// WM_DESTROY goes out while the widgets and their CWnd objects still exist. Deleting the top-level
// widget deletes its child controls too, and the CWnd objects go last. A second call finds no
// window and returns FALSE.
BOOL CDialog::DestroyWindow() {
    if (!window_)
        return FALSE;
    SendMessage(WM_DESTROY);
    QWidget* widget = Detach();
    window_ = nullptr;
    delete widget;
    itemWnds_.clear();
    return TRUE;
}

}  // namespace platform
