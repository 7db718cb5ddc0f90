// sample_page_test.cpp — the bundled sample's unevenly lit page, binarized as the viewer asks
// for it (output=bw through the bridge, so with the engine's default method), comes out clean
// outside the lines of its text; with the default line it is not taken for a blank page.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <string>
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

// The sample is set in real fonts, which Qt serves to an application only.
class SamplePageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "sample_page_test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

    // The uneven page through the bridge with `line`, as the viewer runs it.
    static HDIB Processed(const QImage& page, const char* line) {
        EXPECT_EQ(Quill_Init(), 1);
        ClearError();
        EXPECT_EQ(Quill_LoadSettings(line), 1);
        HDIB dib = MakeGreyDib(
            page.width(), page.height(), [&](int x, int y) { return page.constScanLine(y)[x]; }, kDpi, kDpi);
        EXPECT_EQ(Quill_Process(&dib), 1) << CurrentErrorState()->text;
        return dib;
    }

private:
    static QGuiApplication* app_;
};

QGuiApplication* SamplePageTest::app_ = nullptr;

TEST_F(SamplePageTest, UnevenPageIsCleanOutsideItsTextLines) {
    const QImage page = sample::samplePages(kDpi)[kUnevenPage].image;
    ASSERT_EQ(page.format(), QImage::Format_Grayscale8);
    const std::vector<Box> lines = textLines(sample::unevenPageText(kDpi));
    ASSERT_GT(lines.size(), 30u);

    HDIB dib = Processed(page, "output=bw");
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

// Light falling across the page once widened the paper's level until no ink was left below
// it, and the page of minutes was reported blank.
TEST_F(SamplePageTest, UnevenPageIsNotBlankWithTheDefaultLine) {
    HDIB dib = Processed(sample::samplePages(kDpi)[kUnevenPage].image, "");
    ASSERT_NE(dib, nullptr);
    DIB_Free(dib);
    const std::string result = Quill_GetResultText();
    EXPECT_NE(result.find("\"Page is Blank\":false"), std::string::npos) << result;
}

}  // namespace
