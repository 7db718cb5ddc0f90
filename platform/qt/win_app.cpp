// win_app.cpp — the application object, its icons and help command, and the entry.
#include "platform/qt/win_app.h"

#include <map>

#include <QCoreApplication>
#include <QIcon>
#include <QString>

#include "platform/services.h"

namespace platform {

namespace {

CWinApp* g_app = nullptr;

// Kept for the whole run and never destroyed: icons must not outlive the QApplication
// in a static destructor.
std::map<UINT, QIcon>& Icons() {
    static auto* icons = new std::map<UINT, QIcon>;
    return *icons;
}

constexpr char kNoHelpText[] = "There is no help for this program.";

}  // namespace

BOOL CWinThread::InitInstance() { return TRUE; }

int CWinThread::Run() {
    QCoreApplication::exec();
    return ExitInstance();
}

int CWinThread::ExitInstance() { return 0; }

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetRegistryKey(const wchar_t* key) {
    registryKey_ = key ? key : L"";
    const QString name = QString::fromStdWString(registryKey_);
    QCoreApplication::setOrganizationName(name);
    QCoreApplication::setApplicationName(name);
}

HICON CWinApp::LoadIcon(UINT id) const {
    const auto found = Icons().find(id);
    return found == Icons().end() ? nullptr : &found->second;
}

void CWinApp::OnHelp() {
    MessageBoxRequest request;
    request.caption = QCoreApplication::applicationName().toStdString();
    request.text = kNoHelpText;
    ShowMessageBox(request);
}

CWinApp* AfxGetApp() { return g_app; }

void RegisterIcon(UINT id, const QIcon& icon) { Icons()[id] = icon; }

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

}  // namespace platform
