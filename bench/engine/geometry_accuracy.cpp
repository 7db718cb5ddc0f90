// geometry_accuracy.cpp — accuracy of deskew, patch codes and crop over the full generated
// sets with known answers, printed as tables (make bench runs it).
//
//   Deskew: text pages (one and two columns, a photo block, only three lines; 9 to 12 pt)
//           turned by known angles within +-10 degrees, at 150, 300 and 600 dpi, in 1-bit,
//           grey and colour. Leptonica's pixFindSkew (default search) on the 1-bit pages
//           for scale.
//   Patch:  every code at 150, 200, 300 and 600 dpi, skewed up to 5 degrees, with speckle
//           and +-0.02 in bar width error; decoys that must give no code.
//   Crop:   pages on a dark background with a known paper box at 300 dpi.
//   Orientation: text pages in real fonts turned by every quarter turn, and decoys, beside
//           Leptonica's pixOrientDetect (orientation_accuracy.cpp; needs Qt for the fonts).
//
// With table names as arguments (deskew, patch, crop, orientation) only those run;
// `orientation quick` keeps to 150 and 300 dpi.
#include "geometry_peers.h"
#include "tests/fixtures/synthetic_pages.h"

#include "quillon/geometry/crop.h"
#include "quillon/geometry/patch_codes.h"
#include "quillon/geometry/skew.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Pages are generated with a known angle, code or paper box, given to the geometry detectors, and
// the answers compared with the truth. Deskew files its errors in named rows, patch codes are
// tallied by resolution, and crop keeps only its worst edge error. Seeds are fixed in these three
// sweeps, so their inputs repeat from run to run. Results are only printed: the exit code is 0
// whatever the accuracy, so a regression has to be read from the tables.
void orientationAccuracy(bool quick);

namespace {

using namespace quillon;
using namespace quillon::testing;

// One row of the deskew table. A page without a found angle still adds its error to values, so
// notFound explains part of the mean and is not a separate population.
struct Errors {
    std::vector<double> values;
    int straightCorrected = 0;
    int notFound = 0;

    // Sorts a copy, which gives the percentile by index and the worst error as the last element.
    // An empty row prints zeros.
    void print(const char* name) const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double e : v)
            sum += e;
        const auto within = std::count_if(v.begin(), v.end(), [](double e) { return e <= 0.1; });
        // The index is 0.8 times the count, rounded down and held to the last element. With 120
        // pages it is 96, the 97th smallest error.
        const double p80 = v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(0.8 * v.size()))];
        std::printf("  %-22s %5zu  %8.4f  %8.4f  %8.4f  %5ld/%-5zu  %4d  %4d\n", name, v.size(),
                    v.empty() ? 0 : sum / v.size(), p80, v.empty() ? 0 : v.back(), static_cast<long>(within), v.size(),
                    straightCorrected, notFound);
    }
};

void deskewAccuracy() {
    struct Kind {
        Layout layout;
        double points;
        std::uint32_t seed;
    };
    const Kind kinds[] = {{Layout::OneColumn, 9, 1},
                          {Layout::OneColumn, 12, 2},
                          {Layout::TwoColumns, 10, 3},
                          {Layout::Photo, 11, 4},
                          {Layout::ThreeLines, 11, 5}};
    // The zero angle feeds the straightCorrected count; the others stay inside the search limit of
    // 10 degrees passed to findSkew.
    const double angles[] = {0, -9.7, -6.3, -2.1, 0.35, 3.9, 7.2, 9.95};
    std::map<std::string, Errors> table;
    for (int dpi : {150, 300, 600})
        for (const Kind& kind : kinds)
            for (double angle : angles) {
                const Page grey =
                    textPage(TextPageOptions{kind.layout, kind.points, dpi, angle, 8.27, 11.69, kind.seed});
                for (int bpp : {1, 8, 24}) {
                    const Page page = toDepth(grey, bpp);
                    const geometry::Skew skew = geometry::findSkew(page, 10);
                    // Each result is filed three times, by depth, by resolution and in total. Five
                    // kinds, eight angles and three resolutions give 120 pages per depth, and
                    // "all" therefore holds 360.
                    for (const std::string& key :
                         {std::to_string(bpp) + " bpp", std::to_string(dpi) + " dpi", std::string("all")}) {
                        Errors& e = table[key];
                        e.values.push_back(std::abs(skew.angle - angle));
                        e.notFound += !skew.found;
                        // Counts only pages that were generated straight and that worthCorrecting
                        // would still have turned.
                        e.straightCorrected += angle == 0 && geometry::worthCorrecting(skew);
                    }
                    // pixFindSkew takes 1-bit images, so the comparison skips the other depths.
                    if (bpp != 1)
                        continue;
                    PIX* pix = geometry_bench::toPix(page);
                    l_float32 found = 0, confidence = 0;
                    // Zero confidence is treated like an error return. Such a page is scored as if
                    // the answer were 0 degrees, so a miss on a page turned by 7.2 adds an error
                    // of 7.2.
                    const bool failed = pixFindSkew(pix, &found, &confidence) != 0 || confidence <= 0;
                    pixDestroy(&pix);
                    Errors& lept = table["Leptonica 1 bpp"];
                    lept.values.push_back(std::abs((failed ? 0 : found) - angle));
                    lept.notFound += failed;
                }
            }
    std::printf("Deskew: |found - true| in degrees (%zu pages per depth, A4)\n", table["1 bpp"].values.size());
    std::printf("  %-22s %5s  %8s  %8s  %8s  %11s  %4s  %4s\n", "set", "pages", "mean", "80th", "worst", "<=0.1",
                "str.", "none");
    // The list fixes the printing order, which the map would otherwise sort by text. Its names
    // must match the keys built in the loop, since a mismatch creates an empty row and prints
    // zeros.
    for (const char* key : {"1 bpp", "8 bpp", "24 bpp", "150 dpi", "300 dpi", "600 dpi", "all", "Leptonica 1 bpp"})
        table[key].print(key);
    std::printf("  (str.: straight pages that would have been rotated; none: no angle found)\n\n");
}

void patchAccuracy() {
    const char* const types[] = {"PATCH1", "PATCH2", "PATCH3", "PATCH4", "PATCH6", "PATCHT"};
    const double angles[] = {-5, -2, 0, 3, 5};
    const double errors[] = {-0.02, 0, 0.02};
    std::map<int, std::array<int, 4>> byDpi;  // right, wrong, missed, sheets
    std::uint32_t seed = 100;
    for (int dpi : {150, 200, 300, 600})
        for (const char* type : types)
            for (double angle : angles)
                for (double error : errors) {
                    PatchSheetOptions options;
                    options.type = type;
                    options.dpi = dpi;
                    options.angle = angle;
                    options.barError = error;
                    options.speckle = true;
                    // Every sheet gets its own seed, from 100 to 459 for the 360 sheets, while the
                    // three depths of one sheet share the same speckle.
                    options.seed = seed++;
                    const Page sheet = patchSheet(options);
                    for (int bpp : {1, 8, 24}) {
                        const auto codes = geometry::detectPatchCodes(toDepth(sheet, bpp), 10);
                        // The first access to a resolution creates its four counters at zero. Each
                        // resolution ends with 270 entries: six codes, five angles, three bar
                        // errors and three depths.
                        auto& row = byDpi[dpi];
                        ++row[3];
                        // Right means exactly one code of the expected type. The expected code
                        // together with an extra one counts as wrong, and only an empty answer
                        // counts as missed.
                        if (codes.size() == 1 && codes[0].type == type)
                            ++row[0];
                        else if (codes.empty())
                            ++row[2];
                        else
                            ++row[1];
                    }
                }
    std::printf("Patch codes: every code, skew -5..5 degrees, speckle, bar width error -0.02/0/+0.02 in\n");
    std::printf("  %8s  %7s  %6s  %6s  %6s\n", "dpi", "sheets", "right", "wrong", "missed");
    for (const auto& [dpi, row] : byDpi)
        std::printf("  %8d  %7d  %6d  %6d  %6d\n", dpi, row[3], row[0], row[1], row[2]);

    int decoys = 0, falseCodes = 0;
    for (int dpi : {150, 200, 300, 600})
        for (Decoy decoy :
             {Decoy::Table, Decoy::RuledLines, Decoy::Barcode, Decoy::SidewaysBarcode, Decoy::Text, Decoy::ThickRules})
            for (std::uint32_t s = 1; s <= 2; ++s) {
                const Page page = decoyPage(decoy, dpi, s);
                for (int bpp : {1, 8, 24}) {
                    ++decoys;
                    // A decoy counts once however many codes are reported on it.
                    falseCodes += !geometry::detectPatchCodes(toDepth(page, bpp), 10).empty();
                }
            }
    // Text pages turned by 1.5 degrees add six decoys without the depth sweep, to the 144 above,
    // which makes 150 in all.
    for (int dpi : {150, 300})
        for (Layout layout : {Layout::OneColumn, Layout::TwoColumns, Layout::Photo}) {
            ++decoys;
            falseCodes += !geometry::detectPatchCodes(textPage(TextPageOptions{layout, 10, dpi, 1.5}), 10).empty();
        }
    std::printf("  decoys (tables, ruled lines, barcodes, text, thick rules): %d pages, %d with a code\n\n", decoys,
                falseCodes);
}

void cropAccuracy() {
    const Page paper = textPage(TextPageOptions{Layout::TwoColumns, 10, 300, 0, 6.0, 8.0, 9});
    // The same paper is placed at four offsets, each with different margins at the left and top,
    // so a detector cannot do well by assuming a centred page.
    const PaperBox boxes[] = {{150, 120, paper.width, paper.height},
                              {30, 300, paper.width, paper.height},
                              {400, 40, paper.width, paper.height},
                              {220, 220, paper.width, paper.height}};
    int pages = 0, worst = 0;
    for (const PaperBox& box : boxes)
        for (int dark : {12, 35}) {
            const Page scan = onBackground(paper, box, dark, 17);
            for (int bpp : {1, 8, 24}) {
                const quillon::Box found = geometry::findCropBox(toDepth(scan, bpp), 0);
                ++pages;
                // Right and bottom edges are compared as sums, so errors in position and size are
                // not counted twice. If left is 2 too large and width 2 too small, the right edge
                // is exact and the page's error is 2.
                worst = std::max({worst, std::abs(found.left - box.left), std::abs(found.top - box.top),
                                  std::abs(found.left + found.width - box.left - box.width),
                                  std::abs(found.top + found.height - box.top - box.height)});
            }
        }
    std::printf("Crop: paper on a dark background at 300 dpi: %d pages, worst edge error %d px\n", pages, worst);
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments every name is wanted; otherwise a name must match an argument exactly. An
    // unknown name selects nothing and raises no message.
    const auto wanted = [&](const char* table) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], table) == 0)
                return true;
        return false;
    };
    if (wanted("deskew"))
        deskewAccuracy();
    if (wanted("patch"))
        patchAccuracy();
    if (wanted("crop"))
        cropAccuracy();
#ifdef GEOMETRY_ORIENTATION_TABLE
    // Without arguments wanted("quick") is true as well, so the argc test keeps a plain run on the
    // full set. The macro also guards the only call to orientationAccuracy, so a build without it
    // needs no definition.
    if (wanted("orientation"))
        orientationAccuracy(wanted("quick") && argc > 1);
#endif
    return 0;
}
