// qt_test_main.cpp — the main of every window test: a QApplication on the offscreen
// platform (also when CTest lists the tests at build time) with the Qt services installed.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/qt/qt_services.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::InstallQtServices();
    return RUN_ALL_TESTS();
}
