// Blank-page detection: specks are not content, one line of text is; and the cell counters
// of every kernel set count each cell's ink exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillon/image/vector_kernels.h"
#include "tests/fixtures/engine_pages.h"
#include "tests/quillon/kernel_sets.h"

namespace {

quillon::Result detect(const pages::Image& page, const std::string& ops = "") {
    quillon::Result result;
    pages::runOps(page, ops, &result);
    return result;
}

pages::Image render(const pages::Scene& scene) {
    return pages::render(
        scene, [](int, int) { return 226.0; }, [](int, int) { return 45.0; }, 4, 29);
}

pages::Scene a4Scene() { return pages::blankScene(827, 1169); }  // A4 at 100 dpi

pages::Image at100Dpi(pages::Image page) {
    page.dpi = 100;
    return page;
}

TEST(BlankPage, SpecksAloneAreBlank) {
    pages::Scene scene = a4Scene();
    for (int i = 0; i < 40; ++i)
        pages::addDot(scene, 60 + (i * 97) % 700, 80 + (i * 131) % 1000, 0);
    pages::addDot(scene, 5, 5, 6);  // in the 3 % border: not counted
    const quillon::Result r = detect(at100Dpi(render(scene)));
    ASSERT_TRUE(r.blank);
    EXPECT_TRUE(r.blank->isBlank);
    EXPECT_LT(r.blank->contentPercent, 0.05);
}

TEST(BlankPage, OneLineOfTextIsNotBlank) {
    pages::Scene scene = a4Scene();
    pages::addText(scene, 80, 500, 740, 520, 14, 2, 3);
    const quillon::Result r = detect(at100Dpi(render(scene)));
    ASSERT_TRUE(r.blank);
    EXPECT_FALSE(r.blank->isBlank) << r.blank->contentPercent;
    EXPECT_GT(r.blank->contentPercent, 0.3);
    EXPECT_LT(r.blank->contentPercent, 5.0);
}

TEST(BlankPage, WorksOnEveryDepthAndOnTheOutputPage) {
    pages::Scene scene = a4Scene();
    pages::addText(scene, 80, 100, 740, 1060, 14, 2, 8);
    const pages::Image grey = at100Dpi(render(scene));
    const quillon::Result g = detect(grey);
    const quillon::Result c = detect(pages::toColour(grey, 0.9, 1.0, 1.0));
    const quillon::Result b = detect(grey, "output=bw");
    for (const auto* r : {&g, &c, &b}) {
        ASSERT_TRUE(r->blank);
        EXPECT_FALSE(r->blank->isBlank);
        EXPECT_GT(r->blank->contentPercent, 20.0);
    }
    EXPECT_NEAR(g.blank->contentPercent, b.blank->contentPercent, 3.0);
}

// Light falling by a hundred levels across the sheet, as on a page lifted from the glass:
// the text is still content, on grey and colour pages, and the fall alone is not, with the
// automatic tone steps on as with them off.
TEST(BlankPage, LightFallingAcrossThePageNeitherHidesTextNorCountsAsInk) {
    pages::Scene text = a4Scene();
    pages::addText(text, 80, 100, 740, 1060, 14, 2, 8);
    const auto paper = [](int x, int y) { return 240.0 - 110.0 * (x + y) / (827.0 + 1169.0); };
    const auto ink = [&](int x, int y) { return paper(x, y) - 90.0; };
    const pages::Image written = at100Dpi(pages::render(text, paper, ink, 4, 31));
    for (const auto& page : {written, pages::toColour(written, 0.8, 0.95, 1.05)}) {
        const quillon::Result r = detect(page);
        ASSERT_TRUE(r.blank);
        EXPECT_FALSE(r.blank->isBlank);
        EXPECT_GT(r.blank->contentPercent, 20.0);
    }
    const pages::Image empty = at100Dpi(pages::render(a4Scene(), paper, ink, 4, 37));
    for (const char* line : {"", "intelligent_contrast_enabled=0 intelligent_brightness_enabled=0"}) {
        const quillon::Result r = detect(empty, line);
        ASSERT_TRUE(r.blank);
        EXPECT_TRUE(r.blank->isBlank) << line;
        EXPECT_LT(r.blank->contentPercent, 0.05) << line;
    }
}

// Paper darker than the ink margin leaves no level for ink: nothing counts, in the vector
// stretches of a row as in its tail (the width is no multiple of a vector).
TEST(BlankPage, AnEvenDarkSheetHasNoContent) {
    const pages::Image dark = pages::render(
        pages::blankScene(829, 1169), [](int, int) { return 24.0; }, [](int, int) { return 20.0; }, 3, 5);
    const quillon::Result r = detect(at100Dpi(dark));
    ASSERT_TRUE(r.blank);
    EXPECT_TRUE(r.blank->isBlank);
    EXPECT_EQ(r.blank->contentPercent, 0.0);
}

TEST(BlankPage, ThresholdAndSwitch) {
    pages::Scene scene = a4Scene();
    pages::addText(scene, 80, 500, 740, 520, 14, 2, 3);
    const pages::Image page = at100Dpi(render(scene));
    EXPECT_TRUE(detect(page, "blank.threshold=50").blank->isBlank);
    EXPECT_FALSE(detect(pages::Image(at100Dpi(render(a4Scene()))), "blank.threshold=0").blank->isBlank);
    EXPECT_FALSE(detect(page, "blank.detect=0").blank.has_value());
}

// Eight levels to a cell; counts are added to what the cells held. A third of the levels
// sit on the ink level and a third just above it, so the boundary is tried in every lane.
TEST(BlankCells, DarkLevelsAreCountedExactlyPerCellInEverySet) {
    constexpr int kCellWidth = 8;
    constexpr std::uint32_t kHeld = 1000;
    for (const quillon::KernelSet set : quillon::runnableKernelSets())
        for (const int width : kernel_sets::kTailWidths)
            for (const int ink : {0, 1, 100, 254, 255}) {
                std::vector<std::uint8_t> levels = kernel_sets::randomBytes(width, 1300 + width + ink);
                for (int x = 0; x < width; ++x)
                    if (x % 3 == 0)
                        levels[x] = static_cast<std::uint8_t>(ink);
                    else if (x % 3 == 1 && ink < 255)
                        levels[x] = static_cast<std::uint8_t>(ink + 1);
                const int cellCount = (width + kCellWidth - 1) / kCellWidth;
                std::vector<std::uint32_t> cells(cellCount), expected(cellCount);
                for (int c = 0; c < cellCount; ++c)
                    cells[c] = expected[c] = kHeld + c;
                for (int x = 0; x < width; ++x)
                    expected[x / kCellWidth] += levels[x] <= ink ? 1 : 0;
                quillon::kBlankKernels[set].countDark(levels.data(), width, static_cast<std::uint8_t>(ink),
                                                      cells.data());
                ASSERT_EQ(cells, expected) << quillon::kernelSetName(set) << ", " << width << " wide, ink " << ink;
            }
}

}  // namespace
