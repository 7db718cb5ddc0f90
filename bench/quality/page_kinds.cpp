// page_kinds.cpp — see page_kinds.h.
//
// Levels quoted below are for paper at full light: 0.90 reflectance is level 230.
#include "page_kinds.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>
#include <initializer_list>

#include "fields.h"
#include "page_texts.h"
#include "random.h"
#include "scan.h"
#include "sheet.h"

namespace quality {
namespace {

constexpr int kDpi = kKindsDpi;
constexpr int kFaxDpi = 200;
constexpr double kWidthInches = 8.27;   // A4's width
constexpr double kHeightInches = 4.13;  // a little over a third of A4's height
constexpr double kMargin = 0.9;         // inches

namespace font {
// The paths are absolute, so the pages depend on these very files; a font with other outlines or
// widths would move the print, and the truth with it.
constexpr const char* kLiberationSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
constexpr const char* kLiberationSerifBold = "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf";
constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kLiberationSansBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
constexpr const char* kLiberationMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDejaVuSansCondensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kFreeSerif = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
constexpr const char* kFreeSerifBold = "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf";
constexpr const char* kFreeSansBold = "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf";
constexpr const char* kCentury = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
constexpr const char* kCenturyBold = "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf";
constexpr const char* kPalatino = "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf";
constexpr const char* kCourier = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf";
constexpr const char* kHelvetica = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr const char* kHandwriting = "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf";
}  // namespace font

Rgb grey(float v) { return {v, v, v}; }

// Reflectance 0.07 is about level 18 at full light (0.07 x 255 = 17.85).
const Rgb kBlackInk = grey(0.07f);

// Gives 2481 x 1239 pixels at 300 dpi and 1654 x 826 at 200. Two sheets made at the same dpi match
// pixel for pixel, which the makers with a second sheet rely on.
Sheet sheetAt(int dpi) {
    return Sheet(dpi, static_cast<int>(std::lround(kWidthInches * dpi)),
                 static_cast<int>(std::lround(kHeightInches * dpi)));
}

// Sizes below that are given in pixels are pixels at kReferenceDpi; on a sheet at another
// resolution they keep their size on paper.
double scaled(const Sheet& s, double referencePixels) { return referencePixels * s.pixelScale(); }

// The optics' blur, a Gaussian sigma given in pixels at kReferenceDpi: the same lens at any
// resolution.
float optics(const Sheet& s, float referenceSigma) { return static_cast<float>(scaled(s, referenceSigma)); }

// A stain on the sheet: its soft edge and its fibres keep their size on paper.
void addStainOn(const Sheet& s, Layer& density, Stain stain) {
    stain.pixelScale = s.pixelScale();
    addStain(density, stain);
}

// Stains on the sheet, one after another.
void addStainsOn(const Sheet& s, Layer& density, std::initializer_list<Stain> stains) {
    for (const Stain& stain : stains)
        addStainOn(s, density, stain);
}

int left(const Sheet& s) { return s.px(kMargin); }
int right(const Sheet& s) { return s.width() - s.px(kMargin); }

// Paragraphs one after another with a small gap; returns the top of what follows.
int body(Sheet& s, const Face& face, const std::vector<std::string>& paragraphs, int from, int to, int top) {
    // The gap is added after the last paragraph too, so the returned top already stands 0.06 inch
    // (18 pixels at 300 dpi) below the text. With no paragraphs, top comes back unchanged.
    for (const std::string& p : paragraphs)
        top = s.paragraph(face, p, from, to, top) + s.px(0.06);
    return top;
}

// Maps 0 to low and 1 to high in a straight line, on a copy: 0.5 between 0.95 and 1.05 becomes
// 1.0. Nothing is clamped, so the result keeps to the range only if the field runs from 0 to 1.
Layer between(const Layer& field, float low, float high) {
    Layer out = field;
    for (float& v : out.data)
        v = low + (high - low) * v;
    return out;
}

Layer varying(const Sheet& s, double cell, float low, float high, std::uint32_t seed) {
    return between(fractalNoise(s.width(), s.height(), scaled(s, cell), 3, seed), low, high);
}

// Call this once the sheet is fully drawn, because it takes the coverage as it stands. Leaving out
// strength passes an empty layer, for ink that does not vary over the page.
Ink inkOf(const Sheet& s, Rgb colour, Layer strength = {}) { return Ink{s.coverage(), colour, std::move(strength)}; }

// The first sheet's dpi is used for the whole scan, so the list must not be empty and its sheets
// must share one resolution. Their texts are joined in list order, so list the sheets in reading
// order.
GeneratedPage finish(const std::vector<const Sheet*>& sheets, const std::vector<Ink>& inks, const Look& look) {
    GeneratedPage out;
    out.page = scan(inks, look, sheets.front()->dpi());
    out.truth = truthOf(inks);
    for (const Sheet* s : sheets)
        out.text += s->text();
    return out;
}

// Unrounded, for the centres and radii of stains and for curves; px gives whole pixels.
double at(const Sheet& s, double inches) { return inches * s.dpi(); }

// A run of spilt coffee along a path: a band of stain with the fibres' grain in it.
void addTrail(Layer& stain, const Sheet& s, const QPainterPath& path, double width, float density, std::uint32_t seed) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    Sheet band(s.dpi(), s.width(), s.height());
    band.fill(stroker.createStroke(path));
    const Layer cover = blur(band.coverage(), scaled(s, 1.0));
    const Layer grain = fractalNoise(s.width(), s.height(), scaled(s, 24), 4, seed);
    for (std::size_t i = 0; i < stain.data.size(); ++i)
        stain.data[i] = std::min(1.0f, stain.data[i] + cover.data[i] * density * (0.7f + 0.6f * grain.data[i]));
}

// Takes a corner and a size, not two corners, so callers pass differences such as right(s) -
// left(s).
QPainterPath box(double x, double y, double w, double h) {
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

GeneratedPage cleanPrint(int dpi) {
    Sheet s = sheetAt(dpi);
    int y =
        s.line({font::kLiberationSerifBold, 16}, "Notes from the parish committee", left(s), s.px(0.45)) + s.px(0.05);
    body(s, {font::kLiberationSerif, 11}, prose(0, 7), left(s), right(s), y);
    Look look;
    look.paper = grey(0.93f);
    look.blur = optics(s, 0.7f);
    look.noise = 1.5f;
    look.seed = 101;
    return finish({&s}, {inkOf(s, kBlackInk)}, look);
}

// A report's first page: a heavy heading, a rule 4 mm thick, a solid logo and subheadings.
GeneratedPage headingsAndBlocks(int dpi) {
    Sheet s = sheetAt(dpi);
    int y = s.line({font::kDejaVuSansBold, 28}, "Water Board Report", left(s), s.px(0.3));
    QPainterPath logo;
    logo.addEllipse(s.px(6.35), s.px(0.25), s.px(0.63), s.px(0.63));
    logo.addRoundedRect(s.px(6.75), s.px(0.45), s.px(0.62), s.px(0.62), s.px(0.08), s.px(0.08));
    s.fill(logo);
    y = std::max(y, s.px(1.12));
    s.fill(box(left(s), y, right(s) - left(s), s.px(0.157)));
    y += s.px(0.3);
    y = s.line({font::kFreeSansBold, 18}, "Supply and demand", left(s), y);
    y = body(s, {font::kDejaVuSerif, 10}, prose(6, 1), left(s), right(s), y) + s.px(0.04);
    y = s.line({font::kFreeSansBold, 18}, "Quality of the samples", left(s), y);
    body(s, {font::kDejaVuSerif, 10}, prose(12, 2), left(s), right(s), y);
    Look look;
    look.paper = grey(0.90f);
    look.light = slopedLight(s.width(), s.height(), 0, 1.0f, 0.85f);
    look.blur = optics(s, 0.8f);
    look.seed = 102;
    return finish({&s}, {inkOf(s, kBlackInk)}, look);
}

// Letters 2 cm tall, a bar 1 cm thick and a solid block, under light that falls to 40 %
// across the page: strokes far wider than any local window, on paper of every level.
GeneratedPage bigStrokesUnevenLight(int dpi) {
    Sheet s = sheetAt(dpi);
    s.line({font::kLiberationSansBold, 78}, "NOTICE", left(s), s.px(0.15));
    s.fill(box(s.px(6.0), s.px(0.35), s.px(1.18), s.px(0.79)));
    s.fill(box(left(s), s.px(1.45), s.px(5.0), s.px(0.39)));
    body(s, {font::kLiberationSans, 12}, prose(10, 2), left(s), right(s), s.px(2.05));
    Look look;
    look.paper = grey(0.92f);
    look.light = slopedLight(s.width(), s.height(), 35, 1.0f, 0.4f);
    vignette(look.light, 0.25f);
    look.blur = optics(s, 0.8f);
    look.seed = 103;
    return finish({&s}, {inkOf(s, grey(0.08f))}, look);
}

// A bound book on the glass: the page curls into the gutter and the light falls to a sixth,
// with the first words of every line in the shade.
GeneratedPage bindingShadowPage(int dpi) {
    Sheet s = sheetAt(dpi);
    int y = s.line({font::kFreeSerifBold, 13}, "CHAPTER IV. THE NEW BELL", s.px(0.25), s.px(0.35)) + s.px(0.05);
    body(s, {font::kFreeSerif, 11}, prose(8, 7), s.px(0.25), s.width() - s.px(0.7), y);
    Look look;
    look.paper = grey(0.88f);
    look.light = bindingShadow(s.width(), s.height(), 0.85f, s.px(0.9));
    look.blur = optics(s, 0.9f);
    look.noise = 2.5f;
    look.seed = 104;
    return finish({&s}, {inkOf(s, grey(0.1f))}, look);
}

// Two coffee rings over the text (pale inside, dark where the drop dried) and splashes.
GeneratedPage coffeeStains(int dpi) {
    Sheet s = sheetAt(dpi);
    int y = s.line({font::kCenturyBold, 14}, "Minutes of the meeting", left(s), s.px(0.4)) + s.px(0.05);
    body(s, {font::kCentury, 11}, prose(0, 7), left(s), right(s), y);
    Look look;
    look.colour = true;
    look.paper = {0.95f, 0.94f, 0.90f};
    look.stain = Layer(s.width(), s.height(), 0.0f);
    look.stainTint = {0.62f, 0.42f, 0.22f};
    addStainsOn(s, look.stain,
                {Stain{.x = at(s, 2.2),
                       .y = at(s, 2.0),
                       .radius = at(s, 1.0),
                       .density = 0.12f,
                       .rim = 0.55f,
                       .roughness = 0.08f,
                       .mottle = 0.3f,
                       .grain = 0.15f,
                       .patches = 0.3f,
                       .seed = 51},
                 Stain{.x = at(s, 6.3),
                       .y = at(s, 2.9),
                       .radius = at(s, 0.7),
                       .density = 0.18f,
                       .rim = 0.6f,
                       .roughness = 0.12f,
                       .mottle = 0.3f,
                       .grain = 0.15f,
                       .patches = 0.3f,
                       .seed = 52}});
    Random random(53);
    for (int i = 0; i < 7; ++i) {  // one draw per line: the order of arguments is not fixed
        const double x = s.px(4.2) + random.uniform(-1, 1) * s.px(0.6);
        const double top = s.px(1.1) + random.uniform(-1, 1) * s.px(0.4);
        const double radius = s.px(0.04) + random.uniform() * s.px(0.18);
        const float density = static_cast<float>(random.uniform(0.35, 0.6));
        addStainOn(s, look.stain,
                   {.x = x,
                    .y = top,
                    .radius = radius,
                    .density = density,
                    .rim = 0.25f,
                    .roughness = 0.2f,
                    .mottle = 0.2f,
                    .grain = 0.2f,
                    .patches = 0.3f,
                    .seed = 60u + i});
    }
    look.blur = optics(s, 0.8f);
    look.noise = 2.5f;
    look.seed = 105;
    return finish({&s}, {inkOf(s, {0.1f, 0.1f, 0.12f})}, look);
}

// Stains where there is no ink, 60 to 90 levels below the paper: a water stain with a tide
// line and dried patches, a coffee ring (a thick dark band round a paler middle) and a drip
// down the margin; and a drop dried almost black. All are grainy; a blot and a splash also
// lie over the text.
GeneratedPage darkStainNoInk(int dpi) {
    Sheet s = sheetAt(dpi);
    int y = s.line({font::kLiberationSansBold, 12}, "Site inspection, north tank", left(s), s.px(0.4)) + s.px(0.05);
    body(s, {font::kLiberationSans, 10}, prose(13, 3), left(s), s.px(4.4), y);
    Look look;
    look.paper = grey(0.86f);
    look.paperTone = between(fractalNoise(s.width(), s.height(), scaled(s, 4), 2, 61), 0.95f, 1.05f);
    look.stain = Layer(s.width(), s.height(), 0.0f);
    look.stainTint = grey(0.3f);
    addStainsOn(s, look.stain,
                {Stain{.x = at(s, 6.5),
                       .y = at(s, 1.6),
                       .radius = at(s, 1.0),
                       .density = 0.4f,
                       .rim = 0.25f,
                       .roughness = 0.18f,
                       .mottle = 0.15f,
                       .grain = 0.2f,
                       .patches = 0.3f,
                       .seed = 62},
                 Stain{.x = at(s, 5.3),
                       .y = at(s, 3.2),
                       .radius = at(s, 0.55),
                       .density = 0.16f,
                       .rim = 0.5f,
                       .rimWidth = at(s, 0.05),
                       .roughness = 0.1f,
                       .mottle = 0.2f,
                       .grain = 0.25f,
                       .patches = 0.3f,
                       .seed = 63},
                 Stain{.x = at(s, 7.4),
                       .y = at(s, 3.5),
                       .radius = at(s, 0.3),
                       .density = 0.95f,
                       .rim = 0.05f,
                       .roughness = 0.3f,
                       .mottle = 0.2f,
                       .grain = 0.25f,
                       .patches = 0.2f,
                       .seed = 64},
                 Stain{.x = at(s, 2.6),
                       .y = at(s, 2.9),
                       .radius = at(s, 0.5),
                       .density = 0.4f,
                       .rim = 0.2f,
                       .roughness = 0.15f,
                       .mottle = 0.2f,
                       .grain = 0.25f,
                       .patches = 0.3f,
                       .seed = 65}});
    QPainterPath drip(QPointF(at(s, 4.75), at(s, 0.1)));
    drip.cubicTo(at(s, 5.4), at(s, 1.0), at(s, 4.6), at(s, 2.2), at(s, 5.0), at(s, 4.1));
    addTrail(look.stain, s, drip, at(s, 0.1), 0.4f, 66);
    QPainterPath splash(QPointF(at(s, 1.2), at(s, 1.3)));
    splash.quadTo(at(s, 2.4), at(s, 1.9), at(s, 3.6), at(s, 1.2));
    addTrail(look.stain, s, splash, at(s, 0.07), 0.37f, 67);
    look.blur = optics(s, 0.8f);
    look.noise = 3.0f;
    look.seed = 106;
    return finish({&s}, {inkOf(s, kBlackInk)}, look);
}

// Blue paper, black print and a red heading.
GeneratedPage colouredPaper(int dpi) {
    Sheet heading = sheetAt(dpi), s = sheetAt(dpi);
    const int y = heading.line({font::kLiberationSansBold, 18}, "Library notice", left(s), s.px(0.4)) + s.px(0.05);
    body(s, {font::kLiberationSans, 11}, prose(10, 6), left(s), right(s), y);
    Look look;
    look.colour = true;
    look.paper = {0.70f, 0.83f, 0.95f};
    look.paperTone = varying(s, 200, 0.96f, 1.04f, 71);
    look.blur = optics(s, 0.8f);
    look.noise = 2.5f;
    look.seed = 107;
    return finish({&heading, &s}, {inkOf(heading, {0.80f, 0.18f, 0.16f}), inkOf(s, kBlackInk)}, look);
}

// Old paper: yellow-brown, browner towards the edges, with foxing spots, and ink gone brown.
GeneratedPage yellowedPaper(int dpi) {
    Sheet s = sheetAt(dpi);
    body(s, {font::kPalatino, 11}, prose(8, 7), left(s), right(s), s.px(0.4));
    Look look;
    look.colour = true;
    look.paper = {0.87f, 0.79f, 0.60f};
    look.stain = Layer(s.width(), s.height(), 0.0f);
    look.stainTint = {0.80f, 0.62f, 0.38f};
    const Layer ragged = fractalNoise(s.width(), s.height(), scaled(s, 160), 4, 81);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const double edge =
                std::min({x, y, s.width() - 1 - x, s.height() - 1 - y}) / static_cast<double>(s.px(0.5));
            look.stain.at(x, y) = static_cast<float>(0.55 * std::exp(-edge) * (0.6 + 0.8 * ragged.at(x, y)));
        }
    Random random(82);
    for (int i = 0; i < 45; ++i) {
        const double x = random.uniform(0, s.width()), y = random.uniform(0, s.height());
        const double radius = scaled(s, random.uniform(3, 18));
        const float density = static_cast<float>(random.uniform(0.3, 0.6));
        addStainOn(s, look.stain,
                   {.x = x,
                    .y = y,
                    .radius = radius,
                    .density = density,
                    .rim = 0.1f,
                    .roughness = 0.3f,
                    .mottle = 0.3f,
                    .grain = 0.2f,
                    .seed = 90u + i});
    }
    look.blur = optics(s, 0.8f);
    look.noise = 2.5f;
    look.seed = 108;
    return finish({&s}, {inkOf(s, {0.22f, 0.18f, 0.14f}, varying(s, 80, 0.75f, 1.0f, 83))}, look);
}

// A worn typewriter ribbon: thin strokes only 40 to 80 levels below the paper.
GeneratedPage faintInk(int dpi) {
    Sheet s = sheetAt(dpi);
    body(s, {font::kCourier, 11, 1.3}, prose(4, 6), left(s), right(s), s.px(0.4));
    Look look;
    look.paper = grey(0.90f);
    look.blur = optics(s, 0.8f);
    look.noise = 2.5f;
    look.seed = 109;
    const Layer strength = between(smoothNoise(s.width(), s.height(), scaled(s, 35), 91), 0.22f, 0.40f);
    return finish({&s}, {inkOf(s, grey(0.15f), strength)}, look);
}

// The other side's text shows through, mirrored and soft, between and across the lines.
GeneratedPage bleedThrough(int dpi) {
    Sheet s = sheetAt(dpi), verso = sheetAt(dpi);
    body(s, {font::kFreeSerif, 12}, prose(8, 6), left(s), right(s), s.px(0.4));
    body(verso, {font::kFreeSerif, 12}, prose(9, 6), left(s), right(s), s.px(0.5));
    Look look;
    look.paper = grey(0.84f);
    look.paperTone = varying(s, 120, 0.95f, 1.05f, 101);
    look.verso = blur(mirrored(verso.coverage()), scaled(s, 2.0));
    look.versoInk = grey(0.5f);
    look.blur = optics(s, 0.9f);
    look.noise = 2.5f;
    look.seed = 110;
    return finish({&s}, {inkOf(s, grey(0.18f), varying(s, 90, 0.6f, 1.0f, 102))}, look);
}

// Office paper crumpled and flattened again: folds throw light and shade across the text.
GeneratedPage crumpledPaper(int dpi) {
    Sheet s = sheetAt(dpi);
    int y = s.line({font::kLiberationSansBold, 13}, "Service instructions", left(s), s.px(0.4)) + s.px(0.05);
    body(s, {font::kLiberationSans, 11}, prose(4, 5), left(s), right(s), y);
    Look look;
    look.paper = grey(0.93f);
    look.light = creaseLight(s.width(), s.height(), 70, 111, s.pixelScale());
    look.blur = optics(s, 0.8f);
    look.seed = 111;
    return finish({&s}, {inkOf(s, grey(0.08f))}, look);
}

// A 9-pin printer's worn ribbon on continuous stationery with banded ruling.
GeneratedPage dotMatrix(int dpi) {
    Sheet s = sheetAt(dpi);
    int y = s.dotMatrix({font::kLiberationMono, 12, 1.45}, "INVOICE 20417 ACCOUNT 3381-07 PAGE 1", left(s), right(s),
                        s.px(0.4), 121);
    for (const std::string& p : prose(5, 5))
        y = s.dotMatrix({font::kLiberationMono, 12, 1.45}, p, left(s), right(s), y, 122);
    Look look;
    look.paper = grey(0.94f);
    look.paperTone = Layer(s.width(), s.height(), 1.0f);
    for (int row = 0; row < s.height(); ++row)
        if ((row / s.px(0.5)) % 2 == 1)
            std::fill(look.paperTone.row(row), look.paperTone.row(row) + s.width(), 0.9f);
    look.blur = optics(s, 0.8f);
    look.noise = 2.0f;
    look.seed = 112;
    return finish({&s}, {inkOf(s, grey(0.3f), varying(s, 150, 0.6f, 1.0f, 123))}, look);
}

// A note in blue ballpoint: thin strokes whose ink comes and goes with the pressure.
GeneratedPage ballpointHandwriting(int dpi) {
    Sheet s = sheetAt(dpi);
    const std::vector<std::string> note = {
        "Dear Anne, thank you for the photographs of the garden, which arrived on Friday. The roses "
        "look splendid and I am glad the new fence kept the deer out this year.",
        "We hope to visit you in June if the trains are running again by then. Tom sends his love "
        "and asks whether you still have the old map of the valley.",
        "The weather here has been cold and wet since Easter, but the apple trees are in flower at "
        "last. Write soon and tell us all your news. With love from us both, Margaret",
    };
    int y = s.px(0.35);
    for (std::size_t i = 0; i < note.size(); ++i)
        y = s.handwriting({font::kHandwriting, 17, 1.55}, note[i], left(s), right(s), y,
                          131 + static_cast<std::uint32_t>(i));
    Look look;
    look.colour = true;
    look.paper = {0.96f, 0.96f, 0.93f};
    look.blur = optics(s, 0.7f);
    look.noise = 2.0f;
    look.seed = 113;
    return finish({&s}, {inkOf(s, {0.25f, 0.30f, 0.70f}, varying(s, 25, 0.55f, 1.0f, 132))}, look);
}

// A fax printout scanned in grey at 200 dpi: jagged 200 x 100 dpi text, grey thermal print,
// three dead print-head elements (white lines through the text) and banding from the scanner.
GeneratedPage faxPage(int) {
    Sheet s = sheetAt(kFaxDpi);
    int y = s.fax({font::kLiberationSansBold, 10}, "FROM: COUNTY SURVEY OFFICE TO: WALKER AND SONS PAGE 1 OF 2",
                  left(s), right(s), s.px(0.3));
    for (const std::string& p : prose(2, 5))
        y = s.fax({font::kLiberationSans, 10, 1.35}, p, left(s), right(s), y + s.px(0.04));
    std::vector<Ink> inks = {inkOf(s, grey(0.28f))};
    for (int dead : {s.px(2.31), s.px(4.77), s.px(6.02)})
        for (int row = 0; row < s.height(); ++row)
            inks[0].coverage.at(dead, row) = 0;
    Look look;
    look.paper = grey(0.84f);
    look.light = Layer(s.width(), s.height(), 1.0f);
    Random banding(141);
    for (int row = 0; row < s.height(); ++row) {
        const float v = 1.0f + 0.02f * static_cast<float>(banding.normal());
        std::fill(look.light.row(row), look.light.row(row) + s.width(), v);
    }
    look.blur = 0.9f;
    look.noise = 4.0f;
    look.seed = 114;
    return finish({&s}, inks, look);
}

// A page photographed under a lamp at one corner: light falls from full to about a third.
GeneratedPage unevenLight(int dpi) {
    Sheet s = sheetAt(dpi);
    body(s, {font::kLiberationSerif, 11}, prose(2, 7), left(s), right(s), s.px(0.4));
    Look look;
    look.paper = grey(0.90f);
    look.light = slopedLight(s.width(), s.height(), 60, 1.05f, 0.38f);
    vignette(look.light, 0.3f);
    look.blur = optics(s, 0.9f);
    look.noise = 3.0f;
    look.seed = 115;
    return finish({&s}, {inkOf(s, grey(0.08f))}, look);
}

// Rough grey paper with a coarse grain and a noisy sensor.
GeneratedPage grainAndNoise(int dpi) {
    Sheet s = sheetAt(dpi);
    body(s, {font::kDejaVuSans, 10}, prose(6, 7), left(s), right(s), s.px(0.4));
    Look look;
    look.paper = grey(0.80f);
    look.paperTone = between(fractalNoise(s.width(), s.height(), scaled(s, 3), 2, 151), 0.9f, 1.1f);
    look.blur = optics(s, 0.9f);
    look.noise = 14.0f;
    look.seed = 116;
    return finish({&s}, {inkOf(s, grey(0.25f))}, look);
}

// A copy of a copy: grey paper, grey toner, haze, a streak from the drum and the dark band
// of a book's edge along the top.
GeneratedPage lowContrastCopy(int dpi) {
    Sheet s = sheetAt(dpi);
    body(s, {font::kHelvetica, 10}, prose(11, 7), left(s), right(s), s.px(0.45));
    Look look;
    look.paper = grey(0.72f);
    look.stain = between(fractalNoise(s.width(), s.height(), scaled(s, 120), 4, 161), 0.0f, 0.3f);
    look.stainTint = grey(0.6f);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const double streak = 0.35 * std::exp(-std::pow((x - s.px(5.1)) / (0.5 * s.px(0.15)), 2));
            const double edge = 0.8 * std::exp(-y / static_cast<double>(s.px(0.12)));
            float& v = look.stain.at(x, y);
            v = static_cast<float>(std::min(1.0, v + streak + edge));
        }
    look.blur = optics(s, 1.1f);
    look.noise = 3.0f;
    look.seed = 117;
    return finish({&s}, {inkOf(s, grey(0.55f))}, look);
}

// Small print: 6.5 and 7 point text, as on forms and the backs of tickets.
GeneratedPage smallPrint(int dpi) {
    Sheet s = sheetAt(dpi);
    int y = body(s, {font::kDejaVuSansCondensed, 6.5}, prose(0, 5), left(s), right(s), s.px(0.4));
    body(s, {font::kLiberationSerif, 7}, prose(5, 4), left(s), right(s), y + s.px(0.05));
    Look look;
    look.paper = grey(0.92f);
    look.blur = optics(s, 0.9f);
    look.noise = 2.5f;
    look.seed = 118;
    return finish({&s}, {inkOf(s, grey(0.1f))}, look);
}

// A ruled table: hairline rules (half a point, two pixels) around every cell, a heavier
// rule under the header, slightly soft optics that leave the hairlines grey.
GeneratedPage tableRules(int dpi) {
    Sheet s = sheetAt(dpi);
    const std::vector<std::vector<std::string>> rows = {
        {"Item", "Quantity", "Unit price", "Total"}, {"Filter cartridge", "12", "4.50", "54.00"},
        {"Gasket, large", "30", "0.85", "25.50"},    {"Front plate bolts", "200", "0.12", "24.00"},
        {"Pressure gauge", "3", "18.20", "54.60"},   {"Hose clamp", "45", "0.60", "27.00"},
        {"Pump seal kit", "4", "32.75", "131.00"},   {"Delivery to site", "1", "40.00", "40.00"},
    };
    int y = s.line({font::kLiberationSansBold, 12}, "Order 5521: parts for the north tank", left(s), s.px(0.35)) +
            s.px(0.05);
    const int columns[] = {left(s), s.px(3.9), s.px(5.2), s.px(6.4), right(s)};
    const int rowHeight = s.px(0.33), hairline = std::max(1, s.px(0.5 / 72)), heavy = s.px(1.5 / 72);
    const int top = y;
    for (std::size_t r = 0; r < rows.size(); ++r, y += rowHeight) {
        const Face face{r == 0 ? font::kLiberationSansBold : font::kLiberationSans, 9};
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            s.line(face, rows[r][c], columns[c] + s.px(0.08), y + s.px(0.09));
        s.fill(box(columns[0], y, columns[4] - columns[0], r == 1 ? heavy : hairline));
    }
    s.fill(box(columns[0], y, columns[4] - columns[0], hairline));
    for (int x : columns)
        s.fill(box(x, top, hairline, y - top));
    Look look;
    look.paper = grey(0.91f);
    look.light = slopedLight(s.width(), s.height(), 90, 1.0f, 0.9f);
    look.blur = optics(s, 0.9f);
    look.noise = 2.0f;
    look.seed = 119;
    return finish({&s}, {inkOf(s, kBlackInk)}, look);
}

// White lettering on a banner of dark grey and a band of mid grey above the text, as a
// report's title and its first heading are set, under light that falls across the page.
GeneratedPage reversedHeadings(int dpi) {
    Sheet banner = sheetAt(dpi), band = sheetAt(dpi), s = sheetAt(dpi);
    int y = banner.reversed({font::kDejaVuSansBold, 24}, "Water Board: Annual Report", left(s), right(s), s.px(0.35),
                            s.px(0.12));
    y = band.reversed({font::kLiberationSansBold, 14}, "Accounts of the year", left(s), right(s), y + s.px(0.15),
                      s.px(0.06));
    body(s, {font::kDejaVuSerif, 10}, prose(3, 3), left(s), right(s), y + s.px(0.15));
    Look look;
    look.paper = grey(0.91f);
    look.light = slopedLight(s.width(), s.height(), 20, 1.0f, 0.8f);
    look.blur = optics(s, 0.8f);
    look.noise = 3.0f;
    look.seed = 120;
    return finish({&banner, &band, &s}, {inkOf(banner, grey(0.2f)), inkOf(band, grey(0.45f)), inkOf(s, kBlackInk)},
                  look);
}

}  // namespace

const std::vector<PageKind>& pageKinds() {
    static const std::vector<PageKind> kinds = {
        {"clean print", cleanPrint},
        {"headings and blocks", headingsAndBlocks},
        {"big strokes, uneven light", bigStrokesUnevenLight},
        {"binding shadow", bindingShadowPage},
        {"coffee stains", coffeeStains},
        {"dark stains, no ink", darkStainNoInk},
        {"coloured paper", colouredPaper},
        {"yellowed paper", yellowedPaper},
        {"faint ink", faintInk},
        {"bleed-through", bleedThrough},
        {"crumpled paper", crumpledPaper},
        {"dot-matrix print", dotMatrix},
        {"ballpoint handwriting", ballpointHandwriting},
        {"fax, 200 dpi grey", faxPage},
        {"uneven light", unevenLight},
        {"grain and noise", grainAndNoise},
        {"low-contrast copy", lowContrastCopy},
        {"small print", smallPrint},
        {"table rules", tableRules},
        {"white on grey banners", reversedHeadings},
    };
    return kinds;
}

}  // namespace quality
