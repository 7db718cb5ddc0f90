// icon_art.cpp — the application icon's picture.
#include "res/icon_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Draws the icon as vector shapes, so that each size is painted afresh and not scaled from a
// bitmap. PaintTamblinIcon() does the drawing on a fixed grid, and TamblinIcon() collects its
// pictures for the window sizes listed here.
constexpr QRgb kBeforeColour = qRgb(255, 192, 192);
constexpr QRgb kAfterColour = qRgb(64, 255, 64);
constexpr QRgb kFrameColour = qRgb(40, 40, 40);
constexpr int kTextLines = 5;
constexpr int kWindowIconSizes[] = {16, 32, 48, 64, 128};

}  // namespace

QImage PaintTamblinIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the area around the page is never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.25, so the page's 44 units cover 11 pixels.
    painter.scale(size / 64.0, size / 64.0);

    // A portrait page on a 64-unit grid, split down the middle.
    const QRectF page(10, 4, 44, 56);
    QPainterPath outline;
    outline.addRoundedRect(page, 4, 4);
    // Trims the square-cornered fills to the page's rounded corners.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(page.left(), page.top(), page.width() / 2, page.height()), QColor(kBeforeColour));
    painter.fillRect(QRectF(page.center().x(), page.top(), page.width() / 2, page.height()), QColor(kAfterColour));
    for (int line = 0; line < kTextLines; ++line) {
        const qreal y = page.top() + 10 + line * 9;
        // Even lines end at 48 and odd ones at 42, giving a ragged right edge.
        const qreal right = page.right() - (line % 2 ? 12 : 6);
        painter.fillRect(QRectF(page.left() + 5, y, page.center().x() - page.left() - 5, 4), QColor(150, 120, 120));
        painter.fillRect(QRectF(page.center().x(), y, right - page.center().x(), 4), Qt::black);
    }
    // The pen is centred on the outline, so the clip would cut off the frame's outer half.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(kFrameColour), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.drawLine(QPointF(page.center().x(), page.top()), QPointF(page.center().x(), page.bottom()));
    return image;
}

// Needs a running QGuiApplication, as QPixmap does.
QIcon TamblinIcon() {
    QIcon icon;
    for (int size : kWindowIconSizes)
        icon.addPixmap(QPixmap::fromImage(PaintTamblinIcon(size)));
    return icon;
}
