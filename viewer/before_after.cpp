// before_after.cpp — the viewer's window: creation, smallest size, layout, pane painting.
//
// Layout works on differences: when the client area changes by (dx, dy), the page controls
// and "Choose..." keep their distance from the right edge, "Close" from the bottom-right
// corner, the file path and the settings box grow with the width, and the two panes share
// the width less 26 pixels equally and grow with the height. The table below is the whole
// rule, one row per control, in the order the controls are moved.
#include "viewer/before_after.h"

#include "toolkit/draw/draw.h"
#include "viewer/inspection_bench.h"
#include "viewer/resource.h"

using namespace platform;

namespace {

// Pixels around and between the panes: 11 at the left, 4 between, the rest at the right.
constexpr int kPaneMargins = 26;
constexpr int kBeforePaneLeft = 11;
constexpr int kAfterPaneOffset = 15;

enum class Follow {
    RightEdge,    // L + dx
    BottomRight,  // L + dx, T + dy
    BottomEdge,   // T + dy
    Width,        // W + dx
    AfterPane,    // half + 15, half wide, H + dy
    BeforePane,   // 11, half wide, H + dy
    UnderAfter,   // half + 15, T + dy
};

struct LayoutRow {
    int id;
    Follow follow;
};

constexpr LayoutRow kLayout[] = {
    {IDC_PAGE_LABEL, Follow::RightEdge},   {IDC_PREV_PAGE, Follow::RightEdge},    {IDC_NEXT_PAGE, Follow::RightEdge},
    {IDC_PAGE_CAPTION, Follow::RightEdge}, {IDC_CHOOSE, Follow::RightEdge},       {IDC_CLOSE, Follow::BottomRight},
    {IDC_BEFORE_INFO, Follow::BottomEdge}, {IDC_FILE_LABEL, Follow::Width},       {IDC_SETTINGS, Follow::Width},
    {IDC_PANE_AFTER, Follow::AfterPane},   {IDC_PANE_BEFORE, Follow::BeforePane}, {IDC_AFTER_INFO, Follow::UnderAfter},
};

RECT Moved(const RECT& r, Follow follow, int dx, int dy, int half) {
    const int w = r.Width(), h = r.Height();
    switch (follow) {
    case Follow::RightEdge:
        return RECT{r.left + dx, r.top, r.left + dx + w, r.bottom};
    case Follow::BottomRight:
        return RECT{r.left + dx, r.top + dy, r.left + dx + w, r.top + dy + h};
    case Follow::BottomEdge:
        return RECT{r.left, r.top + dy, r.right, r.top + dy + h};
    case Follow::Width:
        return RECT{r.left, r.top, r.right + dx, r.bottom};
    case Follow::AfterPane:
        return RECT{half + kAfterPaneOffset, r.top, 2 * half + kAfterPaneOffset, r.top + h + dy};
    case Follow::BeforePane:
        return RECT{kBeforePaneLeft, r.top, kBeforePaneLeft + half, r.top + h + dy};
    case Follow::UnderAfter:
        return RECT{half + kAfterPaneOffset, r.top + dy, half + kAfterPaneOffset + w, r.top + dy + h};
    }
    return r;
}

}  // namespace

IMPLEMENT_DYNAMIC(CBeforeAfter, CDialog)

BEGIN_MESSAGE_MAP(CBeforeAfter, CDialog)
    ON_WM_GETMINMAXINFO()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_CHOOSE, &CBeforeAfter::OnChoose)
    ON_BN_CLICKED(IDC_PREV_PAGE, &CBeforeAfter::OnPrevPage)
    ON_BN_CLICKED(IDC_NEXT_PAGE, &CBeforeAfter::OnNextPage)
    ON_EN_CHANGE(IDC_SETTINGS, &CBeforeAfter::OnSettingsChange)
END_MESSAGE_MAP()

CBeforeAfter::CBeforeAfter(CWnd* parent) : CDialog(BeforeAfterTemplate(), parent) {}

CBeforeAfter::~CBeforeAfter() {
    DestroyWindow();
    DIB_Free(m_hBefore);
    DIB_Free(m_hAfter);
}

void CBeforeAfter::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PANE_BEFORE, m_paneBefore);
    DDX_Control(dx, IDC_PANE_AFTER, m_paneAfter);
    DDX_Control(dx, IDC_FILE_LABEL, m_fileLabel);
    DDX_Control(dx, IDC_AFTER_INFO, m_afterInfo);
    DDX_Control(dx, IDC_PAGE_LABEL, m_pageLabel);
    DDX_Control(dx, IDC_BEFORE_INFO, m_beforeInfo);
    DDX_Control(dx, IDC_SETTINGS, m_settingsEdit);
}

BOOL CBeforeAfter::OnInitDialog() {
    CDialog::OnInitDialog();
    RECT window;
    GetWindowRect(&window);
    m_minTrackSize = SIZE{window.Width(), window.Height()};
    RECT client;
    GetClientRect(&client);
    m_lastClientSize = SIZE{client.Width(), client.Height()};
    m_bench = std::make_unique<InspectionBench>(*this);
    InstallConveniences();
    return TRUE;
}

void CBeforeAfter::OnGetMinMaxInfo(MINMAXINFO* info) {
    CDialog::OnGetMinMaxInfo(info);
    if (info->ptMinTrackSize.x < m_minTrackSize.cx)
        info->ptMinTrackSize.x = m_minTrackSize.cx;
    if (info->ptMinTrackSize.y < m_minTrackSize.cy)
        info->ptMinTrackSize.y = m_minTrackSize.cy;
}

void CBeforeAfter::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED)
        return;
    const int dx = cx - m_lastClientSize.cx;
    const int dy = cy - m_lastClientSize.cy;
    if (dx != 0 || dy != 0) {
        m_lastClientSize = SIZE{cx, cy};
        MoveControls(dx, dy);
        Invalidate(TRUE);
        UpdateWindow();
    }
    RedrawPanes();
}

void CBeforeAfter::MoveControls(int dx, int dy) {
    RECT client;
    GetClientRect(&client);
    const int half = (client.Width() - kPaneMargins) / 2;
    for (const LayoutRow& row : kLayout) {
        CWnd* control = GetDlgItem(row.id);
        if (!control)
            continue;
        RECT r;
        control->GetWindowRect(&r);
        ScreenToClient(&r);
        const RECT moved = Moved(r, row.follow, dx, dy, half);
        control->MoveWindow(moved.left, moved.top, moved.Width(), moved.Height(), FALSE);
    }
}

void CBeforeAfter::RedrawPanes() {
    if (!m_hBefore || !m_hAfter)
        return;
    FillPane(&m_paneAfter, kAfterPaneColor);
    FillPane(&m_paneBefore, kBeforePaneColor);
    DrawBeforePane();
    DIB_DrawFitted(m_hAfter, &m_paneAfter);
}

void CBeforeAfter::DrawBeforePane() { m_beforeDrawing.DrawFitted(m_hBefore, &m_paneBefore); }

void CBeforeAfter::FillPane(CWnd* pane, COLORREF color) {
    CDC* dc = pane->GetDC();
    if (!dc)
        return;
    RECT r;
    pane->GetClientRect(&r);
    r.InflateRect(1);
    dc->FillSolidRect(r, color);
    pane->ReleaseDC(dc);
}
