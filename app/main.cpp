// main.cpp — the program's entry: the Qt application, its services and icon, then the
// application object. `tamblin FILE` opens FILE in the viewer as if chosen there.
#include <QApplication>

#include "app/app.h"
#include "app/resource.h"
#include "platform/memory.h"
#include "platform/qt/qt_services.h"
#include "res/icon_art.h"
#include "viewer/before_after.h"

CApp theApp;

int main(int argc, char** argv) {
    platform::ReuseLargeBlocks();
    QApplication application(argc, argv);
    platform::InstallQtServices();
    platform::RegisterIcon(IDR_MAINFRAME, TamblinIcon());
    // QApplication has taken its own options out of argv by now.
    if (argc > 1)
        CBeforeAfter::SetStartupFile(argv[1]);
    return platform::AfxWinMain();
}
