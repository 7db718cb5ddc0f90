// loupe_test.cpp — the lens's pixels for every kind of page, its scales, and where the lens
// sits in a pane. Expected colours come from the fixtures' own pixel reader.
#include <QImage>
#include <gtest/gtest.h>

#include "tests/fixtures/dib_pages.h"
#include "tests/fixtures/fixtures.h"
#include "viewer/loupe.h"

namespace {

// Builds small pages in several pixel layouts, renders the lens over them and compares the lens
// pixels with what the fixtures read from the same page. RenderLens is tested directly, filling an
// image the test owns. Loupe is tested through Begin, Lens, LensPlace and End: LensPlace is empty
// before Begin and again after End. The placement tests use a 1000 x 2000 page, which is drawn
// narrower than its pane, so that the drawing and the pane have different right edges. The tests
// own their pages and free them with DIB_Free.
constexpr int kPageWidth = 10, kPageHeight = 8;
constexpr int kLens = 9;
// The lens is filled with this before rendering, so a pixel the renderer skipped can be told from
// one it wrote. Its three channels differ, so no grey page can produce it.
constexpr QRgb kUntouched = qRgb(1, 2, 3);

// The spot on the page pixel (x, y).
LoupeSpot SpotOn(int x, int y) { return LoupeSpot{(x + 0.5) / kPageWidth, (y + 0.5) / kPageHeight}; }

QRgb Expected(HDIB dib, int x, int y) {
    const fixtures::Rgb8 c = fixtures::PixelRgb(dib, x, y);
    return qRgb(c.r, c.g, c.b);
}

HDIB FourBitPalette() {
    HDIB dib = DIB_AllocateFormat(DibFormat{kPixelPalette, 4}, kPageWidth, kPageHeight);
    {
        // The colour table pointer is used only while the block is locked, and the braces end the
        // lock before the rows are written.
        platform::LockedBlock block(dib);
        DibRgbQuad* table = DIB_ColorTable(dib);
        // The first and third channels differ in every entry but 0, so a swapped channel or a
        // wrong index shows up: entry 1 is 16, 246, 5. The largest value, 15 * 16 = 240, still
        // fits a byte.
        for (int i = 0; i < 16; ++i)
            table[i] = DibRgbQuad{std::uint8_t(i * 16), std::uint8_t(255 - i * 9), std::uint8_t(i * 5), 0};
    }
    // Two pixels share a byte and an odd last pixel would need a byte of its own, hence the
    // rounding up: width 10 gives 5 bytes.
    std::vector<std::uint8_t> row((kPageWidth + 1) / 2);
    for (int y = 0; y < kPageHeight; ++y) {
        // The left pixel goes into the high four bits. At y = 1, x = 0 the indices are 3 and 4, so
        // the byte is 0x34. The 3 * y shift makes neighbouring rows differ, so a row read from the
        // wrong place is noticed.
        for (int x = 0; x < kPageWidth; x += 2)
            row[x / 2] = std::uint8_t(((x + 3 * y) % 16) << 4 | ((x + 1 + 3 * y) % 16));
        DIB_WriteRow(dib, y, row.data());
    }
    return dib;
}

HDIB Grey16() {
    HDIB dib = DIB_AllocateFormat(DibFormat{kPixelGray, 16}, kPageWidth, kPageHeight);
    std::vector<std::uint8_t> row(2 * kPageWidth);
    for (int y = 0; y < kPageHeight; ++y) {
        for (int x = 0; x < kPageWidth; ++x) {
            // The first byte of each sample stays zero and the second carries the value, which
            // peaks at 9 * 25 + 7 = 232 and so does not wrap.
            row[2 * x] = 0;
            row[2 * x + 1] = std::uint8_t(x * 25 + y);
        }
        DIB_WriteRow(dib, y, row.data());
    }
    return dib;
}

struct PageCase {
    const char* name;
    HDIB dib;
};

// Each call allocates a fresh set of pages, and the caller frees each one. The word "converted" in
// a name is read by the enlarged-lens test, so it must stay on the page that RenderLens refuses.
std::vector<PageCase> EveryKind() {
    return {
        {"1 bit", MakeBitDib(kPageWidth, kPageHeight, [](int x, int y) { return (x * 3 + y) % 4 == 0; })},
        {"4-bit palette", FourBitPalette()},
        {"8-bit grey", MakeGreyDib(kPageWidth, kPageHeight, [](int x, int y) { return std::uint8_t(x * 20 + y * 3); })},
        {"24-bit",
         MakeRgbDib(kPageWidth, kPageHeight, [](int x, int y) { return std::uint32_t(x << 16 | y << 8 | (x * y)); })},
        {"24-bit top-down",
         MakeRgbDib(
             kPageWidth, kPageHeight, [](int x, int y) { return std::uint32_t(y << 16 | x << 8 | 77); }, -1)},
        {"16-bit grey, converted", Grey16()},
    };
}

// Rounds towards minus infinity, where plain division would round towards zero. FloorDiv(-1, 2) is
// -1, not 0, so the lens pixel just left of the spot maps to the page pixel before it. The divisor
// must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

TEST(Loupe, AtOneToOneInAPaneOfThePagesSizeTheLensIsThePage) {
    for (const PageCase& page : EveryKind()) {
        SCOPED_TRACE(page.name);
        Loupe loupe;
        loupe.Begin(SpotOn(3, 2));
        // The page is drawn at its own size; the lens, as high as the pane, is held at the
        // pane's top left, so each lens pixel sits on its own page pixel.
        const LensPicture lens = loupe.Lens(PaneSide::After, page.dib, QSize(kPageWidth, kPageHeight));
        ASSERT_EQ(lens.place, QRect(0, 0, kPageHeight, kPageHeight));
        for (int y = 0; y < kPageHeight; ++y)
            for (int x = 0; x < kPageHeight; ++x)
                ASSERT_EQ(lens.image.pixel(x, y), Expected(page.dib, x, y)) << x << "," << y;
        DIB_Free(page.dib);
    }
}

// The place is in pane pixels and the image in screen pixels, so an 8 x 8 place carries a 16 x 16
// image. Page pixel (3, 2) lands on lens pixel (6, 4), which is why the whole page appears shifted
// by (3, 2).
TEST(Loupe, OnAScreenOfTwoPixelsToThePanesPixelOnePagePixelIsStillOneScreenPixel) {
    HDIB dib = MakeGreyDib(kPageWidth, kPageHeight, [](int x, int y) { return std::uint8_t(x * 20 + y); });
    Loupe loupe;
    loupe.Begin(SpotOn(3, 2));
    const LensPicture lens = loupe.Lens(PaneSide::Before, dib, QSize(kPageWidth, kPageHeight), 2);
    ASSERT_EQ(lens.place, QRect(0, 0, kPageHeight, kPageHeight));
    ASSERT_EQ(lens.image.size(), QSize(2 * kPageHeight, 2 * kPageHeight));
    EXPECT_EQ(lens.image.devicePixelRatio(), 2);
    // The spot's pixel lies under its place in the pane, (3, 2), which is (6, 4) on the screen.
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            ASSERT_EQ(lens.image.pixel(x + 3, y + 2), Expected(dib, x, y)) << x << "," << y;
    DIB_Free(dib);
}

TEST(Loupe, EnlargedLensRepeatsEachPagePixel) {
    for (const PageCase& page : EveryKind()) {
        // RenderLens returns false for the 16-bit page, although Loupe::Lens shows that page
        // correctly in the test above. Code that calls RenderLens itself must handle the refusal.
        const bool direct = std::string(page.name).find("converted") == std::string::npos;
        for (int scale : kLoupeScales) {
            SCOPED_TRACE(std::string(page.name) + " at " + std::to_string(scale) + ":1");
            QImage lens(kLens, kLens, QImage::Format_RGB32);
            lens.fill(kUntouched);
            ASSERT_EQ(RenderLens(page.dib, SpotOn(3, 2), scale, QPoint(4, 4), lens), direct);
            if (!direct)
                continue;
            for (int y = 0; y < kLens; ++y) {
                for (int x = 0; x < kLens; ++x) {
                    // The spot's page pixel (3, 2) has its top left corner at lens pixel (4, 4).
                    // At a scale of 2, lens columns 4 and 5 show page column 3, and columns 2 and
                    // 3 show page column 2.
                    const int px = 3 + FloorDiv(x - 4, scale), py = 2 + FloorDiv(y - 4, scale);
                    const bool onPage = px >= 0 && px < kPageWidth && py >= 0 && py < kPageHeight;
                    ASSERT_EQ(lens.pixel(x, y), onPage ? Expected(page.dib, px, py) : kUntouched) << x << "," << y;
                }
            }
        }
        DIB_Free(page.dib);
    }
}

TEST(Loupe, RenderLeavesPixelsOffThePageAlone) {
    HDIB dib = MakeGreyDib(kPageWidth, kPageHeight, [](int x, int) { return std::uint8_t(x); });
    QImage lens(kLens, kLens, QImage::Format_RGB32);
    lens.fill(kUntouched);
    // At 1:1 with page pixel (0, 0) at (4, 4), lens pixel (3, 4) is page column -1 and keeps its
    // fill, while (8, 8) is page column 4 and so grey 4.
    ASSERT_TRUE(RenderLens(dib, SpotOn(0, 0), 1, QPoint(4, 4), lens));
    EXPECT_EQ(lens.pixel(0, 0), kUntouched);
    EXPECT_EQ(lens.pixel(3, 4), kUntouched);
    EXPECT_EQ(lens.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(lens.pixel(8, 8), qRgb(4, 4, 4));
    // The spot's pixel goes where it is asked for, off the lens's centre too.
    lens.fill(kUntouched);
    // Page column 5 covers lens columns 1 and 2, so column 0 still shows page column 4 and column
    // 3 already shows 6.
    ASSERT_TRUE(RenderLens(dib, SpotOn(5, 3), 2, QPoint(1, 7), lens));
    EXPECT_EQ(lens.pixel(1, 7), qRgb(5, 5, 5));
    EXPECT_EQ(lens.pixel(0, 7), qRgb(4, 4, 4));
    EXPECT_EQ(lens.pixel(3, 7), qRgb(6, 6, 6));
    DIB_Free(dib);
}

TEST(Loupe, LensSitsOnTheSpotsPlaceInsideThePane) {
    HDIB dib = MakeGreyDib(1000, 2000, [](int, int) { return std::uint8_t(200); });
    Loupe loupe;
    const QSize pane(600, 700);  // the page is drawn 350 x 700
    EXPECT_TRUE(loupe.LensPlace(dib, pane).isEmpty()) << "no lens while the loupe is off";
    // The lens is centred on the spot and then held inside the pane, not inside the drawing. Spot
    // (1, 1) lies at (350, 700): the lens runs from 190 to 510 across, past the drawing's edge at
    // 350, but is moved up to start at 380 so that it ends at the pane's bottom.
    const struct {
        LoupeSpot spot;
        QRect place;
    } cases[] = {
        {{0.5, 0.5}, QRect(175 - 160, 350 - 160, 320, 320)},
        {{0.0, 0.0}, QRect(0, 0, 320, 320)},
        {{1.0, 1.0}, QRect(350 - 160, 700 - 320, 320, 320)},
    };
    for (const auto& c : cases) {
        loupe.Begin(c.spot);
        EXPECT_EQ(loupe.LensPlace(dib, pane), c.place) << c.spot.x << "," << c.spot.y;
    }
    // The spot is still (1, 1) from the last case. The page is drawn 75 x 150 here, so a lens of
    // side 150 starts at 75 - 75 = 0 across and is held at 0 down.
    EXPECT_EQ(loupe.LensPlace(dib, QSize(200, 150)), QRect(0, 0, 150, 150)) << "a small pane takes a smaller lens";
    loupe.End();
    EXPECT_TRUE(loupe.LensPlace(dib, pane).isEmpty());
    EXPECT_TRUE(loupe.LensPlace(nullptr, pane).isEmpty());
    DIB_Free(dib);
}

TEST(Loupe, SpotIsThePlaceUnderThePointOnTheFittedDrawing) {
    HDIB dib = MakeGreyDib(1000, 2000, [](int, int) { return std::uint8_t(200); });
    const QSize pane(600, 700);  // drawn 350 x 700
    const LoupeSpot middle = SpotAt(dib, pane, QPoint(175, 350));
    EXPECT_DOUBLE_EQ(middle.x, 0.5);
    EXPECT_DOUBLE_EQ(middle.y, 0.5);
    // A point off the drawing is held to the nearest edge: 500 is past the 350 drawn columns and
    // gives 1.0, and -20 gives 0.0.
    const LoupeSpot beyond = SpotAt(dib, pane, QPoint(500, -20));  // in the strip, above
    EXPECT_DOUBLE_EQ(beyond.x, 1.0);
    EXPECT_DOUBLE_EQ(beyond.y, 0.0);
    DIB_Free(dib);
}

}  // namespace
