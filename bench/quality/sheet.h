// sheet.h — drawing what is printed on a generated page, with real fonts, and keeping the
// words in reading order.
//
//   Sheet(dpi, width, height)                    a blank sheet, sizes in pixels
//   pixelScale()                                 this sheet's pixels per pixel at kReferenceDpi
//   paragraph(face, text, left, right, top)      flowing text; returns the top of what follows
//   line(face, text, left, top)                  one line as it stands
//   handwriting(face, text, left, right, top, seed)   flowing text, each word a little off
//   dotMatrix(face, text, left, right, top, seed)     flowing text as a 9-pin printer's dots
//   fax(face, text, left, right, top)            flowing text on a fax's 200 x 100 dpi raster
//   reversed(face, text, left, right, top, margin)   one line cut out of a bar of ink,
//                                                `margin` round the text: white lettering
//   fill(path)                                   a solid shape (bars, blocks, logos)
//   coverage()                                   0..1 per pixel: how much of it is inked
//   text()                                       every line drawn, one per line
//
// Glyph outlines come straight from the font files (QRawFont), so a page is drawn with the
// font it names and fails loudly when the font is missing, instead of drawing with a
// stand-in and giving other numbers. Sizes are points at the sheet's resolution. A line
// that would pass the bottom edge is neither drawn nor kept, so the text is what is printed.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <cstdint>
#include <string>

#include "planes.h"

namespace quality {

// Sizes the page kinds give in pixels are pixels at this resolution.
constexpr int kReferenceDpi = 300;

struct Face {
    const char* file;  // a font file from a Debian font package
    double points;
    double leading = 1.25;  // line pitch as a share of the size
};

class Sheet {
public:
    Sheet(int dpi, int width, int height);

    int dpi() const { return dpi_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    int px(double inches) const;
    double pixelScale() const { return dpi_ / static_cast<double>(kReferenceDpi); }

    int paragraph(const Face& face, const std::string& text, int left, int right, int top);
    int line(const Face& face, const std::string& text, int left, int top);
    int handwriting(const Face& face, const std::string& text, int left, int right, int top, std::uint32_t seed);
    int dotMatrix(const Face& face, const std::string& text, int left, int right, int top, std::uint32_t seed);
    int fax(const Face& face, const std::string& text, int left, int right, int top);
    int reversed(const Face& face, const std::string& text, int left, int right, int top, int margin);
    void fill(const QPainterPath& path);

    Layer coverage() const;
    const std::string& text() const { return text_; }

private:
    int dpi_;
    QImage image_;  // 8-bit, 255 where inked
    std::string text_;

    int pitch(const Face& face, int dpi) const;
    bool fits(int top, const Face& face) const;
    void keep(const QString& line);
};

}  // namespace quality
