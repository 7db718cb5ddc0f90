// controls.h — the control classes that dialogs bind their members to.
//
//   CStatic   a label or a frame; a frame's device context paints its backing image
//   CEdit     a one-line edit; its text changes report EN_CHANGE to the dialog
#pragma once

#include "platform/qt/wnd.h"

namespace platform {

class CStatic : public CWnd {};

class CEdit : public CWnd {};

}  // namespace platform
