// before_after.h — CBeforeAfter, the before-and-after viewer (dialog template 129).
//
//   OnInitDialog()          records the opening window size (the smallest allowed) and the
//                           client size the layout starts from
//   OnGetMinMaxInfo(info)   keeps the window from shrinking below its opening size
//   OnSize(type, cx, cy)    moves the controls by the change of the client size and
//                           repaints both panes
//   RedrawPanes()           both panes from m_hBefore and m_hAfter
//   FillPane(pane, colour)  a pane filled with its background, frame included
//
// The panes are painted at two moments only: in the processing cycle and after a size
// event. Each pane keeps what was painted in its backing image, so a window that covered it
// and went away takes nothing with it.
#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "toolkit/dib.h"

const platform::DialogTemplate& BeforeAfterTemplate();

constexpr platform::COLORREF kBeforePaneColor = 0xC0C0FF;  // light red
constexpr platform::COLORREF kAfterPaneColor = 0x40FF40;   // bright green

class CBeforeAfter : public platform::CDialog {
    DECLARE_DYNAMIC(CBeforeAfter)

public:
    explicit CBeforeAfter(platform::CWnd* parent);
    ~CBeforeAfter() override;

    void RedrawPanes();
    void FillPane(platform::CWnd* pane, platform::COLORREF color);

    HDIB m_hBefore = nullptr;
    HDIB m_hAfter = nullptr;
    int m_nPageCount = 0;
    int m_nPage = 0;
    char m_szFile[260] = {};
    platform::CStatic m_paneBefore;
    platform::CStatic m_paneAfter;
    platform::CStatic m_fileLabel;
    platform::CStatic m_afterInfo;
    platform::CStatic m_pageLabel;
    platform::CStatic m_beforeInfo;
    platform::CEdit m_settingsEdit;
    platform::SIZE m_minTrackSize{};
    platform::SIZE m_lastClientSize{};

protected:
    void DoDataExchange(platform::CDataExchange* dx) override;
    platform::BOOL OnInitDialog() override;
    void OnGetMinMaxInfo(platform::MINMAXINFO* info);
    void OnSize(platform::UINT type, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    void MoveControls(int dx, int dy);
};
