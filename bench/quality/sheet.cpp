// sheet.cpp — see sheet.h.
#include "sheet.h"

#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <QStringList>
#include <cmath>
#include <map>
#include <stdexcept>

#include "random.h"

namespace quality {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr int kFaxRowsPerInch = 100;     // fax standard resolution, across the lines
constexpr int kDotRowsPerInch = 72;      // a 9-pin head's pins, down the page
constexpr int kDotColumnsPerInch = 120;  // its firing steps along a line, in draft mode
constexpr int kDotFiresAt = 100;         // coverage (of 255) of a grid cell that fires a dot
constexpr double kDotDiameterInches = 0.0125;
constexpr double kDotJitter = 0.3;    // pixels at kReferenceDpi: the head's wobble
constexpr double kWordJitter = 0.06;  // a handwritten word's wander, as a share of the size
constexpr double kWordTilt = 2.0;     // degrees

// A font file at one pixel size. Glyphs are taken from the file itself as outlines, so the
// page is drawn with exactly that file (no font matching, no stand-in) and its coverage is
// the outline's, smoothed or not as the caller fills it.
class Typeface {
public:
    Typeface(const char* file, double pixels) : raw_(QString::fromUtf8(file), pixels, QFont::PreferNoHinting) {
        if (!raw_.isValid())
            throw std::runtime_error(std::string("cannot load the font file ") + file +
                                     " (scripts/install-deps --bench installs the font packages)");
    }

    double ascent() const { return raw_.ascent(); }
    double height() const { return raw_.ascent() + raw_.descent(); }

    double advance(const QString& text) const {
        double x = 0;
        for (const QPointF& a : advances(raw_.glyphIndexesForString(text)))
            x += a.x();
        return x;
    }

    // The outline of `text` with its baseline starting at `origin`.
    QPainterPath path(const QString& text, QPointF origin) const {
        const QList<quint32> glyphs = raw_.glyphIndexesForString(text);
        const QList<QPointF> steps = advances(glyphs);
        QPainterPath out;
        out.setFillRule(Qt::WindingFill);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            out.addPath(raw_.pathForGlyph(glyphs[i]).translated(origin));
            origin += steps[i];
        }
        return out;
    }

private:
    QRawFont raw_;

    QList<QPointF> advances(const QList<quint32>& glyphs) const {
        return raw_.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
    }
};

Typeface typefaceOf(const Face& face, double dotsPerInch) {
    return Typeface(face.file, face.points * dotsPerInch / kPointsPerInch);
}

// Greedy word wrap at the font's own advances.
QStringList wrap(const Typeface& type, const std::string& text, double width) {
    QStringList lines;
    QString current;
    for (const QString& word : QString::fromUtf8(text).split(' ', Qt::SkipEmptyParts)) {
        const QString tried = current.isEmpty() ? word : current + ' ' + word;
        if (!current.isEmpty() && type.advance(tried) > width) {
            lines << current;
            current = word;
        } else {
            current = tried;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

void paintPath(QImage& image, const QPainterPath& path, bool smooth, Qt::GlobalColor coverage) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.fillPath(path, coverage);
}

void fillPath(QImage& image, const QPainterPath& path, bool smooth) { paintPath(image, path, smooth, Qt::white); }

QImage blankRaster(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    return image;
}

}  // namespace

Sheet::Sheet(int dpi, int width, int height) : dpi_(dpi), image_(blankRaster(width, height)) {}

int Sheet::px(double inches) const { return static_cast<int>(std::lround(inches * dpi_)); }

int Sheet::pitch(const Face& face, int dpi) const {
    return static_cast<int>(std::lround(face.points * face.leading * dpi / kPointsPerInch));
}

bool Sheet::fits(int top, const Face& face) const { return top + pitch(face, dpi_) <= image_.height(); }

void Sheet::keep(const QString& line) {
    text_ += line.toStdString();
    text_ += '\n';
}

int Sheet::paragraph(const Face& face, const std::string& text, int left, int right, int top) {
    const Typeface type = typefaceOf(face, dpi_);
    int y = top;
    for (const QString& l : wrap(type, text, right - left)) {
        if (!fits(y, face))
            break;
        fillPath(image_, type.path(l, QPointF(left, y + type.ascent())), true);
        keep(l);
        y += pitch(face, dpi_);
    }
    return y;
}

int Sheet::line(const Face& face, const std::string& text, int left, int top) {
    return paragraph(face, text, left, image_.width(), top);
}

int Sheet::reversed(const Face& face, const std::string& text, int left, int right, int top, int margin) {
    const Typeface type = typefaceOf(face, dpi_);
    const int bottom = top + pitch(face, dpi_) + 2 * margin;
    if (bottom > image_.height())
        return top;
    QPainterPath bar;
    bar.addRect(left, top, right - left, bottom - top);
    fillPath(image_, bar, false);
    const QString line = QString::fromStdString(text);
    paintPath(image_, type.path(line, QPointF(left + margin, top + margin + type.ascent())), true, Qt::black);
    keep(line);
    return bottom;
}

int Sheet::handwriting(const Face& face, const std::string& text, int left, int right, int top, std::uint32_t seed) {
    Random random(seed);
    const Typeface type = typefaceOf(face, dpi_);
    const double size = face.points * dpi_ / kPointsPerInch;
    int y = top;
    for (const QString& l : wrap(type, text, right - left)) {
        if (!fits(y, face))
            break;
        double x = left + random.uniform(0, 0.3) * size;
        for (const QString& word : l.split(' ')) {
            const double rise = kWordJitter * size * random.normal();
            const double tilt = kWordTilt * random.normal();
            const double spacing = random.uniform(0.95, 1.1);
            QTransform place;
            place.translate(x, y + type.ascent() + rise);
            place.rotate(tilt);
            fillPath(image_, place.map(type.path(word, QPointF(0, 0))), true);
            x += type.advance(word + ' ') * spacing;
        }
        keep(l);
        y += pitch(face, dpi_);
    }
    return y;
}

// A draft-mode 9-pin printer: the head fires 72 times an inch down the page and 120 times
// an inch along the line, so dots overlap along a stroke and stand apart across it. The
// line is set smoothed on that grid and a dot fired wherever the outline covers a good share
// of the cell; each dot lands a little off where the head wobbles.
int Sheet::dotMatrix(const Face& face, const std::string& text, int left, int right, int top, std::uint32_t seed) {
    Random random(seed);
    const Typeface type = typefaceOf(face, kDotRowsPerInch);
    const double squeeze = static_cast<double>(kDotColumnsPerInch) / kDotRowsPerInch;
    const double across = static_cast<double>(dpi_) / kDotColumnsPerInch,
                 down = static_cast<double>(dpi_) / kDotRowsPerInch;
    const double dot = kDotDiameterInches * dpi_, jitter = kDotJitter * pixelScale();
    int y = top;
    for (const QString& l : wrap(type, text, (right - left) / down)) {
        if (!fits(y, face))
            break;
        QImage raster =
            blankRaster(static_cast<int>(type.advance(l) * squeeze) + 2, static_cast<int>(type.height()) + 2);
        fillPath(raster, QTransform::fromScale(squeeze, 1).map(type.path(l, QPointF(1, 1 + type.ascent()))), true);
        QPainterPath dots;
        dots.setFillRule(Qt::WindingFill);
        for (int j = 0; j < raster.height(); ++j)
            for (int i = 0; i < raster.width(); ++i)
                if (raster.constScanLine(j)[i] >= kDotFiresAt) {
                    const double dx = jitter * random.normal();
                    const double dy = jitter * random.normal();
                    dots.addEllipse(QPointF(left + (i + 0.5) * across + dx, y + (j + 0.5) * down + dy), dot / 2,
                                    dot / 2);
                }
        fillPath(image_, dots, true);
        keep(l);
        y += pitch(face, dpi_);
    }
    return y;
}

// A fax prints 200 dots an inch along a line but only 100 lines an inch: the text is set
// unsmoothed at that raster and every raster row printed twice.
int Sheet::fax(const Face& face, const std::string& text, int left, int right, int top) {
    const Typeface type = typefaceOf(face, kFaxRowsPerInch);
    const double stretch = static_cast<double>(dpi_) / kFaxRowsPerInch;
    const int rowRepeat = dpi_ / kFaxRowsPerInch;
    int y = top;
    for (const QString& l : wrap(type, text, (right - left) / stretch)) {
        if (!fits(y, face))
            break;
        QImage raster = blankRaster(right - left, static_cast<int>(type.height()) + 2);
        fillPath(raster, QTransform::fromScale(stretch, 1).map(type.path(l, QPointF(0, 1 + type.ascent()))), false);
        for (int j = 0; j < raster.height(); ++j)
            for (int r = 0; r < rowRepeat; ++r) {
                const int sy = y + j * rowRepeat + r;
                if (sy < 0 || sy >= image_.height())
                    continue;
                uchar* out = image_.scanLine(sy);
                for (int i = 0; i < raster.width() && left + i < image_.width(); ++i)
                    if (raster.constScanLine(j)[i] >= 128)
                        out[left + i] = 255;
            }
        keep(l);
        y += pitch(face, dpi_);
    }
    return y;
}

void Sheet::fill(const QPainterPath& path) { fillPath(image_, path, true); }

Layer Sheet::coverage() const {
    Layer out(image_.width(), image_.height());
    for (int y = 0; y < image_.height(); ++y) {
        const uchar* in = image_.constScanLine(y);
        for (int x = 0; x < image_.width(); ++x)
            out.at(x, y) = in[x] / 255.0f;
    }
    return out;
}

}  // namespace quality
