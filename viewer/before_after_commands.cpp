// before_after_commands.cpp — the viewer at work: choosing a file, stepping pages, the
// settings line and the processing cycle that all three run.
//
//   OnChoose, OnPrevPage, OnNextPage, OnSettingsChange   the command handlers
//   OpenFile(path)               a file named on the command line or dropped: as if chosen
//   ProcessAndShow(page)         the processing cycle: both panes, the engine, the texts
//   ShowImageInfo(dib, label, ms)   the info text under a pane
//   PageLabelText(n, count)      the page label, never longer than 7 characters
//   SettingsText(line)           the settings line in the bridge's 8-bit text (UTF-8)
//   InstallConveniences()        Page Up/Down as "<"/">", files dropped on the window
//
// Nothing is cached: every cycle reloads the page. The report box of a failed processing
// has no owner, so another command may run a whole cycle while it is open; the cycle
// therefore reads m_hAfter again after the report instead of keeping a handle across it.
// The inspection bench hears when a cycle starts, and gets the engine's result text, as
// the bridge keeps it, when the cycle ends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "bridge/quill.h"
#include "platform/services.h"
#include "platform/ticks.h"
#include "toolkit/draw/draw.h"
#include "toolkit/error_state.h"
#include "toolkit/info_text.h"
#include "toolkit/pages.h"
#include "viewer/before_after.h"
#include "viewer/inspection_bench.h"

using namespace platform;

namespace {

std::string& StartupFile() {
    static std::string path;
    return path;
}

bool IsScalarValue(wchar_t c) {
    const auto value = static_cast<std::uint32_t>(c);
    return value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF);
}

std::wstring ToWide(const std::string& eightBit) {
    return QString::fromUtf8(eightBit.data(), qsizetype(eightBit.size())).toStdWString();
}

// Page Up and Page Down from any control of the viewer, and files dropped on it.
class ViewerConveniences : public QObject {
public:
    ViewerConveniences(CBeforeAfter& viewer, QObject* parent) : QObject(parent), viewer_(viewer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            return OnKey(static_cast<QKeyEvent*>(event));
        case QEvent::DragEnter:
            return OnDragEnter(static_cast<QDragEnterEvent*>(event));
        case QEvent::Drop:
            return OnDrop(static_cast<QDropEvent*>(event));
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    bool OnKey(QKeyEvent* key) {
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_PageUp)
            viewer_.OnPrevPage();
        else if (key->key() == Qt::Key_PageDown)
            viewer_.OnNextPage();
        else
            return false;
        return true;
    }

    static QString DroppedFile(const QMimeData* data) {
        if (!data || !data->hasUrls())
            return {};
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
        return {};
    }

    bool OnDragEnter(QDragEnterEvent* drag) {
        if (DroppedFile(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }

    bool OnDrop(QDropEvent* drop) {
        const QString path = DroppedFile(drop->mimeData());
        if (path.isEmpty())
            return false;
        drop->acceptProposedAction();
        viewer_.OpenFile(path.toStdString());
        return true;
    }

    CBeforeAfter& viewer_;
};

}  // namespace

// Qt encodes; what is no Unicode scalar value becomes '?' first, as an unmapped character
// would, because Qt would join two surrogates of a wide string into one character.
std::string SettingsText(const std::wstring& line) {
    std::wstring scalars = line;
    std::replace_if(
        scalars.begin(), scalars.end(), [](wchar_t c) { return !IsScalarValue(c); }, L'?');
    return QString::fromStdWString(scalars).toUtf8().toStdString();
}

std::wstring PageLabelText(int pageNumber, int pageCount) {
    wchar_t full[32];
    std::swprintf(full, 32, L"%d/%d", pageNumber, pageCount);
    if (std::wcslen(full) <= kPageLabelMax)
        return full;
    // Too long: the page number stays exact and the count is elided.
    wchar_t page[16];
    std::swprintf(page, 16, L"%d", pageNumber);
    const std::wstring number = page;
    if (number.size() + 2 <= kPageLabelMax)
        return number + L"/\u2026";
    if (number.size() <= kPageLabelMax)
        return number;
    return L"\u2026" + number.substr(number.size() - (kPageLabelMax - 1));
}

void CBeforeAfter::SetStartupFile(std::string path) { StartupFile() = std::move(path); }

void CBeforeAfter::OnChoose() {
    if (!PromptForOpenFilename(m_szFile))
        return;
    ShowChosenFile();
}

void CBeforeAfter::OpenFile(const std::string& path) {
    if (path.empty() || path.size() > std::size_t(kOpenFileNameMax))
        return;
    std::memcpy(m_szFile, path.c_str(), path.size() + 1);
    ShowChosenFile();
}

void CBeforeAfter::ShowChosenFile() {
    m_fileLabel.SetWindowText(ToWide(m_szFile).c_str());
    m_nPageCount = PagesInFile(m_szFile);
    ShowPage(0);
}

void CBeforeAfter::OnNextPage() {
    if (m_nPage + 1 < m_nPageCount)
        ShowPage(m_nPage + 1);
}

void CBeforeAfter::OnPrevPage() {
    if (m_nPage > 0)
        ShowPage(m_nPage - 1);
}

void CBeforeAfter::ShowPage(int page) {
    m_nPage = page;
    m_pageLabel.SetWindowText(PageLabelText(m_nPage + 1, m_nPageCount).c_str());
    ProcessAndShow(LoadPageA(m_szFile, m_nPage));
}

void CBeforeAfter::OnSettingsChange() {
    std::wstring line;
    m_settingsEdit.GetWindowText(line);
    Quill_LoadSettings(SettingsText(line).c_str());
    ProcessAndShow(LoadPageA(m_szFile, m_nPage));
}

void CBeforeAfter::ProcessAndShow(HDIB page) {
    WaitCursor waitCursor;
    if (m_bench)
        m_bench->CycleStarting();
    DIB_Free(m_hBefore);
    DIB_Free(m_hAfter);
    m_hBefore = page;
    m_hAfter = DibCopy(page);

    // Everything up to the engine call is on the screen, in this order, while the engine
    // works: the panes' paints show when their contexts are released, the texts are
    // repainted at once.
    FillPane(&m_paneAfter, kAfterPaneColor);
    m_afterInfo.SetWindowText(L"processing...");
    m_afterInfo.UpdateWindow();
    FillPane(&m_paneBefore, kBeforePaneColor);
    ShowImageInfo(m_hBefore, m_beforeInfo, 0);
    m_beforeInfo.UpdateWindow();
    DrawBeforePane();

    ClearError();
    const std::uint32_t t0 = GetTickCount();
    const int processed = Quill_Process(&m_hAfter);
    // Read before any report: the time the box stays open is not processing time.
    const std::uint32_t t1 = GetTickCount();
    if (!processed)
        ReportLastError("during Quill_Process");
    const auto elapsed = static_cast<std::int32_t>(t1 - t0);

    // A cycle run while the report was open may have replaced m_hAfter: read it again.
    DIB_DrawFitted(m_hAfter, &m_paneAfter);
    ShowImageInfo(m_hAfter, m_afterInfo, elapsed);
    if (m_bench)
        m_bench->CycleFinished(Quill_GetResultText());
}

void CBeforeAfter::ShowImageInfo(HDIB dib, CStatic& label, int milliseconds) {
    label.SetWindowText(ToWide(FormatImageInfo(dib, milliseconds)).c_str());
}

void CBeforeAfter::InstallConveniences() {
    QWidget* window = GetWidget();
    if (!window)
        return;
    auto* conveniences = new ViewerConveniences(*this, window);
    window->setAcceptDrops(true);
    window->installEventFilter(conveniences);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(conveniences);
    if (StartupFile().empty())
        return;
    // Once the window is on screen, so the first cycle paints into a visible viewer.
    QTimer::singleShot(0, window, [this, path = StartupFile()] { OpenFile(path); });
    StartupFile().clear();
}
