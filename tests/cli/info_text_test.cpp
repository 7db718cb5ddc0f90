// info_text_test.cpp — the three-line text under each pane and in the tool's reports.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "toolkit/info_text.h"
#include "toolkit/unique_dib.h"

namespace {

// The viewer's printf layout, for resolutions that are known.
std::string printfText(int depth, int width, int height, double xDpi, double yDpi, int ms) {
    // Every case's text is far shorter than 256 bytes, so snprintf never cuts the expected string.
    char text[256];
    // Inches are pixels divided by dots per inch, so both resolutions passed in must be non-zero;
    // the unknown ones are tested with literal text instead.
    std::snprintf(text, sizeof text,
                  "%d bits/pixel. %d x %d pixels (%0.2f x %0.2f in)\nDPI: [%0.1f, %0.1f]\n"
                  "processing time: %d ms",
                  depth, width, height, width / xDpi, height / yDpi, xDpi, yDpi, ms);
    return text;
}

TEST(InfoText, MatchesTheViewersLayout) {
    const struct {
        int depth, width, height;
        double xDpi, yDpi;
        int ms;
    } cases[] = {
        {24, 2480, 3508, 300, 300, 12},
        {1, 1728, 2200, 204, 196, 0},
        {8, 1000, 1000, 72.5, 150, -3},  // a resolution that is not whole; a wrapped time
        {1, 5, 5, 600, 600, 2147483647},
    };
    for (const auto& c : cases) {
        UniqueDib dib(DIB_Allocate(c.depth, c.width, c.height));
        DIB_SetResolution(dib.get(), c.xDpi, c.yDpi);
        // The expected text uses the resolution read back from the bitmap, so a value such as 72.5
        // is compared as the bitmap holds it.
        const double x = DIB_XResolution(dib.get()), y = DIB_YResolution(dib.get());
        EXPECT_EQ(FormatImageInfo(dib.get(), c.ms), printfText(c.depth, c.width, c.height, x, y, c.ms));
    }
    UniqueDib a4(DIB_Allocate(24, 2480, 3508));
    DIB_SetResolution(a4.get(), 300, 300);
    // A literal text pins the layout without help from printfText: 2480 / 300 gives 8.27 and 3508
    // / 300 gives 11.69.
    EXPECT_EQ(FormatImageInfo(a4.get(), 12),
              "24 bits/pixel. 2480 x 3508 pixels (8.27 x 11.69 in)\nDPI: [300.0, 300.0]\n"
              "processing time: 12 ms");
}

TEST(InfoText, AnUnknownResolutionShowsNoInches) {
    EXPECT_EQ(FormatImageInfo(nullptr, 0),
              "0 bits/pixel. 0 x 0 pixels (? x ? in)\nDPI: [0.0, 0.0]\nprocessing time: 0 ms");
    UniqueDib dib(DIB_Allocate(8, 400, 300));
    // The axes are independent: a zero on x turns only that inch figure into "?", while y still
    // gives 300 / 100 = 3.00.
    DIB_SetResolution(dib.get(), 0, 100);
    EXPECT_EQ(FormatImageInfo(dib.get(), 5),
              "8 bits/pixel. 400 x 300 pixels (? x 3.00 in)\nDPI: [0.0, 100.0]\nprocessing time: 5 ms");
}

TEST(InfoText, KeepsItsDecimalPointInAnyLocale) {
    UniqueDib dib(DIB_Allocate(8, 100, 100));
    DIB_SetResolution(dib.get(), 300, 300);
    // Taken before the first setlocale call, so it is the reference the later texts must equal.
    const std::string expected = FormatImageInfo(dib.get(), 1);
    // Whichever of these locales the machine has; the text must not change with it.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        // setlocale returns null and changes nothing when the locale is not installed, so such a
        // name is skipped.
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(FormatImageInfo(dib.get(), 1), expected) << name;
    }
    // The numeric locale belongs to the whole process; left changed, it would alter what snprintf
    // prints in printfText for tests that run later.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(expected.find("(0.33 x 0.33 in)"), std::string::npos);
}

}  // namespace
