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
// The commands (before_after_commands.cpp):
//   OnChoose()              asks for a file and shows its first page
//   OnPrevPage(), OnNextPage()   steps one page; nothing happens beyond either end
//   OnSettingsChange()      hands the settings line to the bridge and reprocesses the page
//   OpenFile(path)          shows a file as if it had been chosen (command line, drop)
//   ProcessAndShow(page)    the processing cycle: before pane, engine, after pane, texts
//   ShowImageInfo(dib, label, ms)   the three-line info text of a bitmap
//   SetStartupFile(path)    a file to open once the viewer is on screen
//   PageLabelText(n, count) "n/count", or a short form that fits the label's 7 characters
//   SettingsText(line)      the settings line as the bridge takes it: UTF-8, with '?' for a
//                           wide character that is no Unicode scalar value
//
// The panes are painted at two moments only: in the processing cycle and after a size
// event. Each pane keeps what was painted in its backing image, so a window that covered it
// and went away takes nothing with it. The before pane's drawing is also kept aside, and
// reused while the page reloaded on each edit has the same bytes.
#pragma once

#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "toolkit/dib.h"
#include "toolkit/draw/drawing_memo.h"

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

    void OnChoose();
    void OnPrevPage();
    void OnNextPage();
    void OnSettingsChange();
    void OpenFile(const std::string& path);
    void ProcessAndShow(HDIB page);
    void ShowImageInfo(HDIB dib, platform::CStatic& label, int milliseconds);

    static void SetStartupFile(std::string path);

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
    void DrawBeforePane();
    void ShowChosenFile();
    void ShowPage(int page);
    void InstallConveniences();

    // The before page is reloaded unchanged on every edit of the settings line.
    FittedDrawingMemo m_beforeDrawing;
};

// At most kPageLabelMax characters.
constexpr int kPageLabelMax = 7;
std::wstring PageLabelText(int pageNumber, int pageCount);

std::string SettingsText(const std::wstring& line);
