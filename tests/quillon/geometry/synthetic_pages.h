// synthetic_pages.h — generated pages with known answers for the geometry tests and the
// accuracy bench.
//
//   textPage(spec)                 grey page of text-like lines, turned by spec.angle degrees
//   patchSheet(spec)               grey separator sheet with one patch code
//   decoyPage(kind, dpi, seed)     grey page that must not read as a patch code
//   onBackground(page, dpi, box)   the page laid on a dark scanner background
//   toDepth(grey, bpp)             the same page as 1-bit (threshold 128), grey or colour
//
// Glyphs are drawn from strokes, bowls and dots at the font size's proportions, so text
// lines have the ascenders, descenders and word gaps that projection methods see on real
// pages. Turning is done here with a plain floating-point bilinear map, independent of
// the engine's own rotation.
#pragma once

#include "quillon/page.h"

#include <cstdint>
#include <string>

namespace quillon::testing {

enum class Layout { OneColumn, TwoColumns, Photo, ThreeLines };

struct TextSpec {
    Layout layout = Layout::OneColumn;
    double pointSize = 11;
    int dpi = 300;
    double angle = 0;        // degrees, counter-clockwise
    double widthInches = 8.27;
    double heightInches = 11.69;
    std::uint32_t seed = 1;
};

Page textPage(const TextSpec& spec);

struct PatchSpec {
    std::string type = "PATCHT";  // PATCH1, PATCH2, PATCH3, PATCH4, PATCH6 or PATCHT
    int dpi = 300;
    double angle = 0;             // degrees, counter-clockwise
    double barError = 0;          // inches added to every bar's thickness
    bool speckle = false;
    double widthInches = 8.5;
    double heightInches = 5.5;
    std::uint32_t seed = 1;
};

Page patchSheet(const PatchSpec& spec);

enum class Decoy { Table, RuledLines, Barcode, SidewaysBarcode, Text, ThickRules };

Page decoyPage(Decoy kind, int dpi, std::uint32_t seed);

struct PaperBox {
    int left, top, width, height;
};

// Grows the page by dark borders so that the original sits at `box` (box.width and
// box.height are the page's own size); the background has a little noise.
Page onBackground(const Page& grey, const PaperBox& box, int darkLevel, std::uint32_t seed);

Page toDepth(const Page& grey, int bpp);

// Turns a grey page by `angle` degrees counter-clockwise about its centre, white outside.
Page turnGrey(const Page& grey, double angle);

}  // namespace quillon::testing
