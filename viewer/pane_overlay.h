// pane_overlay.h — a transparent layer over one pane, for what the viewer shows on top of it.
//
//   PaneOverlay(pane, side, host)   a child of the pane's widget, always covering it
//
// The pane's own picture stays as the processing cycle and the size events painted it; the
// overlay is a separate widget above it that paints nothing of its own background, so the
// pane shows through wherever the overlay draws nothing. The host decides what is drawn and
// what the mouse does.
#pragma once

#include <QPainter>
#include <QWidget>

#include "viewer/loupe.h"

class QMouseEvent;
class QWheelEvent;

class OverlayHost {
public:
    virtual ~OverlayHost() = default;
    virtual void PaintOver(PaneSide side, QPainter& painter, QSize pane) = 0;
    // Each returns whether it used the event.
    virtual bool MouseEvent(PaneSide side, QMouseEvent* event) = 0;
    virtual bool WheelEvent(PaneSide side, QWheelEvent* event) = 0;
};

class PaneOverlay : public QWidget {
public:
    PaneOverlay(QWidget* pane, PaneSide side, OverlayHost& host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Mouse(QMouseEvent* event);

    PaneSide side_;
    OverlayHost& host_;
};
