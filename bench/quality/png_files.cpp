// png_files.cpp — see png_files.h.
#include "png_files.h"

#include <QImage>
#include <cmath>
#include <fstream>

namespace quality {
namespace {

// Turns pages and ink masks into PNG files through QImage, and writes text as raw bytes. Both
// image writers fill a QImage row by row, stamp the resolution on it and return what
// QImage::save() reports, so the caller decides what a failure means.
constexpr double kInchesPerMetre = 39.3700787;
constexpr int kPngQuality = 80;  // Qt's scale: light deflate, several times faster than its default

void setResolution(QImage& image, int dpi) {
    // Resolution 0 means unknown, so the image is left as it is.
    if (dpi <= 0)
        return;
    // PNG counts whole dots per metre: 300 dpi is 11811.02, stored as 11811.
    const int perMetre = static_cast<int>(std::lround(dpi * kInchesPerMetre));
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
}

}  // namespace

bool savePage(const Page& page, const std::string& path) {
    const int w = page.grey.width, h = page.grey.height;
    QImage image(w, h, page.isColour() ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* out = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!page.isColour()) {
                out[x] = page.grey.at(x, y);
                continue;
            }
            const Rgb8 c = page.colour.at(x, y);
            out[3 * x] = c.r;
            out[3 * x + 1] = c.g;
            out[3 * x + 2] = c.b;
        }
    }
    setResolution(image, page.dpi);
    return image.save(QString::fromStdString(path), "PNG", kPngQuality);
}

bool saveMask(const Mask& mask, int dpi, const std::string& path) {
    QImage image(mask.width, mask.height, QImage::Format_Mono);
    // Index 0 is paper and 1 is ink, so a set bit prints black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < mask.height; ++y) {
        uchar* out = image.scanLine(y);
        // A new QImage is uninitialised, and the loop below only sets bits.
        std::fill(out, out + image.bytesPerLine(), 0);
        for (int x = 0; x < mask.width; ++x)
            if (mask.at(x, y))
                out[x >> 3] |= 0x80 >> (x & 7);
    }
    setResolution(image, dpi);
    return image.save(QString::fromStdString(path), "PNG", kPngQuality);
}

bool saveText(const std::string& text, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace quality
