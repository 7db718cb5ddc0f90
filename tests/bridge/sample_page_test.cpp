// sample_page_test.cpp — the bundled sample's unevenly lit page, binarized as the viewer asks
// for it (output=bw through the bridge, so with the engine's default method), comes out clean
// outside the lines of its text.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <vector>

#include "bridge/quill.h"
#include "sample_pages.h"
#include "tests/fixtures/dib_pages.h"
#include "toolkit/dib.h"
#include "toolkit/error_state.h"

namespace {

constexpr int kDpi = 300;
constexpr int kUnevenPage = 4;  // the fifth page
constexpr int kMargin = 9;      // pixels around a line that still belong to it (0.03 in)

struct Box {
    int left, top, right, bottom;  // inclusive
};

// One box per run of rows that hold ink, as wide as the ink in it.
std::vector<Box> textLines(const QImage& text) {
    std::vector<Box> lines;
    bool open = false;
    for (int y = 0; y < text.height(); ++y) {
        const uchar* row = text.constScanLine(y);
        int left = text.width(), right = -1;
        for (int x = 0; x < text.width(); ++x)
            if (row[x] < 128) {
                left = std::min(left, x);
                right = x;
            }
        if (right < 0) {
            open = false;
            continue;
        }
        if (!open)
            lines.push_back({left, y, right, y});
        Box& line = lines.back();
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
        line.bottom = y;
        open = true;
    }
    return lines;
}

bool inside(const std::vector<Box>& lines, int x, int y) {
    for (const Box& b : lines)
        if (x >= b.left - kMargin && x <= b.right + kMargin && y >= b.top - kMargin && y <= b.bottom + kMargin)
            return true;
    return false;
}

TEST(SamplePageTest, UnevenPageIsCleanOutsideItsTextLines) {
    // The sample is set in real fonts, which Qt serves to an application only.
    int argc = 1;
    char name[] = "sample_page_test";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    const QImage page = sample::samplePages(kDpi)[kUnevenPage].image;
    ASSERT_EQ(page.format(), QImage::Format_Grayscale8);
    const std::vector<Box> lines = textLines(sample::unevenPageText(kDpi));
    ASSERT_GT(lines.size(), 30u);

    ASSERT_EQ(Quill_Init(), 1);
    ClearError();
    ASSERT_EQ(Quill_LoadSettings("output=bw"), 1);
    HDIB dib = MakeGreyDib(
        page.width(), page.height(), [&](int x, int y) { return page.constScanLine(y)[x]; }, kDpi, kDpi);
    ASSERT_EQ(Quill_Process(&dib), 1) << CurrentErrorState()->text;
    ASSERT_NE(dib, nullptr);
    ASSERT_EQ(DIB_Depth(dib), 1);

    long outside = 0, inLines = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsBlack(dib, x, y))
                ++(inside(lines, x, y) ? inLines : outside);
    DIB_Free(dib);
    const double pixels = static_cast<double>(page.width()) * page.height();
    EXPECT_LT(outside / pixels, 0.005) << outside << " black pixels outside the lines";
    EXPECT_GT(inLines / pixels, 0.01) << "the text itself is there";
}

}  // namespace
