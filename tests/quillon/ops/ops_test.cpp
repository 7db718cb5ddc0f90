// Every operation on small generated pages with exact or bounded expected pixels.
#include <gtest/gtest.h>

#include <string>

#include "quillon/result.h"
#include "tests/fixtures/engine_pages.h"

namespace {

// The bridge switches these off for every page that is not 1-bit.
const std::string kPlain =
    "intelligent_contrast_enabled=0 intelligent_brightness_enabled=0 CBinarize.Do_Adv_Clarity.Bool=0 "
    "blank.detect=0 ";

pages::Image greyOf(int width, int height, std::uint8_t level) {
    pages::Image img(width, height, 8);
    img.fill(level);
    return img;
}

// A grey ramp: level = x.
pages::Image ramp() {
    // Width 256 gives each byte value its own column, so a tone or threshold step can be checked
    // at every level with the column number as the input.
    pages::Image img(256, 2, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            img.row(y)[x] = static_cast<std::uint8_t>(x);
    return img;
}

TEST(ToneOperations, MapLevelsExactly) {
    const struct {
        const char* ops;
        int in, out;
    } cases[] = {
        {"brightness=20", 100, 126},  // 100 + 25.5
        {"brightness=-100", 100, 0},
        {"brightness=100", 200, 255},
        {"contrast=50", 100, 72},    // 128 + (100 - 128) * 2
        {"contrast=-50", 100, 114},  // 128 - 28 / 2
        {"contrast=-100", 7, 128},
        {"contrast=100", 127, 0},
        {"contrast=100", 129, 255},
        {"gamma=2", 64, 128},    // 255 * (64 / 255)^0.5 = 127.75
        {"gamma=0.5", 128, 64},  // 255 * (128 / 255)^2 = 64.25
        {"invert=1", 10, 245},
        {"invert=1 brightness=10", 100, 142},  // brightness first, whatever the order
        {"gamma=1 brightness=0 contrast=0", 77, 77},
    };
    // In the case with invert=1 and brightness=10, brightness adds 12.75: 100 becomes 112.75, and
    // 255 minus that rounds to 142. Inverting first would end near 168, so the case tells the two
    // orders apart.
    for (const auto& c : cases) {
        const pages::Image out = pages::runOps(greyOf(9, 3, static_cast<std::uint8_t>(c.in)), kPlain + c.ops);
        EXPECT_EQ(out.grey(4, 1), c.out) << c.ops;
        EXPECT_EQ(out.bpp, 8);
    }
}

TEST(ToneOperations, ApplyToEveryChannelOfColour) {
    // Row 1 is not written and keeps the constructor's zeros, which is why it must invert to 255
    // below.
    pages::Image colour(5, 2, 24);
    for (int x = 0; x < 5; ++x) {
        colour.row(0)[3 * x] = 10;
        colour.row(0)[3 * x + 1] = 100;
        colour.row(0)[3 * x + 2] = 200;
    }
    const pages::Image out = pages::runOps(colour, kPlain + "invert=1");
    // Bytes 3 to 5 are the second pixel, in the order blue, green, red.
    EXPECT_EQ(out.row(0)[3], 245);
    EXPECT_EQ(out.row(0)[4], 155);
    EXPECT_EQ(out.row(0)[5], 55);
    EXPECT_EQ(out.row(1)[0], 255);
}

TEST(ToneOperations, LeaveOneBitPagesAlone) {
    pages::Image bw(37, 5, 1);
    // The factor 37 is odd, so the 40 buffer bytes (stride 8, five rows) all differ; a tone step
    // that took them for grey levels would change them.
    for (int i = 0; i < bw.stride * bw.height; ++i)
        bw.data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const pages::Image out =
        pages::runOps(bw, "brightness=50 contrast=50 gamma=2 invert=1 sharpen=80 intelligent_contrast_enabled=1");
    EXPECT_EQ(out.data, bw.data);
}

TEST(AutomaticTone, BrightnessBringsThePaperToWhite) {
    pages::Scene scene = pages::blankScene(200, 100);
    pages::addText(scene, 10, 10, 190, 90, 20, 3, 3);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 200.0; }, [](int, int) { return 50.0; }, 0, 1);
    // A later setting replaces an earlier one, so this turns one step back on after kPlain has
    // switched it off.
    const pages::Image out = pages::runOps(page, kPlain + "intelligent_brightness_enabled=1");
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            ASSERT_EQ(out.grey(x, y), scene.at(x, y) ? 64 : 255) << x << "," << y;  // 50 * 255 / 200
}

// A ramp above its mirror, so that levels far apart meet where the two halves do: a smooth
// fall alone is light across an empty sheet, which is left alone (the test below).
TEST(AutomaticTone, ContrastStretchesTheTails) {
    pages::Image page(256, 40, 8);
    // At x = 0 the upper half is 60 and the lower 200, at x = 255 the reverse; in the middle both
    // are near 130. Row 0 rises without a step down, which the order check below relies on.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 256; ++x)
            page.row(y)[x] = static_cast<std::uint8_t>(60 + (y < 20 ? x : 255 - x) * 140 / 255);  // 60..200
    const pages::Image out = pages::runOps(page, kPlain + "intelligent_contrast_enabled=1");
    EXPECT_LE(out.grey(0, 0), 2);
    EXPECT_GE(out.grey(255, 0), 253);
    for (int x = 1; x < 256; ++x)
        ASSERT_GE(out.grey(x, 0), out.grey(x - 1, 0)) << "order is kept";
}

TEST(AutomaticTone, ContrastDoesNotMagnifyAnEmptySheet) {
    pages::Scene scene = pages::blankScene(300, 200);
    // The scene has no ink, so the ink level 0 is not used; the page is 235 with grain of standard
    // deviation 3. Stretching that narrow spread over the full range would pull the darkest grain
    // towards black.
    const pages::Image page = pages::render(
        scene, [](int, int) { return 235.0; }, [](int, int) { return 0.0; }, 3, 5);
    const pages::Image out = pages::runOps(page, kPlain + "intelligent_contrast_enabled=1");
    int darkest = 255;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            darkest = std::min<int>(darkest, out.grey(x, y));
    EXPECT_GT(darkest, 150) << "paper grain must not become marks";
}

TEST(AutomaticTone, LeavesAnEmptySheetUnderFallingLightAsScanned) {
    pages::Image page(256, 40, 8);
    // The upper half of the ramp above without its mirror: still 60 to 200, but neighbours differ
    // by one level at most.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 256; ++x)
            page.row(y)[x] = static_cast<std::uint8_t>(60 + x * 140 / 255);
    for (const char* step : {"intelligent_contrast_enabled=1", "intelligent_brightness_enabled=1"})
        EXPECT_EQ(pages::runOps(page, kPlain + step).data, page.data) << step;
}

TEST(Dropout, TakesTheChosenChannel) {
    pages::Image colour(6, 2, 24);
    for (int x = 0; x < 6; ++x) {
        std::uint8_t* p = colour.row(0) + 3 * x;
        p[0] = 40;   // blue
        p[1] = 60;   // green
        p[2] = 230;  // red: red ink on white paper
        std::uint8_t* q = colour.row(1) + 3 * x;
        q[0] = q[1] = q[2] = 240;
    }
    // Dropout makes a grey page from one channel as it is. Red ink reads 230 in the red channel,
    // close to the paper's 240, and so fades out; in green or blue it stays dark at 60 or 40.
    const struct {
        const char* ops;
        int ink;
    } cases[] = {{"dropout=red", 230}, {"dropout=green", 60}, {"dropout=blue", 40}};
    for (const auto& c : cases) {
        const pages::Image out = pages::runOps(colour, kPlain + c.ops);
        ASSERT_EQ(out.bpp, 8) << c.ops;
        EXPECT_EQ(out.grey(2, 0), c.ink) << c.ops;
        EXPECT_EQ(out.grey(2, 1), 240) << c.ops;
    }
    EXPECT_EQ(pages::runOps(greyOf(4, 4, 9), kPlain + "dropout=red").grey(1, 1), 9) << "grey pages pass";
}

TEST(OutputKind, ConvertsBetweenDepths) {
    pages::Image colour(4, 1, 24);
    colour.row(0)[0] = 255;  // blue pixel
    colour.row(0)[4] = 255;  // green pixel
    colour.row(0)[8] = 255;  // red pixel
    // Pixel n starts at byte 3n, so bytes 0, 4 and 8 light one channel in each of the first three
    // pixels, and the fourth stays black. The expected 29, 149 and 77 add up to 255, so the
    // channels share the full range.
    const pages::Image grey = pages::runOps(colour, kPlain + "output=gray");
    ASSERT_EQ(grey.bpp, 8);
    EXPECT_EQ(grey.grey(0, 0), 29);
    EXPECT_EQ(grey.grey(1, 0), 149);
    EXPECT_EQ(grey.grey(2, 0), 77);
    EXPECT_EQ(grey.grey(3, 0), 0);

    pages::Image bw(10, 1, 1);
    // 0xAA is 10101010, with the leftmost pixel in the highest bit. A set bit is white, so pixel 0
    // becomes 255 and pixel 1 becomes 0.
    bw.row(0)[0] = 0xAA;
    const pages::Image fromBits = pages::runOps(bw, "output=gray");
    EXPECT_EQ(fromBits.grey(0, 0), 255);
    EXPECT_EQ(fromBits.grey(1, 0), 0);

    const pages::Image keep = pages::runOps(colour, kPlain + "output=keep");
    EXPECT_EQ(keep.data, colour.data);
}

TEST(OutputKind, FixedThresholdSplitsBelowTheLevel) {
    // Ink is strictly below the threshold: level 99 turns black, level 100 white. With threshold 0
    // no level lies below it, so the second page has no black at all.
    const pages::Image out = pages::runOps(ramp(), kPlain + "output=bw binarize.method=fixed binarize.threshold=100");
    ASSERT_EQ(out.bpp, 1);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(out.black(x, 1), x < 100) << x;
    const pages::Image none = pages::runOps(ramp(), kPlain + "output=bw binarize.method=fixed binarize.threshold=0");
    for (int x = 0; x < 256; ++x)
        ASSERT_FALSE(none.black(x, 0)) << x;
}

TEST(Sharpen, KeepsFlatAreasAndSteepensEdges) {
    // The edge lies between columns 19 and 20 and is 100 levels high. Columns 5 and 35 are 15 or
    // more pixels away from the edge's near side or its far side, so they must keep their level,
    // while the overshoot at the edge must stay under 60.
    pages::Image step(40, 12, 8);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x)
            step.row(y)[x] = x < 20 ? 80 : 180;
    const pages::Image out = pages::runOps(step, kPlain + "sharpen=50");
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(out.grey(5, y), 80);
        EXPECT_EQ(out.grey(35, y), 180);
        EXPECT_LT(out.grey(19, y), 80) << "dark side of the edge darkens";
        EXPECT_GT(out.grey(20, y), 180) << "light side lightens";
        EXPECT_GT(out.grey(19, y), 80 - 60);
        EXPECT_LT(out.grey(20, y), 180 + 60);
    }
    const pages::Image off = pages::runOps(step, kPlain + "sharpen=0");
    EXPECT_EQ(off.data, step.data);
}

TEST(Sharpen, WorksPerChannelOnColour) {
    pages::Image step(30, 8, 24);
    // The step differs by channel: 50 to 200 in blue, 60 to 190 in green, 70 to 180 in red. Levels
    // mixed in from another channel would therefore show even in the flat column 2.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x)
            for (int c = 0; c < 3; ++c)
                step.row(y)[3 * x + c] = static_cast<std::uint8_t>(x < 15 ? 50 + 10 * c : 200 - 10 * c);
    const pages::Image out = pages::runOps(step, kPlain + "sharpen=100");
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(out.row(3)[3 * 2 + c], 50 + 10 * c);
        EXPECT_LT(out.row(3)[3 * 14 + c], 50 + 10 * c);
        EXPECT_GT(out.row(3)[3 * 15 + c], 200 - 10 * c);
    }
}

// A 1-bit page with: a single pixel, a diagonal pair (one 8-connected speck of 2), a
// 2x2 square (4), a 5-pixel plus sign, and a long line.
pages::Image speckled() {
    pages::Image bw(60, 20, 1);
    // A set bit is white, so 0xff clears the page; the constructor's zeros would leave it solid
    // black.
    bw.fill(0xff);
    // Clears one bit to paint a black pixel: x = 10 is bit 0x20 of byte 1.
    const auto black = [&](int x, int y) {
        bw.row(y)[x >> 3] = static_cast<std::uint8_t>(bw.row(y)[x >> 3] & ~(0x80 >> (x & 7)));
    };
    black(3, 3);
    black(10, 3);
    black(11, 4);
    black(20, 3), black(21, 3), black(20, 4), black(21, 4);
    black(31, 2), black(30, 3), black(31, 3), black(32, 3), black(31, 4);
    for (int x = 5; x < 55; ++x)
        black(x, 15);
    return bw;
}

TEST(Despeckle, RemovesEightConnectedSpecksUpToTheSize) {
    // The small specks have 1, 2, 4 and 5 pixels. The limit is inclusive, so at 4 the square goes
    // and the plus sign stays.
    const pages::Image out = pages::runOps(speckled(), "despeckle=4");
    EXPECT_FALSE(out.black(3, 3));
    EXPECT_FALSE(out.black(10, 3));
    EXPECT_FALSE(out.black(11, 4));
    EXPECT_FALSE(out.black(20, 3));
    EXPECT_TRUE(out.black(31, 3)) << "five pixels stay";
    EXPECT_TRUE(out.black(5, 15));
    // The limit of 1 shows the connectivity: if corners did not join pixels, the pair would count
    // as two specks of one and vanish.
    const pages::Image small = pages::runOps(speckled(), "despeckle=1");
    EXPECT_FALSE(small.black(3, 3));
    EXPECT_TRUE(small.black(10, 3)) << "the diagonal pair is one speck of two";
    EXPECT_EQ(pages::runOps(speckled(), "despeckle=0").data, speckled().data);
}

TEST(Despeckle, PaintsSpecksOfAGreyPageWithThePaper) {
    pages::Scene scene = pages::blankScene(120, 60);
    pages::addDot(scene, 10, 10, 1);  // 5 pixels
    pages::addText(scene, 30, 20, 110, 50, 20, 3, 9);
    const pages::Image page = pages::render(
        scene, [](int, int) { return 210.0; }, [](int, int) { return 30.0; }, 0, 2);
    // The dot's five pixels lie within the limit of 6. The loop below starts at column 25, past
    // the dot and before the text at 30, so it compares nothing that was meant to change.
    const pages::Image out = pages::runOps(page, kPlain + "despeckle=6");
    EXPECT_EQ(out.grey(10, 10), 210);
    EXPECT_EQ(out.grey(11, 10), 210);
    for (int y = 0; y < page.height; ++y)
        for (int x = 25; x < page.width; ++x)
            ASSERT_EQ(out.grey(x, y), page.grey(x, y)) << "text is kept at " << x << "," << y;
}

TEST(EdgeClean, PaintsTheBandWithThePaper) {
    pages::Image page(30, 20, 8);
    page.fill(20);  // a dark scanner border...
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 28; ++x)
            page.row(y)[x] = 220;  // ...around the paper
    // The dark border is 2 wide and the band 3, so the band also takes in a ring of real paper. It
    // comes out as 220 only if the paper level is taken from the sheet and not from the border.
    const pages::Image out = pages::runOps(page, kPlain + "edge.clean=3");
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool band = x < 3 || y < 3 || x >= 27 || y >= 17;
            ASSERT_EQ(out.grey(x, y), 220) << x << "," << y << (band ? " band" : " inside");
        }
    // A new page is all zeros, which at 1 bit is solid black, so a pixel found white afterwards
    // was painted by the step.
    pages::Image bw(20, 10, 1);
    const pages::Image whiteBand = pages::runOps(bw, "edge.clean=2");
    EXPECT_FALSE(whiteBand.black(0, 5));
    EXPECT_FALSE(whiteBand.black(19, 5));
    EXPECT_FALSE(whiteBand.black(10, 9));
    EXPECT_TRUE(whiteBand.black(10, 5));
    // A band far wider than the page has to stop at its sides and simply cover all of it.
    const pages::Image wide = pages::runOps(bw, "edge.clean=10000");
    for (int x = 0; x < 20; ++x)
        ASSERT_FALSE(wide.black(x, 4));
}

}  // namespace
