// screenshot_test.cpp — a picture generator, not a test of the viewer's behaviour: it saves
// pictures of the viewer for a person to look at, as PNG files in the build folder
// (viewer-empty.png and viewer-page.png), and checks a single pixel of the second, the
// pane's background beside an A4 page. The viewer's behaviour is tested in
// viewer_window_test.cpp and viewer_commands_test.cpp.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "qt_test_support.h"
#include "tests/fixtures/dib_pages.h"
#include "viewer/before_after.h"
#include "viewer/resource.h"

using namespace platform;

namespace {

// A scanned-looking letter page: text lines, a table and a grey block, 8-bit grey.
HDIB LetterPage(int width, int height) {
    QImage page(width, height, QImage::Format_Grayscale8);
    page.fill(235);
    QPainter painter(&page);
    painter.setPen(QColor(20, 20, 20));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(height / 40);
    painter.setFont(font);
    painter.drawText(QRect(width / 10, height / 12, width * 8 / 10, height / 10), Qt::AlignLeft,
                     QStringLiteral("Tamblin Bench\nDocument image enhancement"));
    font.setPixelSize(height / 70);
    painter.setFont(font);
    for (int line = 0; line < 14; ++line)
        painter.drawText(width / 10, height / 4 + line * height / 45,
                         QStringLiteral("Line %1 of a letter with words that wrap at the margin.").arg(line + 1));
    for (int r = 0; r <= 4; ++r)
        painter.drawLine(width / 10, height * 6 / 10 + r * height / 40, width * 9 / 10,
                         height * 6 / 10 + r * height / 40);
    painter.fillRect(QRect(width / 10, height * 3 / 4, width / 3, height / 8), QColor(110, 110, 110));
    painter.end();
    return MakeGreyDib(
        width, height, [&](int x, int y) { return page.constScanLine(y)[x]; }, 150, 150);
}

HDIB Binarised(HDIB grey) {
    const int width = DIB_Width(grey), height = DIB_Height(grey);
    platform::LockedBlock block(grey);
    HDIB bits = MakeBitDib(width, height, [&](int x, int y) { return DIB_RowPointer(grey, y)[x] > 160; });
    DIB_SetResolution(bits, 150, 150);
    return bits;
}

QImage Screenshot(CBeforeAfter& viewer, const char* name) {
    const QImage shot = viewer.GetWidget()->grab().toImage();
    const QString path = QStringLiteral(TAMBLIN_SCREENSHOT_DIR "/") + name;
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    return shot;
}

TEST(ViewerScreenshot, SavesPicturesForAPersonAndChecksOnePixel) {
    CBeforeAfter viewer(nullptr);
    ASSERT_TRUE(viewer.Create());
    const QImage empty = Screenshot(viewer, "viewer-empty.png");
    EXPECT_EQ(empty.size(), viewer.GetWidget()->size());

    viewer.m_hBefore = LetterPage(1240, 1754);
    viewer.m_hAfter = Binarised(viewer.m_hBefore);
    viewer.RedrawPanes();
    const QImage page = Screenshot(viewer, "viewer-page.png");
    const QRect after = ControlWidget(viewer, IDC_PANE_AFTER)->geometry();
    EXPECT_EQ(page.pixel(after.right() - 1, after.bottom() - 1), qRgb(64, 255, 64))
        << "A4 in a wide pane leaves green at the right";
}

}  // namespace
