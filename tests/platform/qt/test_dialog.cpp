// test_dialog.cpp — the logging test dialog and its template.
#include "test_dialog.h"

using namespace platform;

// Builds the template of the test dialog and implements handlers that turn messages into log
// entries. The framework's message handlers call the CDialog version first and log afterwards, so
// an entry describes the state the base class left behind. Tests steer the dialog through its
// public fields onGo, endInInit and minTrack. The template is a function-local static, so the
// reference stays valid for every dialog built from it.
const DialogTemplate& TestDialogTemplate() {
    static const DialogTemplate kTemplate{
        500,
        L"Test",
        200,
        100,
        L"MS Shell Dlg",
        8,
        kDialogPopup | kDialogCaption | kDialogSysMenu | kDialogResizable,
        {
            {IDC_TEST_LABEL, ControlKind::StaticText, L"Name:", 7, 7, 40, 12, kStyleNone},
            {IDC_TEST_NAME, ControlKind::Edit, L"", 50, 6, 100, 13, kStyleBorder | kStyleTabStop},
            {IDC_TEST_GO, ControlKind::PushButton, L"Go", 7, 30, 50, 14, kStyleTabStop},
            {IDC_TEST_OTHER, ControlKind::PushButton, L"Other", 60, 30, 50, 14, kStyleTabStop},
        },
    };
    return kTemplate;
}

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_TEST_GO, &CTestDialog::OnGo)
    ON_BN_CLICKED(IDC_TEST_OTHER, &CTestDialog::OnOther)
    ON_EN_CHANGE(IDC_TEST_NAME, &CTestDialog::OnNameChange)
END_MESSAGE_MAP()

void CTestDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TEST_LABEL, m_label);
    DDX_Control(dx, IDC_TEST_NAME, m_name);
}

BOOL CTestDialog::OnInitDialog() {
    // Read before the base call, because it is the base OnInitDialog that is expected to bind the
    // controls.
    const bool boundBefore = m_name.IsWindow();
    CDialog::OnInitDialog();
    log.push_back("init bound=" + std::to_string(!boundBefore && m_name.IsWindow()));
    // Zero means carry on, so a test cannot use 0 as the result of ending here.
    if (endInInit)
        EndDialog(endInInit);
    return TRUE;
}

void CTestDialog::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    log.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy) +
                  (GetDlgItem(IDC_TEST_NAME) ? " controls" : " empty"));
}

void CTestDialog::OnGetMinMaxInfo(MINMAXINFO* info) {
    CDialog::OnGetMinMaxInfo(info);
    log.push_back("minmax");
    // A zero width keeps the limit set by the base class, even if a height was given.
    if (minTrack.cx)
        info->ptMinTrackSize = POINT{minTrack.cx, minTrack.cy};
}

void CTestDialog::OnDestroy() {
    CDialog::OnDestroy();
    log.push_back(std::string("destroy controls=") + (GetDlgItem(IDC_TEST_NAME) ? "yes" : "no"));
}

void CTestDialog::OnGo() {
    // Logged before the hook runs, so entries caused by a nested loop come after it.
    log.push_back("go");
    if (onGo)
        onGo();
}

void CTestDialog::OnOther() { log.push_back("other"); }

void CTestDialog::OnNameChange() {
    std::wstring text;
    m_name.GetWindowText(text);
    // Each wide character is cut to one char, which suits the ASCII text used by the tests.
    log.push_back("change " + std::string(text.begin(), text.end()));
}
