// win_app.h — the application object and the program's entry.
//
//   CWinThread, CWinApp, CWinAppEx   InitInstance / ExitInstance / Run, the main window
//   CWinApp::SetRegistryKey(name)    the organisation and application name under which
//                                    Qt would keep settings (we write none)
//   CWinApp::LoadIcon(id)            icon resource `id`, as registered by RegisterIcon
//   RegisterIcon(id, icon)           makes `icon` the icon resource `id`
//   CWinApp::OnHelp()                the default help command: this program has no help
//   AfxGetApp()                      the one application object
//   AfxWinMain()                     runs the application object: InitInstance, then the
//                                    message loop only if it returned TRUE, then ExitInstance
//
// The application object is a global constructed before main; it must not touch Qt in its
// constructor, because the QApplication exists only once main has made it.
#pragma once

#include "platform/qt/wnd.h"

namespace platform {

class CWinThread : public CCmdTarget {
public:
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    CWnd* m_pMainWnd = nullptr;
};

class CWinApp : public CWinThread {
public:
    CWinApp();
    ~CWinApp() override;

    void SetRegistryKey(const wchar_t* key);
    const std::wstring& RegistryKey() const { return registryKey_; }
    HICON LoadIcon(UINT id) const;
    void OnHelp();

private:
    std::wstring registryKey_;
};

class CWinAppEx : public CWinApp {};

CWinApp* AfxGetApp();
void RegisterIcon(UINT id, const QIcon& icon);
int AfxWinMain();

}  // namespace platform
