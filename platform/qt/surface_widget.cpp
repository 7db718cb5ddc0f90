// surface_widget.cpp — backing image of a frame control.
#include "platform/qt/surface_widget.h"

#include <QPainter>

namespace platform {

// paintEvent covers the widget with the image, so Qt need not erase the background first.
SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// A new size discards everything painted so far and starts again with background and frame.
// drawRect's outline reaches one pixel past the given size, hence the - 1.
void SurfaceWidget::EnsureImageSize() {
    if (image_.size() == size())
        return;
    image_ = QImage(size(), QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Window));
    QPainter painter(&image_);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

// The pointer holds only until the image is replaced after a resize, so fetch the surface anew
// before painting.
PixelSurface SurfaceWidget::Surface() {
    EnsureImageSize();
    PixelSurface surface;
    surface.bits = reinterpret_cast<std::uint32_t*>(image_.bits());
    surface.stride = static_cast<int>(image_.bytesPerLine() / 4);
    surface.width = image_.width();
    surface.height = image_.height();
    return surface;
}

const QImage& SurfaceWidget::Image() {
    EnsureImageSize();
    return image_;
}

void SurfaceWidget::paintEvent(QPaintEvent*) {
    EnsureImageSize();
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

}  // namespace platform
