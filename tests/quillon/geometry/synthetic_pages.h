// synthetic_pages.h — generated pages with known answers for the geometry tests and the
// accuracy bench.
//
//   textPage(options)                 grey page of text-like lines, turned by options.angle degrees
//   patchSheet(options)               grey separator sheet with one patch code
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

struct TextPageOptions {
    Layout layout = Layout::OneColumn;
    double pointSize = 11;
    int dpi = 300;
    double angle = 0;        // degrees, counter-clockwise
    double widthInches = 8.27;
    double heightInches = 11.69;
    std::uint32_t seed = 1;
};

Page textPage(const TextPageOptions& options);

struct PatchSheetOptions {
    std::string type = "PATCHT";  // PATCH1, PATCH2, PATCH3, PATCH4, PATCH6 or PATCHT
    int dpi = 300;
    double angle = 0;             // degrees, counter-clockwise
    double barError = 0;          // inches added to every bar's thickness
    bool speckle = false;
    double widthInches = 8.5;
    double heightInches = 5.5;
    std::uint32_t seed = 1;
};

Page patchSheet(const PatchSheetOptions& options);

enum class Decoy { Table, RuledLines, Barcode, SidewaysBarcode, Text, ThickRules };

Page decoyPage(Decoy kind, int dpi, std::uint32_t seed);

struct PaperBox {
    int left, top, width, height;
};

// Grows the page by dark borders so that the original sits at `box` (box.width and
// box.height are the page's own size); the background has a little noise.
Page onBackground(const Page& grey, const PaperBox& box, int darkLevel, std::uint32_t seed);

Page toDepth(const Page& grey, int bpp);

// Level of channel `c` at (x, y): 0 or 255 on 1-bit pages, blue-green-red order on colour.
int levelAt(const Page& page, int x, int y, int c = 0);

// A page of the given size and depth whose pixels come from `level(x, y, channel)`.
template <typename Level>
Page pageFrom(int width, int height, int bpp, int dpi, Level level) {
    Page page = makePage(width, height, bpp, dpi, dpi);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = page.row(y);
        for (int i = 0; i < page.stride; ++i) row[i] = 0;
        for (int x = 0; x < width; ++x) {
            if (bpp == 1) {
                if (level(x, y, 0) >= 128) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            } else if (bpp == 8) {
                row[x] = static_cast<std::uint8_t>(level(x, y, 0));
            } else {
                for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(level(x, y, c));
            }
        }
    }
    return page;
}

// Turns a grey page by `angle` degrees counter-clockwise about its centre, white outside.
Page turnGrey(const Page& grey, double angle);

}  // namespace quillon::testing
