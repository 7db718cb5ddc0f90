// app.h — CApp, the application object: runs the main window and ends the program.
//
//   InitInstance()   registry root "Tamblin", then the main window as a modal dialog;
//                    returns FALSE so the program ends without a message loop of its own
#pragma once

#include "platform/qt/win_app.h"

class CApp : public platform::CWinAppEx {
public:
    CApp() = default;
    ~CApp() override;

    platform::BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
