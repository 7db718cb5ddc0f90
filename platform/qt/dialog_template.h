// dialog_template.h — a dialog described as data, in dialog units.
//
//   DialogTemplate      caption, client size, font, styles and the controls in tab order
//   ControlTemplate     one control: id, kind, text, place, size, styles
//   DialogUnits         the font's base units; ToPixels() turns a template rectangle into pixels
//
// Dialog units follow the dialog font: a horizontal unit is a quarter of the font's
// average character width and a vertical unit an eighth of its height, so a template
// keeps its proportions whatever font the system gives.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/win_defs.h"

class QFont;

namespace platform {

enum class ControlKind {
    StaticText,   // a label
    StaticFrame,  // a black frame; its window keeps a backing image one can paint into
    PushButton,
    Edit,
};

// Control styles (only what our templates use).
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStyleTabStop = 1u << 0,      // reached by the Tab key
    kStyleCentered = 1u << 1,     // text centred
    kStyleSunken = 1u << 2,       // sunken edge
    kStyleBorder = 1u << 3,       // thin border
    kStyleAutoHScroll = 1u << 4,  // edit scrolls sideways instead of refusing text
};

// Dialog styles.
enum DialogStyle : unsigned {
    kDialogPopup = 1u << 0,
    kDialogCaption = 1u << 1,
    kDialogSysMenu = 1u << 2,
    kDialogResizable = 1u << 3,
    kDialogMinimizeBox = 1u << 4,
    kDialogMaximizeBox = 1u << 5,
    kDialogSetForeground = 1u << 6,
    kDialogAppWindow = 1u << 7,  // shown in the task bar
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::wstring text;
    int x, y, cx, cy;  // dialog units
    unsigned style;
};

struct DialogTemplate {
    UINT id;
    std::wstring caption;
    int cx, cy;  // client size, dialog units
    std::wstring fontFace;
    int fontPoints;
    unsigned style;
    std::vector<ControlTemplate> controls;
};

struct DialogUnits {
    int baseX;  // average character width, pixels
    int baseY;  // character height, pixels

    static DialogUnits ForFont(const QFont& font);
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    RECT ToPixels(int x, int y, int cx, int cy) const;
};

}  // namespace platform
