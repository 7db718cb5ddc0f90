// rotate=auto through the parser and the pipeline, on pages set in real fonts: every
// quarter turn on every depth comes back upright pixel for pixel, and pages without
// enough text are left as they are. The full sets run in bench/engine/geometry_accuracy.

#include "tests/fixtures/engine_pages.h"
#include "tests/fixtures/font_pages.h"
#include "tests/fixtures/synthetic_pages.h"
#include "tests/quillon/geometry/pipeline_run.h"

#include "sample_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillon::testing {
namespace {

// Same size, depth and pixels (the rows' padding is not compared).
bool samePixels(const Page& a, const Page& b) {
    if (a.width != b.width || a.height != b.height || a.bpp != b.bpp)
        return false;
    // Rows are compared in bits because a 1-bit row can end inside a byte. At 13 pixels, one whole
    // byte goes through memcmp and five bits are left.
    const int bits = a.width * a.bpp;
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(bits / 8)) != 0)
            return false;
        const int rest = bits % 8;
        // The leftover pixels sit in the high bits of the last byte: five of them give the mask
        // 0xF8.
        const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
        // Testing rest first matters. When a row ends on a byte boundary, index bits / 8 lies past
        // its last pixel and must not be read.
        if (rest && ((a.row(y)[bits / 8] ^ b.row(y)[bits / 8]) & mask))
            return false;
    }
    return true;
}

// The clockwise turn that brings a page back: 90 gives 270, 180 gives 180. The modulo turns the
// 360 for an unturned page into 0.
int undoing(int turn) { return (360 - turn) % 360; }

TEST(Orientation, EveryTurnOnEveryDepthComesBackUpright) {
    const struct {
        FontPageOptions options;
        const char* name;
    } pages[] = {
        {{FontLayout::Letter, kFontFiles[2], 10, 300, 0, 1}, "letter, Liberation Serif, 300 dpi"},
        {{FontLayout::Table, kFontFiles[0], 9, 150, -4.5, 2, true}, "table, DejaVu Sans, 150 dpi, skewed, scanned"},
    };
    for (const auto& p : pages) {
        const Page grey = fontPage(p.options);
        for (int bpp : {1, 8, 24}) {
            // The depth is converted before the turn, so the page that comes back can be compared
            // bit for bit with this one.
            const Page upright = toDepth(grey, bpp);
            for (int turn : {0, 90, 180, 270}) {
                SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(bpp) + " bpp, turned " + std::to_string(turn));
                const Processed r = run("rotate=auto", quarterTurned(upright, turn));
                ASSERT_EQ(r.status, 0);
                ASSERT_TRUE(r.result.orientation);
                EXPECT_EQ(r.result.orientation->turn, undoing(turn));
                // This holds for turn 0 as well: corrected means that the orientation was
                // accepted, not that pixels moved.
                EXPECT_TRUE(r.result.orientation->corrected);
                EXPECT_GE(r.result.orientation->confidence, 4.5);
                EXPECT_TRUE(samePixels(r.page, upright));
            }
        }
    }
}

TEST(Orientation, TheSampleDocumentsPagesComeBackUprightOrStay) {
    // Qt needs an application object before it can work with fonts, so this comes before the
    // sample pages are made.
    ensureGuiApplication();
    for (const sample::SamplePage& sheet : sample::samplePages(150)) {
        const Page upright = pageOf(sheet.image);
        // The nearly blank page and the patch sheet have no text to read.
        const bool text = sheet.title != "Nearly blank" && sheet.title != "Patch sheet";
        // Turn 0 is left out, so each page arrives turned, and a page with text has to be moved to
        // pass.
        for (int turn : {90, 180, 270}) {
            SCOPED_TRACE(sheet.title.toStdString() + ", turned " + std::to_string(turn));
            const Page given = quarterTurned(upright, turn);
            const Processed r = run("rotate=auto", pages::copyOf(given));
            ASSERT_EQ(r.status, 0);
            ASSERT_TRUE(r.result.orientation);
            EXPECT_EQ(r.result.orientation->corrected, text);
            // Pages with text must match the upright original, the other two the turned page they
            // came in as.
            EXPECT_TRUE(samePixels(r.page, text ? upright : given));
        }
    }
}

TEST(Orientation, PagesWithoutEnoughTextAreLeftAlone) {
    const struct {
        OrientationDecoy kind;
        const char* name;
    } decoys[] = {
        {OrientationDecoy::Photo, "photograph"},       {OrientationDecoy::Blank, "blank page"},
        {OrientationDecoy::Heading, "lone heading"},   {OrientationDecoy::Capitals, "all-capital text"},
        {OrientationDecoy::Digits, "table of digits"},
    };
    for (const auto& d : decoys) {
        // 150 is the resolution; the same decoy then serves all depths and turns.
        const Page grey = orientationDecoy(d.kind, 150, 7);
        for (int bpp : {1, 8, 24})
            for (int turn : {90, 180}) {
                SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(bpp) + " bpp, turned " + std::to_string(turn));
                const Page given = quarterTurned(toDepth(grey, bpp), turn);
                const Processed r = run("rotate=auto", pages::copyOf(given));
                ASSERT_EQ(r.status, 0);
                ASSERT_TRUE(r.result.orientation);
                // An orientation entry exists even when the page is left alone, so a caller has to
                // look at corrected and not just at its presence.
                EXPECT_FALSE(r.result.orientation->corrected);
                EXPECT_TRUE(samePixels(r.page, given));
            }
    }
}

TEST(Orientation, TinyPagesAndPagesWithoutResolutionAreLeftAlone) {
    // The sizes run from a single pixel to long strips, such as 40 by 2000 and 3000 by 5. Two
    // cases have a dpi of 0, which must not upset any step that scales by resolution, and one has
    // 100000.
    const struct {
        int width, height, bpp, dpi;
    } cases[] = {{1, 1, 1, 300}, {1, 1, 24, 0}, {7, 3, 8, 0}, {40, 2000, 8, 600}, {3000, 5, 1, 100000}};
    for (const auto& c : cases) {
        // Every third diagonal is black, so the larger pages have ink on them without having text.
        const Page page =
            pageFrom(c.width, c.height, c.bpp, c.dpi, [](int x, int y, int) { return (x + y) % 3 ? 255 : 0; });
        const Processed r = run("rotate=auto", pages::copyOf(page));
        ASSERT_EQ(r.status, 0) << c.width << "x" << c.height;
        ASSERT_TRUE(r.result.orientation);
        EXPECT_FALSE(r.result.orientation->corrected);
        EXPECT_TRUE(samePixels(r.page, page));
    }
}

TEST(Orientation, IsFoundBeforeDeskewAndNotWithoutAuto) {
    const Page grey = fontPage(FontPageOptions{FontLayout::Columns, kFontFiles[3], 11, 150, 3.0, 3});
    // The page leans by 3 degrees and is also turned by 90, so both operations have work to do in
    // one run.
    const Processed turned = run("rotate=auto deskew=1", quarterTurned(grey, 90));
    ASSERT_EQ(turned.status, 0);
    ASSERT_TRUE(turned.result.orientation && turned.result.skew);
    EXPECT_EQ(turned.result.orientation->turn, 270);
    // Deskew measured the page once it was upright: the lines' own 3 degrees.
    EXPECT_NEAR(turned.result.skew->angle, 3.0, 0.2);
    const Processed plain = run("rotate=90", pages::copyOf(grey));
    // A fixed angle turns the page without any detection, so no orientation is reported.
    EXPECT_FALSE(plain.result.orientation);
}

}  // namespace
}  // namespace quillon::testing
