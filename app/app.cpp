// app.cpp — the application object.
#include "app/app.h"

#include "app/main_dlg.h"

using namespace platform;

// Routes the help command to CWinApp and lends m_pMainWnd the address of a stack dialog for
// exactly as long as its modal loop runs.
BEGIN_MESSAGE_MAP(CApp, CWinAppEx)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CApp::~CApp() = default;

BOOL CApp::InitInstance() {
    CWinAppEx::InitInstance();
    SetRegistryKey(L"Tamblin");
    {
        CMainDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
