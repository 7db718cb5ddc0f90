// pane_overlay.cpp — the overlay widget: follows its pane, hands painting and mouse to its host.
#include "viewer/pane_overlay.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

// Lays a child widget over the pane and passes painting, mouse and wheel events to the host with
// the pane's side. It watches the pane's resize events to keep covering it, and the host must
// outlive it because only a reference is kept.
PaneOverlay::PaneOverlay(QWidget* pane, PaneSide side, OverlayHost& host) : QWidget(pane), side_(side), host_(host) {
    // Transparent: the pane below shows wherever nothing is drawn.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(pane->rect());
    pane->installEventFilter(this);
    show();
}

bool PaneOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void PaneOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    host_.PaintOver(side_, painter, size());
}

void PaneOverlay::Mouse(QMouseEvent* event) {
    // Ignoring an unused event lets Qt offer it to the pane below, the overlay's parent.
    if (!host_.MouseEvent(side_, event))
        event->ignore();
}

void PaneOverlay::mousePressEvent(QMouseEvent* event) { Mouse(event); }
void PaneOverlay::mouseMoveEvent(QMouseEvent* event) { Mouse(event); }
void PaneOverlay::mouseReleaseEvent(QMouseEvent* event) { Mouse(event); }

void PaneOverlay::wheelEvent(QWheelEvent* event) {
    if (!host_.WheelEvent(side_, event))
        event->ignore();
}
