// main_dlg.cpp — the main window's start sequence and end.
#include "app/main_dlg.h"

#include <cstdarg>
#include <cwchar>
#include <string>

#include "app/resource.h"
#include "bridge/quill.h"
#include "platform/qt/win_app.h"
#include "toolkit/toolkit.h"
#include "viewer/before_after.h"

using namespace platform;

namespace {

// Work is driven from OnInitDialog, which sets the icons, starts the toolkit before the engine,
// and holds there while the viewer's modal loop runs. EndDialog is reached once that loop returns.
// OnDestroy then undoes the toolkit attachment, so the toolkit stays attached for the viewer's
// whole life.
constexpr std::size_t kStatusTextMax = 2048;
constexpr std::size_t kTitleSuffixMax = 128;

// The version text is 8-bit; a narrow string argument of a wide format is "%hs" in the
// Windows C library and "%s" in the others.
#if defined(_WIN32)
constexpr wchar_t kTitleSuffixFormat[] = L", using Quillon %hs";
#else
constexpr wchar_t kTitleSuffixFormat[] = L", using Quillon %s";
#endif

}  // namespace

const DialogTemplate& MainDialogTemplate() {
    static const DialogTemplate kTemplate{
        IDD_MAIN,
        L"Tamblin",
        300,
        160,
        L"MS Shell Dlg",
        8,
        kDialogPopup | kDialogCaption | kDialogSysMenu | kDialogMinimizeBox,
        {
            {IDC_STATUS, ControlKind::StaticText, L"idle", 7, 7, 286, 12, kStyleNone},
        },
    };
    return kTemplate;
}

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* parent)
    : CDialog(MainDialogTemplate(), parent), m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr) {}

CMainDlg::~CMainDlg() = default;

void CMainDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // SetStatus writes through m_statusLabel, so this binding has to be made before the first
    // status text.
    DDX_Control(dx, IDC_STATUS, m_statusLabel);
}

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    Toolkit_Attach();
    Quill_Init();
    SetStatus(L"Ready");

    std::wstring title;
    GetWindowText(title);
    wchar_t suffix[kTitleSuffixMax];
    // A suffix that does not fit in 128 wide characters with its terminator makes swprintf return
    // a negative value, and the title then stays as it was.
    if (std::swprintf(suffix, kTitleSuffixMax, kTitleSuffixFormat, Quill_GetVersionText()) > 0)
        title += suffix;
    SetWindowText(title.c_str());

    {
        // The inner block destroys the viewer before EndDialog is called, while its parent window
        // still exists.
        CBeforeAfter viewer(this);
        viewer.DoModal();
    }
    EndDialog(IDOK);
    return TRUE;
}

void CMainDlg::OnDestroy() {
    CDialog::OnDestroy();
    Toolkit_Detach();
}

void CMainDlg::SetStatus(const wchar_t* format, ...) {
    wchar_t text[kStatusTextMax];
    va_list args;
    va_start(args, format);
    const int written = std::vswprintf(text, kStatusTextMax, format, args);
    va_end(args);
    // On overflow vswprintf returns a negative value and may leave no terminator, so the last
    // element is forced to zero.
    if (written < 0)
        text[kStatusTextMax - 1] = L'\0';
    m_statusLabel.SetWindowText(text);
    m_statusLabel.UpdateWindow();
}
