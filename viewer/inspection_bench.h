// inspection_bench.h — what the viewer shows on top of its window to help judge a page.
//
//   InspectionBench(viewer)        overlays over both panes, the loupe, completion and the
//                                  warning mark of the settings box
//   CycleStarting()                the pages are about to be replaced
//   CycleFinished(resultText)      the findings of the engine's result for the new pages
//
// Over the after pane, a band gives the findings in one line (skew, blank page, turn,
// codes, "Truncated") and the engine's warnings below it; over the before pane, each
// patch code or barcode found gets its box, with its type and value, where it was found.
// The settings box turns light red while the engine has warnings about the line, and its
// tooltip lists them.
//
// The loupe is held with the middle mouse button, or Shift and the left button, over either
// pane; it shows the same spot of both pages in both panes, the wheel changes its scale,
// and letting go gives back the fitted view.
//
// Everything is drawn in the overlays, never into the panes' pictures, so the pictures
// stay exactly as the processing cycle and the size events painted them. The overlays
// read the viewer's bitmaps when they paint. Each overlay's accessible description holds
// the text it shows, for screen readers.
#pragma once

#include <QPalette>
#include <QPointer>
#include <QRect>
#include <string>
#include <vector>

#include "viewer/loupe.h"
#include "viewer/page_findings.h"
#include "viewer/pane_overlay.h"

class CBeforeAfter;
class QLineEdit;

class InspectionBench : public OverlayHost {
public:
    explicit InspectionBench(CBeforeAfter& viewer);
    ~InspectionBench() override;
    InspectionBench(const InspectionBench&) = delete;
    InspectionBench& operator=(const InspectionBench&) = delete;

    void CycleStarting();
    void CycleFinished(const char* resultText);

    const PageFindings& Findings() const { return findings_; }

    void PaintOver(PaneSide side, QPainter& painter, QSize pane) override;
    bool MouseEvent(PaneSide side, QMouseEvent* event) override;
    bool WheelEvent(PaneSide side, QWheelEvent* event) override;

private:
    HDIB Page(PaneSide side) const;
    PaneOverlay* Overlay(PaneSide side) const;
    void Describe();
    void ShowFindings();
    void MarkSettingsBox();
    void PaintCodeBoxes(QPainter& painter, QSize pane) const;
    void PaintFindingsBand(QPainter& painter, QSize pane) const;
    void PaintLens(PaneSide side, QPainter& painter, QSize pane);
    void LoupeChanged();

    CBeforeAfter& viewer_;
    // Children of the panes' widgets, deleted with the bench or, before it, with the window.
    QPointer<PaneOverlay> overlays_[2];
    QPointer<QLineEdit> settings_;
    QPalette settingsPalette_;
    PageFindings findings_;
    Loupe loupe_;
    Qt::MouseButton loupeButton_ = Qt::NoButton;
    int wheelTurn_ = 0;  // wheel turned and not yet a whole step
    QRect lensShown_[2];
};
