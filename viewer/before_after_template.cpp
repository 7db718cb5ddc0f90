// before_after_template.cpp — dialog template 129, the before-and-after viewer.
#include "viewer/before_after.h"

#include "viewer/resource.h"

using namespace platform;

// The template is built on the first call and shared by later ones; the CBeforeAfter constructor
// hands it to CDialog. DoDataExchange and kLayout find controls by these ids, so a control changed
// here must stay in step with both.
const DialogTemplate& BeforeAfterTemplate() {
    // Each row gives left, top, width and height. The panes span 7 to 297 and 300 to 590, leaving
    // a margin of 7 in the width of 597; the page label fills 468 to 496, exactly between the two
    // page buttons. Rows with kNoControlId have no entry in kLayout, so they stay put when the
    // window is resized.
    static const DialogTemplate kTemplate{
        IDD_BEFORE_AFTER,
        L"Before and After",
        597,
        404,
        L"MS Shell Dlg",
        8,
        kDialogPopup | kDialogCaption | kDialogSysMenu | kDialogResizable | kDialogMinimizeBox | kDialogMaximizeBox |
            kDialogSetForeground | kDialogAppWindow,
        {
            {IDC_PANE_BEFORE, ControlKind::StaticFrame, L"", 7, 41, 290, 315, kStyleNone},
            {IDC_PANE_AFTER, ControlKind::StaticFrame, L"", 300, 41, 290, 315, kStyleNone},
            {kNoControlId, ControlKind::StaticText, L"File:", 7, 8, 17, 12, kStyleNone},
            {IDC_FILE_LABEL, ControlKind::StaticText, L"Click Choose... to select a file", 29, 7, 344, 12,
             kStyleSunken},
            {IDC_CHOOSE, ControlKind::PushButton, L"Choose...", 381, 6, 46, 14, kStyleTabStop},
            {IDC_PAGE_CAPTION, ControlKind::StaticText, L"Page:", 431, 8, 19, 12, kStyleNone},
            {IDC_PAGE_LABEL, ControlKind::StaticText, L"", 468, 7, 28, 12, kStyleCentered | kStyleSunken},
            {IDC_PREV_PAGE, ControlKind::PushButton, L"<", 454, 6, 14, 12, kStyleTabStop},
            {IDC_NEXT_PAGE, ControlKind::PushButton, L">", 496, 6, 14, 12, kStyleTabStop},
            {IDC_CLOSE, ControlKind::PushButton, L"Close", 522, 383, 68, 14, kStyleTabStop},
            {IDC_AFTER_INFO, ControlKind::StaticText, L"", 301, 368, 214, 29, kStyleSunken},
            {IDC_BEFORE_INFO, ControlKind::StaticText, L"", 7, 368, 214, 29, kStyleSunken},
            {kNoControlId, ControlKind::StaticText, L"Quillon Settings", 7, 24, 51, 12, kStyleNone},
            {IDC_SETTINGS, ControlKind::Edit, L"", 58, 23, 532, 13, kStyleBorder | kStyleAutoHScroll | kStyleTabStop},
        },
    };
    return kTemplate;
}
