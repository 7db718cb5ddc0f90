// synthetic_pages.cpp — drawing the generated test pages.
#include "synthetic_pages.h"

#include <BitMatrix.h>
#include <MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace quillon::testing {

namespace {

// Draws 8-bit grey test pages in memory and converts them. textPage, patchSheet and decoyPage
// start from white paper, paint ink through Canvas in pixel units with y growing downwards, and
// finish with noise; the first two can turn the page in between. One generator seeded by the
// caller runs through each page, so an added, dropped or moved random draw changes what is drawn
// after it. onBackground and toDepth work on a finished grey page, and levelAt reads single
// samples back.
Page blankGrey(double widthInches, double heightInches, int dpi) {
    Page page = makePage(static_cast<int>(std::lround(widthInches * dpi)), static_cast<int>(std::lround(heightInches * dpi)),
                         8, dpi, dpi);
    std::memset(page.pixels.get(), 255, page.bytes());
    return page;
}

// Holds a reference to an 8-bit page, which must outlive the canvas. Later shapes overwrite
// earlier ones.
class Canvas {
public:
    explicit Canvas(Page& page) : page_(page) {}

    // Walks the shape's bounding box and sets each pixel whose centre passes `inside`, so edges
    // are hard, with no grey steps.
    template <typename Inside>
    void paint(double x0, double y0, double x1, double y1, int level, Inside inside) {
        // Clipping to the page lets callers draw partly or wholly outside it; a box beyond an edge
        // leaves an empty loop or pixels that fail the test.
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
        const int ix1 = std::min(page_.width - 1, static_cast<int>(std::ceil(x1)));
        const int iy1 = std::min(page_.height - 1, static_cast<int>(std::ceil(y1)));
        for (int y = iy0; y <= iy1; ++y)
            for (int x = ix0; x <= ix1; ++x)
                if (inside(x + 0.5, y + 0.5)) page_.row(y)[x] = static_cast<std::uint8_t>(level);
    }

    void rect(double x0, double y0, double x1, double y1, int level = 0) {
        // Half-open edges let touching rectangles share a border without gap or overlap. From 2.6
        // to 4.4 just the centre 3.5 lies inside, so one column is painted.
        paint(x0, y0, x1, y1, level, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
    }

    void ring(double cx, double cy, double rx, double ry, double thickness, int level = 0) {
        // The floor of 0.1 keeps the inner radii above zero for the divisions below when the
        // stroke is thicker than the bowl, which then fills almost solid.
        const double ix = std::max(0.1, rx - thickness), iy = std::max(0.1, ry - thickness);
        paint(cx - rx, cy - ry, cx + rx, cy + ry, level, [&](double x, double y) {
            const double ox = (x - cx) / rx, oy = (y - cy) / ry, jx = (x - cx) / ix, jy = (y - cy) / iy;
            return ox * ox + oy * oy <= 1 && jx * jx + jy * jy >= 1;
        });
    }

    void disc(double cx, double cy, double r, int level = 0) {
        paint(cx - r, cy - r, cx + r, cy + r, level,
              [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }

    void segment(double xa, double ya, double xb, double yb, double thickness, int level = 0) {
        const double h = thickness / 2;
        const double dx = xb - xa, dy = yb - ya, len2 = dx * dx + dy * dy;
        paint(std::min(xa, xb) - h, std::min(ya, yb) - h, std::max(xa, xb) + h, std::max(ya, yb) + h, level,
              [&](double x, double y) {
                  // Position of the nearest point along the line, held to its ends, which gives
                  // round caps. The two ends must differ, or len2 is zero. From (0,0) to (10,0),
                  // the point (12,1) gives 1.2, held to 1, and a squared distance of 5: outside a
                  // stroke 4 thick, whose limit is 4.
                  const double t = std::clamp(((x - xa) * dx + (y - ya) * dy) / len2, 0.0, 1.0);
                  const double ex = xa + t * dx - x, ey = ya + t * dy - y;
                  return ex * ex + ey * ey <= h * h;
              });
    }

    Page& page() { return page_; }

private:
    Page& page_;
};

struct Font {
    double em;       // pixels
    double stroke;   // share of the em
    double width;    // glyph width factor
};

// One glyph at `x` on baseline `yb`; returns its advance.
double glyph(Canvas& c, const Font& f, double x, double yb, int kind) {
    // A stroke is at least one pixel wide, because a thinner upright could fall between pixel
    // centres and vanish at small sizes.
    const double em = f.em, s = std::max(1.0, f.stroke * em), xh = 0.48 * em, asc = 0.72 * em, desc = 0.22 * em;
    const double w = (kind == 1 || kind == 5 ? 0.18 : 0.46) * em * f.width;
    const double cx = x + w / 2, cy = yb - xh / 2;
    switch (kind) {
    case 0: c.ring(cx, cy, w / 2, xh / 2, s); break;
    case 1: c.rect(cx - s / 2, yb - asc, cx + s / 2, yb); break;
    case 2:
        c.rect(x, yb - xh, x + s, yb);
        c.rect(x + w - s, yb - xh * 0.85, x + w, yb);
        c.rect(x, yb - xh, x + w - s * 0.5, yb - xh + s);
        break;
    case 3:
        // The one shape with a descender: its stem runs 0.22 em below the baseline.
        c.rect(x, yb - xh, x + s, yb + desc);
        c.ring(cx + s / 2, cy, w / 2 - s / 2, xh / 2, s);
        break;
    case 4:
        c.ring(cx, cy, w / 2, xh / 2, s);
        c.rect(x, cy - s / 2, x + w, cy + s / 2);
        break;
    case 5:
        c.rect(cx - s / 2, yb - xh, cx + s / 2, yb);
        c.disc(cx, yb - xh - 0.18 * em, s * 0.7);
        break;
    case 6:
        c.segment(x, yb - xh, x + w, yb, s);
        c.segment(x + w, yb - xh, x, yb, s);
        break;
    case 7:
        c.ring(cx - s / 2, cy, w / 2 - s / 2, xh / 2, s);
        c.rect(x + w - s, yb - asc, x + w, yb);
        break;
    case 8:
        c.ring(cx, cy + xh * 0.15, w / 2, xh * 0.35, s);
        c.rect(x + w - s, yb - xh, x + w, yb);
        break;
    case 9:
        c.rect(cx - s / 2, yb - 0.62 * em, cx + s / 2, yb);
        c.rect(x, yb - xh, x + w, yb - xh + s);
        break;
    case 10:
        c.segment(x, yb - xh, cx, yb, s);
        c.segment(x + w, yb - xh, cx, yb, s);
        break;
    default:
        c.rect(x, yb - asc, x + s, yb);
        c.rect(x + w - s, yb - asc, x + w, yb);
        c.rect(x, yb - asc / 2, x + w, yb - asc / 2 + s);
        break;
    }
    // The gap after a glyph follows the em alone, so narrow and wide fonts are spaced alike.
    return w + 0.09 * em;
}

// A line of words from `x0` to about `x1`; fills `fill` of the width.
void textLine(Canvas& c, const Font& f, double x0, double x1, double yb, double fill, std::mt19937& rng) {
    // Twelve kinds, 0 to 11; 11 takes the default branch of glyph.
    std::uniform_int_distribution<int> kinds(0, 11), letters(1, 9);
    const double end = x0 + (x1 - x0) * fill;
    double x = x0;
    // `end` decides whether another word may start, while x1 is the limit for the words
    // themselves, so a line can run somewhat past its fill.
    while (x < end) {
        const int n = letters(rng);
        double wordWidth = n * 0.5 * f.em * f.width;
        if (x + wordWidth > x1) break;
        // The width estimate allows 0.5 em a letter, but a wide glyph at width 1 advances 0.55 em,
        // so long words can outgrow it. Stopping one em before x1 keeps the last glyph inside the
        // column.
        for (int i = 0; i < n && x < x1 - f.em; ++i) x += glyph(c, f, x, yb, kinds(rng));
        x += 0.32 * f.em;
    }
}

void photoBlock(Page& page, double x0, double y0, double x1, double y1, std::mt19937& rng) {
    std::uniform_real_distribution<double> phase(0, 6.28), noise(-30, 30);
    const double a = phase(rng), b = phase(rng);
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(page.height, static_cast<int>(y1)); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(page.width, static_cast<int>(x1)); ++x) {
            const double v = 128 + 60 * std::sin(x * 0.013 + a) + 40 * std::cos(y * 0.021 + b) +
                             25 * std::sin((x + y) * 0.05) + noise(rng);
            // The sum can reach from -27 to 283. The clamp keeps it in byte range and away from
            // pure ink and pure paper.
            page.row(y)[x] = static_cast<std::uint8_t>(std::clamp(v, 15.0, 235.0));
        }
}

void addNoise(Page& page, int amplitude, std::mt19937& rng) {
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    for (int y = 0; y < page.height; ++y) {
        std::uint8_t* row = page.row(y);
        // Without the clamp white paper plus noise would wrap: 255 + 3 would be stored as 2, a
        // black dot.
        for (int x = 0; x < page.width; ++x) row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + noise(rng), 0, 255));
    }
}

void speckle(Page& page, int dpi, std::mt19937& rng) {
    std::uniform_real_distribution<double> ux(0, page.width), uy(0, page.height), ur(0.002 * dpi, 0.007 * dpi);
    Canvas c(page);
    // Twenty dots per square inch of each colour: 8.5 by 5.5 inches gives 935 black and 935 white.
    const int count = static_cast<int>(page.width / double(dpi) * page.height / double(dpi) * 20);
    for (int i = 0; i < count; ++i) c.disc(ux(rng), uy(rng), std::max(0.6, ur(rng)), 0);
    // White dots come second so that they pierce the ink, black specks included; on bare paper
    // they hardly show.
    for (int i = 0; i < count; ++i) c.disc(ux(rng), uy(rng), std::max(0.6, ur(rng)), 255);
}

// Bar widths from top to bottom, W wide and N narrow. The table holds all six orders of two wide
// and two narrow bars, so the fallback for an unknown type matches none of them.
const char* barsOf(const std::string& type) {
    static const struct {
        const char* type;
        const char* bars;
    } codes[] = {{"PATCH1", "WWNN"}, {"PATCH2", "WNNW"}, {"PATCH3", "WNWN"},
                 {"PATCH4", "NWWN"}, {"PATCH6", "NNWW"}, {"PATCHT", "NWNW"}};
    for (const auto& c : codes)
        if (type == c.type) return c.bars;
    return "NNNN";
}

void drawBarcode(Canvas& c, const std::string& text, double x, double y, double module, double height, bool sideways) {
    // Encoded without a margin, one row high and at its smallest width, so each column is one
    // module and `module` alone sets the printed size.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(0).encode(text, 0, 1);
    for (int i = 0; i < bits.width(); ++i) {
        if (!bits.get(i, 0)) continue;
        // Sideways, the modules step down the page and `height` becomes the length of the bars
        // along x.
        if (sideways) c.rect(x, y + i * module, x + height, y + (i + 1) * module);
        else c.rect(x + i * module, y, x + (i + 1) * module, y + height);
    }
}

}  // namespace

Page turnGrey(const Page& grey, double angle) {
    Page out = makePage(grey.width, grey.height, 8, grey.xDpi, grey.yDpi);
    const double a = angle * std::numbers::pi / 180, co = std::cos(a), si = std::sin(a);
    // The centre in pixel indices: a width of 5 turns about column 2, so an angle of zero maps
    // each pixel to itself.
    const double cx = (grey.width - 1) / 2.0, cy = (grey.height - 1) / 2.0;
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < out.width; ++x) {
            // Works backwards from each output pixel to its source point, which leaves no holes.
            // At 90 degrees the pixel right of the centre reads the one below it, so the page
            // turns counter-clockwise. The size stays the same, so corners that swing outside are
            // cut off.
            const double sx = cx + co * (x - cx) - si * (y - cy);
            const double sy = cy + si * (x - cx) + co * (y - cy);
            // floor, not a plain cast: -0.3 must give -1 with a fraction of 0.7, or the blend at
            // the left and top edges would use negative weights.
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            auto at = [&](int px, int py) -> double {
                return px < 0 || py < 0 || px >= grey.width || py >= grey.height ? 255.0 : grey.row(py)[px];
            };
            // The four weights add up to 1, so the result stays within 0 to 255 and fits the byte.
            const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                             fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
            dst[x] = static_cast<std::uint8_t>(std::lround(v));
        }
    }
    return out;
}

Page textPage(const TextPageOptions& options) {
    Page page = blankGrey(options.widthInches, options.heightInches, options.dpi);
    Canvas c(page);
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<double> stroke(0.07, 0.12), width(0.8, 1.2), lastFill(0.3, 0.9);
    std::uniform_int_distribution<int> paragraph(4, 10);
    // Points to pixels: 10 points at 150 dpi make an em of 20.8 pixels.
    const Font body{options.pointSize / 72.0 * options.dpi, stroke(rng), width(rng)};
    const Font heading{body.em * 1.7, body.stroke * 1.2, body.width};
    const double margin = std::min(0.8, options.widthInches * 0.1) * options.dpi;
    const double gutter = 0.35 * options.dpi;
    const int columns = options.layout == Layout::TwoColumns ? 2 : 1;
    // For two columns on a 900 pixel page at 150 dpi, the margin is 90 and the gutter 52.5, which
    // leaves 333.75 for each.
    const double columnWidth = (page.width - 2 * margin - (columns - 1) * gutter) / columns;
    const double photoTop = page.height * 0.3, photoBottom = page.height * 0.62;
    if (options.layout == Layout::Photo) photoBlock(page, margin, photoTop, page.width - margin, photoBottom, rng);
    for (int col = 0; col < columns; ++col) {
        const double x0 = margin + col * (columnWidth + gutter), x1 = x0 + columnWidth;
        double yb = margin + heading.em;
        if (col == 0) {
            textLine(c, heading, x0, x1, yb, 0.6, rng);
            yb += heading.em * 1.4;
        }
        int lines = 0, untilBreak = paragraph(rng);
        // The 0.3 em below the baseline leaves room for descenders above the bottom margin.
        while (yb + 0.3 * body.em < page.height - margin) {
            // Counts body lines alone; the heading comes on top of the three.
            if (options.layout == Layout::ThreeLines && lines == 3) break;
            // A line that would touch the photo band is stepped over without counting towards the
            // paragraph, which goes on below the photo.
            if (options.layout == Layout::Photo && yb + 0.3 * body.em > photoTop && yb - body.em < photoBottom) {
                yb += 1.25 * body.em;
                continue;
            }
            // A paragraph drawn as 4 has four lines, and the fourth is the short one, filled to
            // 0.3 to 0.9 of the column.
            const bool last = --untilBreak == 0;
            textLine(c, body, x0 + (untilBreak == paragraph.max() ? body.em : 0), x1, yb, last ? lastFill(rng) : 1.0, rng);
            ++lines;
            yb += 1.25 * body.em;
            if (last) {
                yb += 0.6 * body.em;
                untilBreak = paragraph(rng);
            }
        }
    }
    // Moving the page out ends the use of the canvas, which still refers to it. An unturned page
    // skips the blending and keeps hard edges.
    Page out = options.angle == 0 ? std::move(page) : turnGrey(page, options.angle);
    // Added after turning, since the blending would smooth the noise and leave the white corners
    // without it.
    addNoise(out, 4, rng);
    return out;
}

Page patchSheet(const PatchSheetOptions& options) {
    Page page = blankGrey(options.widthInches, options.heightInches, options.dpi);
    Canvas c(page);
    std::mt19937 rng(options.seed);
    const double dpi = options.dpi;
    const double left = 3.0 * dpi, right = 5.0 * dpi;
    double y = 1.0 * dpi;
    for (const char* b = barsOf(options.type); *b; ++b) {
        const double thickness = (*b == 'W' ? 0.20 : 0.08) * dpi;
        // Half the error goes to each side, so bar centres stay put and the gaps take up the
        // change: an error of 0.02 inches makes a narrow bar 0.10 and the gap between bars 0.06.
        const double grow = options.barError * dpi / 2;
        c.rect(left, y - grow, right, y + thickness + grow);
        y += thickness + 0.08 * dpi;
    }
    const Font label{14 / 72.0 * dpi, 0.1, 1.0};
    for (int i = 0; i < 3; ++i) textLine(c, label, 1.0 * dpi, page.width - 1.0 * dpi, y + (0.5 + 0.3 * i) * dpi, 0.7, rng);
    Page out = options.angle == 0 ? std::move(page) : turnGrey(page, options.angle);
    // After the turn, so the specks keep hard edges.
    if (options.speckle) speckle(out, options.dpi, rng);
    addNoise(out, 4, rng);
    return out;
}

Page decoyPage(Decoy kind, int dpi, std::uint32_t seed) {
    Page page = blankGrey(8.5, 5.5, dpi);
    Canvas c(page);
    std::mt19937 rng(seed);
    const Font body{11 / 72.0 * dpi, 0.09, 1.0};
    switch (kind) {
    case Decoy::Table:
        // Thirteen rules 0.3 inches apart end at 4.1 inches, where the uprights drawn next also
        // stop.
        for (int r = 0; r <= 12; ++r) c.rect(0.5 * dpi, (0.5 + 0.3 * r) * dpi, 8.0 * dpi, (0.5 + 0.3 * r) * dpi + 0.012 * dpi);
        for (int k = 0; k <= 5; ++k) c.rect((0.5 + 1.5 * k) * dpi, 0.5 * dpi, (0.5 + 1.5 * k) * dpi + 0.012 * dpi, 4.1 * dpi);
        // Fills the top row solid, which is why the cell text starts at row 1.
        c.rect(0.5 * dpi, 0.5 * dpi, 8.0 * dpi, 0.8 * dpi, 0);
        for (int r = 1; r < 12; ++r)
            for (int k = 0; k < 5; ++k)
                textLine(c, body, (0.6 + 1.5 * k) * dpi, (1.9 + 1.5 * k) * dpi, (0.5 + 0.3 * r + 0.22) * dpi, 0.8, rng);
        break;
    case Decoy::RuledLines:
        // Levels 90 and 120 are grey but stay below the 128 threshold of toDepth even with the
        // noise, so the rules survive as ink on 1-bit pages.
        for (int r = 0; r < 16; ++r) c.rect(0, (0.4 + 0.28 * r) * dpi, page.width, (0.4 + 0.28 * r) * dpi + 0.01 * dpi, 90);
        c.rect(1.2 * dpi, 0, 1.2 * dpi + 0.015 * dpi, page.height, 120);
        for (int r = 1; r < 6; ++r) textLine(c, body, 1.3 * dpi, 7.5 * dpi, (0.4 + 0.28 * r - 0.04) * dpi, 0.9, rng);
        break;
    case Decoy::Barcode:
        drawBarcode(c, "TAMBLIN-0042", 1.0 * dpi, 0.8 * dpi, 0.02 * dpi, 1.0 * dpi, false);
        textLine(c, body, 1.0 * dpi, 7.5 * dpi, 2.3 * dpi, 0.8, rng);
        break;
    case Decoy::SidewaysBarcode:
        // Turned sideways, the bars lie flat and are 2 inches long, as on a patch sheet.
        drawBarcode(c, "SEP-7", 2.0 * dpi, 0.6 * dpi, 0.025 * dpi, 2.0 * dpi, true);
        break;
    case Decoy::Text:
        for (int r = 0; r < 14; ++r) textLine(c, r % 5 ? body : Font{body.em * 2, 0.12, 1.0}, 0.6 * dpi, 7.9 * dpi,
                                             (0.6 + 0.32 * r) * dpi, 1.0, rng);
        break;
    case Decoy::ThickRules:
        // Five flat bars grow from 0.06 to 0.22 inches thick, with gaps of 0.39 down to 0.27
        // inches, far wider than the 0.08 of a patch sheet.
        for (int r = 0; r < 5; ++r) c.rect(1.0 * dpi, (0.6 + 0.45 * r) * dpi, 7.0 * dpi, (0.6 + 0.45 * r + 0.06 + 0.04 * r) * dpi);
        break;
    }
    addNoise(page, 4, rng);
    return page;
}

Page onBackground(const Page& grey, const PaperBox& box, int darkLevel, std::uint32_t seed) {
    // The right border is half the left one but at least 10 pixels: 100 gives 50, and 0 gives 10.
    // The size comes from the page itself, not from box.width.
    const int width = box.left + grey.width + std::max(box.left / 2, 10);
    const int height = box.top + grey.height + std::max(box.top / 2, 10);
    Page out = makePage(width, height, 8, grey.xDpi, grey.yDpi);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(std::clamp(darkLevel + noise(rng), 0, 255));
    }
    // Row by row, because the two pages differ in width; the copy covers the background noise
    // under the paper.
    for (int y = 0; y < grey.height; ++y) std::memcpy(out.row(box.top + y) + box.left, grey.row(y), grey.width);
    return out;
}

int levelAt(const Page& page, int x, int y, int c) {
    const std::uint8_t* row = page.row(y);
    switch (page.bpp) {
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    case 8: return row[x];
    default: return row[3 * x + c];
    }
}

Page toDepth(const Page& grey, int bpp) {
    Page out = makePage(grey.width, grey.height, bpp, grey.xDpi, grey.yDpi);
    // The 1-bit branch just sets bits for light pixels, so dark ones rely on this clearing.
    std::memset(out.pixels.get(), 0, out.bytes());
    for (int y = 0; y < grey.height; ++y) {
        const std::uint8_t* src = grey.row(y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < grey.width; ++x) {
            const int g = src[x];
            if (bpp == 8) dst[x] = static_cast<std::uint8_t>(g);
            else if (bpp == 1) {
                if (g >= 128) dst[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            } else {
                // Unequal scales tint the page, so the channels differ: white becomes 234, 248,
                // 255 and black 10, 6, 0, in blue, green, red order. None of the sums can pass
                // 255.
                dst[3 * x] = static_cast<std::uint8_t>(g * 0.88 + 10);
                dst[3 * x + 1] = static_cast<std::uint8_t>(g * 0.95 + 6);
                dst[3 * x + 2] = static_cast<std::uint8_t>(g);
            }
        }
    }
    return out;
}

}  // namespace quillon::testing
