// test_dialog.h — a small dialog that logs the messages it gets, for the framework's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

enum TestControl { IDC_TEST_LABEL = 100, IDC_TEST_NAME = 101, IDC_TEST_GO = 102, IDC_TEST_OTHER = 103 };

const platform::DialogTemplate& TestDialogTemplate();

class CTestDialog : public platform::CDialog {
public:
    CTestDialog() : CDialog(TestDialogTemplate()) {}

    std::vector<std::string> log;
    platform::CStatic m_label;
    platform::CEdit m_name;
    std::function<void()> onGo;
    int endInInit = 0;  // non-zero: EndDialog with it during OnInitDialog
    platform::SIZE minTrack{};

protected:
    void DoDataExchange(platform::CDataExchange* dx) override;
    platform::BOOL OnInitDialog() override;
    void OnSize(platform::UINT type, int cx, int cy);
    void OnGetMinMaxInfo(platform::MINMAXINFO* info);
    void OnDestroy();
    void OnGo();
    void OnOther();
    void OnNameChange();

    DECLARE_MESSAGE_MAP()
};
