// surface_widget.h — the widget of a frame control: it shows a backing image.
//
// Whatever is painted through the control's device context goes into the image, and the
// widget paints the image whenever the system asks, so a pane keeps its picture when
// another window has covered it. A new size starts a fresh image with the frame drawn.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/qt/dc.h"

namespace platform {

class SurfaceWidget : public QWidget {
public:
    explicit SurfaceWidget(QWidget* parent);

    PixelSurface Surface();
    const QImage& Image();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void EnsureImageSize();

    QImage image_;
};

}  // namespace platform
