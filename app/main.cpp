// main.cpp — the program's entry: the Qt application, its services and icon, then the
// application object.
#include <QApplication>

#include "app/app.h"
#include "app/resource.h"
#include "platform/qt/qt_services.h"
#include "res/icon_art.h"

CApp theApp;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::InstallQtServices();
    platform::RegisterIcon(IDR_MAINFRAME, TamblinIcon());
    return platform::AfxWinMain();
}
