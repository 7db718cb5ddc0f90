// inspection_bench.cpp — the findings band, the code boxes, the loupe and the settings
// box's completion and warning mark.
//
// A move of the loupe repaints only the lens's old and new squares in each overlay: the
// pane's picture under them is copied again from its backing image, and the lens is read
// from the page's own rows, so a move costs about two lenses of pixels whatever the page.
#include "viewer/inspection_bench.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include "bridge/properties.h"
#include "toolkit/draw/draw.h"
#include "viewer/before_after.h"
#include "viewer/settings_completion.h"

namespace {

constexpr int kBandMargin = 4;
constexpr int kBandPadding = 4;
constexpr std::size_t kWarningsShown = 3;
constexpr int kWheelNotch = 120;  // one step of a mouse wheel, in eighths of a degree
constexpr QRgb kBandColour = qRgba(0, 0, 0, 176);
constexpr QRgb kFindingsTextColour = qRgb(255, 255, 255);
constexpr QRgb kWarningTextColour = qRgb(255, 196, 96);
constexpr QRgb kCodeBoxColour = qRgb(0, 90, 255);
constexpr QRgb kLensFrameColour = qRgb(20, 20, 20);
constexpr QRgb kSettingsProblemColour = qRgb(255, 214, 214);

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

int SideIndex(PaneSide side) { return side == PaneSide::Before ? 0 : 1; }

PaneSide Other(PaneSide side) { return side == PaneSide::Before ? PaneSide::After : PaneSide::Before; }

struct BandLine {
    QString text;
    bool warning;
};

// The findings line, then the warnings, at most kWarningsShown of them when `cut`.
std::vector<BandLine> BandLines(const PageFindings& findings, bool cut) {
    std::vector<BandLine> lines;
    if (const std::string line = FindingsLine(findings); !line.empty())
        lines.push_back({FromUtf8(line), false});
    const std::size_t shown = cut ? std::min(findings.warnings.size(), kWarningsShown) : findings.warnings.size();
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back({"\u26A0 " + FromUtf8(findings.warnings[i]), true});
    if (shown < findings.warnings.size())
        lines.push_back({QString("\u2026 and %1 more warnings").arg(findings.warnings.size() - shown), true});
    return lines;
}

QString Joined(const std::vector<BandLine>& lines) {
    QStringList texts;
    for (const BandLine& line : lines)
        texts << line.text;
    return texts.join('\n');
}

QString CodeLabels(const PageFindings& findings) {
    QStringList labels;
    for (const CodeFinding& code : findings.codes)
        labels << FromUtf8(CodeLabel(code));
    return labels.join('\n');
}

// A label on a coloured plate, above the box when there is room, else inside it.
void PaintCodeLabel(QPainter& painter, const QRect& box, const QString& label) {
    const QFontMetrics metrics = painter.fontMetrics();
    const QSize size(metrics.horizontalAdvance(label) + 2 * kBandPadding, metrics.height());
    const int top = box.top() >= size.height() ? box.top() - size.height() : box.top();
    const QRect plate(QPoint(box.left(), top), size);
    painter.fillRect(plate, QColor(kCodeBoxColour));
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter, label);
}

}  // namespace

InspectionBench::InspectionBench(CBeforeAfter& viewer) : viewer_(viewer) {
    overlays_[0] = new PaneOverlay(viewer.m_paneBefore.GetWidget(), PaneSide::Before, *this);
    overlays_[1] = new PaneOverlay(viewer.m_paneAfter.GetWidget(), PaneSide::After, *this);
    settings_ = qobject_cast<QLineEdit*>(viewer.m_settingsEdit.GetWidget());
    if (!settings_)
        return;
    settingsPalette_ = settings_->palette();
    new SettingsCompletion(settings_, viewer.GetWidget(), quill::EngineProperties());
}

// The overlays call back into the bench, so they go with it; the completion belongs to the
// settings box and goes with the window.
InspectionBench::~InspectionBench() {
    for (QPointer<PaneOverlay>& overlay : overlays_)
        delete overlay.data();
}

HDIB InspectionBench::Page(PaneSide side) const {
    return side == PaneSide::Before ? viewer_.m_hBefore : viewer_.m_hAfter;
}

PaneOverlay* InspectionBench::Overlay(PaneSide side) const { return overlays_[SideIndex(side)]; }

// No repaint is asked for here: the cycle repaints both panes, and their overlays with them,
// in its own order.
void InspectionBench::CycleStarting() {
    findings_ = PageFindings{};
    loupe_.PagesChanged();
    Describe();
}

void InspectionBench::CycleFinished(const char* resultText) {
    findings_ = ReadPageFindings(resultText);
    ShowFindings();
    MarkSettingsBox();
}

void InspectionBench::Describe() {
    const QString texts[2] = {CodeLabels(findings_), Joined(BandLines(findings_, false))};
    for (int i = 0; i < 2; ++i)
        if (overlays_[i] && overlays_[i]->accessibleDescription() != texts[i])
            overlays_[i]->setAccessibleDescription(texts[i]);
}

// The cycle has just repainted both panes with their overlays, empty then: only what there
// is to show now needs painting.
void InspectionBench::ShowFindings() {
    Describe();
    if (Overlay(PaneSide::Before) && !findings_.codes.empty())
        Overlay(PaneSide::Before)->update();
    if (Overlay(PaneSide::After) && !BandLines(findings_, true).empty())
        Overlay(PaneSide::After)->update();
}

// Changed only when the warnings change: a new palette restyles and repaints the box.
void InspectionBench::MarkSettingsBox() {
    if (!settings_)
        return;
    QStringList warnings;
    for (const std::string& w : findings_.warnings)
        warnings << FromUtf8(w);
    const QString tip = warnings.join('\n');
    if (tip == settings_->toolTip())
        return;
    QPalette palette = settingsPalette_;
    if (!warnings.isEmpty())
        palette.setColor(QPalette::Base, QColor(kSettingsProblemColour));
    settings_->setPalette(palette);
    settings_->setToolTip(tip);
}

void InspectionBench::PaintOver(PaneSide side, QPainter& painter, QSize pane) {
    if (side == PaneSide::Before)
        PaintCodeBoxes(painter, pane);
    else
        PaintFindingsBand(painter, pane);
    PaintLens(side, painter, pane);
}

void InspectionBench::PaintCodeBoxes(QPainter& painter, QSize pane) const {
    HDIB page = Page(PaneSide::Before);
    const int width = DIB_Width(page), height = DIB_Height(page);
    if (findings_.codes.empty() || width <= 0 || height <= 0)
        return;
    const platform::SIZE drawn = DIB_FittedSize(page, pane.width(), pane.height());
    const double sx = static_cast<double>(drawn.cx) / width, sy = static_cast<double>(drawn.cy) / height;
    for (const CodeFinding& code : findings_.codes) {
        const QRect box(QPoint(int(code.left * sx), int(code.top * sy)),
                        QPoint(int((code.left + code.width) * sx), int((code.top + code.height) * sy)));
        painter.setPen(QPen(QColor(kCodeBoxColour), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        PaintCodeLabel(painter, box, FromUtf8(CodeLabel(code)));
    }
}

void InspectionBench::PaintFindingsBand(QPainter& painter, QSize pane) const {
    const std::vector<BandLine> lines = BandLines(findings_, true);
    if (lines.empty())
        return;
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    int textWidth = 0;
    for (const BandLine& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line.text));
    const int width = std::min(textWidth + 2 * kBandPadding, pane.width() - 2 * kBandMargin);
    const int height = int(lines.size()) * metrics.height() + 2 * kBandPadding;
    const QRect band(kBandMargin, pane.height() - kBandMargin - height, width, height);
    painter.fillRect(band, QColor::fromRgba(kBandColour));
    int y = band.top() + kBandPadding;
    for (const BandLine& line : lines) {
        painter.setPen(QColor(line.warning ? kWarningTextColour : kFindingsTextColour));
        const QRect row(band.left() + kBandPadding, y, band.width() - 2 * kBandPadding, metrics.height());
        // Elided only when the pane is too narrow: the measure rounds, the elision does not.
        const bool fits = metrics.horizontalAdvance(line.text) <= row.width();
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                         fits ? line.text : metrics.elidedText(line.text, Qt::ElideRight, row.width()));
        y += metrics.height();
    }
}

void InspectionBench::PaintLens(PaneSide side, QPainter& painter, QSize pane) {
    const PaneOverlay* overlay = Overlay(side);
    const LensPicture lens = loupe_.Lens(side, Page(side), pane, overlay ? overlay->devicePixelRatioF() : 1.0);
    lensShown_[SideIndex(side)] = lens.place;
    if (lens.place.isEmpty())
        return;
    painter.drawImage(lens.place.topLeft(), lens.image);
    painter.setPen(QColor(kLensFrameColour));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(lens.place.adjusted(0, 0, -1, -1));
    const QString scale = QString("%1:1").arg(loupe_.Scale());
    const QRect plate(
        lens.place.topLeft() + QPoint(1, 1),
        QSize(painter.fontMetrics().horizontalAdvance(scale) + 2 * kBandPadding, painter.fontMetrics().height()));
    painter.fillRect(plate, QColor::fromRgba(kBandColour));
    painter.setPen(QColor(kFindingsTextColour));
    painter.drawText(plate, Qt::AlignCenter, scale);
}

bool InspectionBench::MouseEvent(PaneSide side, QMouseEvent* event) {
    // The spot is taken from the page under the mouse, or the other one when that pane is empty.
    const PaneSide from = Page(side) ? side : Other(side);
    HDIB page = Page(from);
    if (!Overlay(from))
        return false;
    const QSize pane = Overlay(from)->size();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const bool holds = event->button() == Qt::MiddleButton ||
                           (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
        if (!holds || loupe_.Active() || !page)
            return loupe_.Active();
        loupeButton_ = event->button();
        loupe_.Begin(SpotAt(page, pane, event->position().toPoint()));
        for (PaneOverlay* overlay : overlays_)
            if (overlay)
                overlay->setCursor(Qt::CrossCursor);
        break;
    }
    case QEvent::MouseMove:
        if (!loupe_.Active() || !page)
            return false;
        loupe_.MoveTo(SpotAt(page, pane, event->position().toPoint()));
        break;
    case QEvent::MouseButtonRelease:
        if (!loupe_.Active() || event->button() != loupeButton_)
            return loupe_.Active();
        loupe_.End();
        for (PaneOverlay* overlay : overlays_)
            if (overlay)
                overlay->unsetCursor();
        break;
    default:
        return false;
    }
    LoupeChanged();
    return true;
}

bool InspectionBench::WheelEvent(PaneSide, QWheelEvent* event) {
    if (!loupe_.Active())
        return false;
    wheelTurn_ += event->angleDelta().y();
    const int steps = wheelTurn_ / kWheelNotch;
    wheelTurn_ -= steps * kWheelNotch;
    if (steps != 0) {
        loupe_.Zoom(steps);
        LoupeChanged();
    }
    return true;
}

void InspectionBench::LoupeChanged() {
    for (PaneSide side : {PaneSide::Before, PaneSide::After}) {
        PaneOverlay* overlay = Overlay(side);
        if (!overlay)
            continue;
        const QRect now = loupe_.LensPlace(Page(side), overlay->size());
        overlay->update(lensShown_[SideIndex(side)].united(now));
    }
}
