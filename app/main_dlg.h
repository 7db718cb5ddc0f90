// main_dlg.h — CMainDlg, the hidden main window (dialog template 102).
//
// Its initialisation attaches the toolkit, initialises the engine, writes "Ready" and the
// engine's version, and then, before it is ever shown, runs the viewer as a modal dialog;
// when the viewer ends, the main window ends too and its destruction detaches the toolkit.
#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

const platform::DialogTemplate& MainDialogTemplate();

class CMainDlg : public platform::CDialog {
public:
    explicit CMainDlg(platform::CWnd* parent = nullptr);
    ~CMainDlg() override;

    platform::CStatic m_statusLabel;

protected:
    void DoDataExchange(platform::CDataExchange* dx) override;
    platform::BOOL OnInitDialog() override;
    void OnDestroy();
    void SetStatus(const wchar_t* format, ...);

    DECLARE_MESSAGE_MAP()

private:
    platform::HICON m_hIcon;
};
