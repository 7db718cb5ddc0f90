// qt_services.h — the Qt forms of the services of platform/services.h.
//
//   InstallQtServices()            installs the three handlers below; the QApplication
//                                  must exist
//   ShowQtMessageBox(request)      a message box with no owner, in a nested event loop, so
//                                  the other windows keep working while it is open
//   PromptQtOpenFile(request, p)   the open-file prompt owned by the active window
//   ShowQtWaitCursor(show)         the wait cursor over the whole application
//   QtNameFilters(filter)          a "Name|patterns|..." filter list as Qt's name filters
#pragma once

#include <string>

#include <QStringList>

#include "platform/services.h"

namespace platform {

void InstallQtServices();

void ShowQtMessageBox(const MessageBoxRequest& request);
bool PromptQtOpenFile(const OpenFileRequest& request, std::string& path);
void ShowQtWaitCursor(bool show);

QStringList QtNameFilters(const std::string& filter);

}  // namespace platform
