// dialog.h — CDialog: a window made from a template, run modal or modeless.
//
//   DoModal()            creates the window, initialises it, shows it and runs a nested
//                        event loop until EndDialog; returns the value given to EndDialog
//   Create(parent)       the same without the loop: the window stays open (modeless)
//   EndDialog(result)    ends the dialog; callable during OnInitDialog too, and then the
//                        window is never shown
//   OnInitDialog()       WM_INITDIALOG: binds the controls (DoDataExchange); TRUE puts the
//                        focus on the first control reached by Tab
//   OnOK, OnCancel       the IDOK and IDCANCEL commands: Enter outside a push button, and
//                        Escape or the close box
//   UpdateData(save)     runs DoDataExchange
//   DDX_Control(dx, id, member)   binds a member to the control with that id
//
// Creation follows the system's order: the dialog window (with its WM_GETMINMAXINFO and
// first WM_SIZE, while it has no controls yet), then the controls of the template, then
// WM_INITDIALOG; WM_DESTROY comes last, before the widgets go.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/qt/dialog_template.h"
#include "platform/qt/wnd.h"

class QEventLoop;

namespace platform {

class DialogWindow;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual std::intptr_t DoModal();
    BOOL Create(CWnd* parent = nullptr);
    BOOL DestroyWindow();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    const DialogTemplate& Template() const { return template_; }
    CWnd* GetParent() const { return parent_; }
    bool IsEnded() const { return ended_; }
    int ModalResult() const { return result_; }
    const DialogUnits& Units() const { return units_; }

    // The dialog whose modal loop runs innermost, or null.
    static CDialog* ActiveModal();

protected:
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCmdMsg(UINT id, UINT code) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    DECLARE_MESSAGE_MAP()

private:
    bool CreateFromTemplate();
    void CreateControls();
    void FocusFirstTabStop();
    void CenterOnScreen();

    const DialogTemplate& template_;
    CWnd* parent_;
    DialogUnits units_{};
    DialogWindow* window_ = nullptr;
    std::map<int, std::unique_ptr<CWnd>> itemWnds_;
    QEventLoop* loop_ = nullptr;
    CDialog* outerModal_ = nullptr;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace platform
