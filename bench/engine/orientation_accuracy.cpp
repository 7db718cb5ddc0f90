// orientation_accuracy.cpp — the orientation table of the geometry accuracy bench.
//
//   orientationAccuracy()   prints the table and the timings
//
// Text pages set in real fonts (a letter, two columns, a table with text, a form; eight
// faces, 9 to 12 pt; every other page with a scanner's blur, noise and uneven light),
// skewed up to 5 degrees, at 150 to 600 dpi, in 1-bit, grey and
// colour, each turned by all four quarter turns; and decoys that must be left alone
// (a photograph, a blank page, a lone heading, all-capital text, a table of digits).
// A page is "right" when the turn found undoes the turn given and is applied, "declined"
// when it is left, "wrong" when it is turned otherwise. Leptonica's pixOrientDetect with
// makeOrientDecision at its suggested thresholds runs on the same 1-bit pages beside it.
// The bundled sample document's pages are turned too. Times are per page of finding the
// turn on A4 at 300 dpi.
#include "geometry_peers.h"
#include "tests/fixtures/font_pages.h"
#include "tests/fixtures/synthetic_pages.h"

#include "quillon/geometry/orientation.h"

#include "sample_pages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quillon;
using namespace quillon::testing;

constexpr int kTurns[] = {0, 90, 180, 270};
constexpr float kLeptonicaMinUpConfidence = 0.0f;  // 0: its defaults (8.0)
constexpr float kLeptonicaMinRatio = 0.0f;         // 0: its default (2.5)

struct Tally {
    int right = 0, declined = 0, wrong = 0;
    void add(bool decided, int turn, int expected) {
        if (!decided)
            ++declined;
        else if (turn == expected)
            ++right;
        else
            ++wrong;
    }
    int pages() const { return right + declined + wrong; }
};

// The turn that sets upright a page given turned clockwise by `given`.
int undoing(int given) { return (360 - given) % 360; }

// Leptonica's answer as a clockwise turn, or -1 when it declines.
int leptonicaTurn(const Page& bits) {
    PIX* pix = geometry_bench::toPix(bits);
    l_float32 up = 0, left = 0;
    l_int32 orient = L_TEXT_ORIENT_UNKNOWN;
    if (pixOrientDetect(pix, &up, &left, 0, 0) == 0)
        makeOrientDecision(up, left, kLeptonicaMinUpConfidence, kLeptonicaMinRatio, &orient, 0);
    pixDestroy(&pix);
    switch (orient) {
    case L_TEXT_ORIENT_UP:
        return 0;
    case L_TEXT_ORIENT_LEFT:
        return 90;
    case L_TEXT_ORIENT_DOWN:
        return 180;
    case L_TEXT_ORIENT_RIGHT:
        return 270;
    default:
        return -1;
    }
}

void printRow(const std::string& name, const Tally& t) {
    std::printf("  %-26s %6d  %6d  %8d  %5d\n", name.c_str(), t.pages(), t.right, t.declined, t.wrong);
}

struct TextCase {
    FontLayout layout;
    const char* name;
};

const TextCase kLayouts[] = {{FontLayout::Letter, "letter"},
                             {FontLayout::Columns, "columns"},
                             {FontLayout::Table, "table"},
                             {FontLayout::Form, "form"}};
const double kAngles[] = {0, -4.7, 2.3, 5, -1.2, 3.6, -2.9, 0.8};
const double kPoints[] = {9, 10, 11, 12};

void textPages(std::map<std::string, Tally>& table, const std::vector<int>& dpis) {
    int n = 0;
    for (int dpi : dpis)
        for (const TextCase& layout : kLayouts)
            for (int f = 0; f < kFontFileCount; f += 4, ++n) {
                const int font = (f + n) % kFontFileCount;
                const bool scanned = n % 2 == 1;
                const FontPageOptions options{layout.layout,
                                              kFontFiles[font],
                                              kPoints[n % 4],
                                              dpi,
                                              kAngles[n % std::size(kAngles)],
                                              static_cast<std::uint32_t>(n + 1),
                                              scanned};
                const Page grey = fontPage(options);
                for (int bpp : {1, 8, 24}) {
                    const Page page = toDepth(grey, bpp);
                    for (int turn : kTurns) {
                        const Page turned = quarterTurned(page, turn);
                        const geometry::Orientation found = geometry::findOrientation(turned);
                        for (const std::string& key :
                             {std::to_string(bpp) + " bpp", std::to_string(dpi) + " dpi", std::string(layout.name),
                              std::string(scanned ? "scanner's look" : "clean print"), std::string("all text pages")})
                            table[key].add(found.decided, found.turn, undoing(turn));
                        if (bpp == 1) {
                            const int lept = leptonicaTurn(turned);
                            table["Leptonica, 1 bpp text"].add(lept >= 0, lept, undoing(turn));
                        }
                    }
                }
            }
}

void decoys(std::map<std::string, Tally>& table) {
    const struct {
        OrientationDecoy kind;
        const char* name;
    } kinds[] = {{OrientationDecoy::Photo, "decoy: photograph"},
                 {OrientationDecoy::Blank, "decoy: blank"},
                 {OrientationDecoy::Heading, "decoy: lone heading"},
                 {OrientationDecoy::Capitals, "decoy: all capitals"},
                 {OrientationDecoy::Digits, "decoy: table of digits"}};
    for (const auto& kind : kinds)
        for (int dpi : {150, 300}) {
            const Page grey = orientationDecoy(kind.kind, dpi, static_cast<std::uint32_t>(dpi));
            for (int bpp : {1, 8, 24})
                for (int turn : kTurns) {
                    const Page turned = quarterTurned(toDepth(grey, bpp), turn);
                    const geometry::Orientation found = geometry::findOrientation(turned);
                    // A decoy has no right turn: anything decided is wrong.
                    table[kind.name].add(found.decided, -1, undoing(turn));
                    if (bpp == 1) {
                        const int lept = leptonicaTurn(turned);
                        table["Leptonica, 1 bpp decoys"].add(lept >= 0, -1, undoing(turn));
                    }
                }
        }
}

struct Times {
    double median, fastest;  // milliseconds
};

// The median shows a shared machine's usual case, the fastest run a quiet machine's.
// The bundled sample document's pages, each turned all four ways: its text pages must come
// back upright, the nearly blank page and the patch sheet must stay.
void samplePages(std::map<std::string, Tally>& table) {
    ensureGuiApplication();
    for (int dpi : {150, 300})
        for (const sample::SamplePage& sheet : sample::samplePages(dpi)) {
            const Page upright = pageOf(sheet.image);
            const bool text = sheet.title != "Nearly blank" && sheet.title != "Patch sheet";
            for (int turn : kTurns) {
                const geometry::Orientation found = geometry::findOrientation(quarterTurned(upright, turn));
                table[text ? "sample document, text" : "sample document, no text"].add(
                    found.decided, text ? found.turn : -1, undoing(turn));
            }
        }
}

template <typename Find>
Times timesOf(Find find) {
    constexpr int kRepeats = 21;
    std::vector<double> ms;
    find();
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        find();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void timings() {
    const Page grey = fontPage(FontPageOptions{FontLayout::Letter, kFontFiles[2], 10, 300, 1.5, 7});
    std::printf("Orientation time, A4 letter at 300 dpi turned by 90 degrees, median / fastest of 21 runs:\n");
    for (int bpp : {1, 8, 24}) {
        const Page page = quarterTurned(toDepth(grey, bpp), 90);
        const Times ours = timesOf([&] { geometry::findOrientation(page); });
        std::printf("  %2d bpp  ours %6.2f / %6.2f ms", bpp, ours.median, ours.fastest);
        if (bpp == 1) {
            const Times lept = timesOf([&] { leptonicaTurn(page); });
            std::printf("   Leptonica pixOrientDetect + makeOrientDecision %6.2f / %6.2f ms", lept.median,
                        lept.fastest);
        }
        std::printf("\n");
    }
}

}  // namespace

void orientationAccuracy(bool quick) {
    setMsgSeverity(L_SEVERITY_ERROR);  // its "not enough confidence" remarks
    std::map<std::string, Tally> table;
    textPages(table, quick ? std::vector<int>{150, 300} : std::vector<int>{150, 200, 300, 400, 600});
    decoys(table);
    samplePages(table);
    std::printf("Orientation (rotate=auto): text pages in real fonts, skew up to 5 degrees, four turns each\n");
    std::printf("  %-26s %6s  %6s  %8s  %5s\n", "", "pages", "right", "declined", "wrong");
    const char* const order[] = {"1 bpp",
                                 "8 bpp",
                                 "24 bpp",
                                 "150 dpi",
                                 "200 dpi",
                                 "300 dpi",
                                 "400 dpi",
                                 "600 dpi",
                                 "letter",
                                 "columns",
                                 "table",
                                 "form",
                                 "clean print",
                                 "scanner's look",
                                 "all text pages",
                                 "Leptonica, 1 bpp text",
                                 "sample document, text",
                                 "sample document, no text",
                                 "decoy: photograph",
                                 "decoy: blank",
                                 "decoy: lone heading",
                                 "decoy: all capitals",
                                 "decoy: table of digits",
                                 "Leptonica, 1 bpp decoys"};
    for (const char* name : order)
        if (table.count(name))
            printRow(name, table[name]);
    timings();
}
