// bench_pages.cpp — see bench_pages.h.
#include "bench_pages.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "page_maker.h"
#include "platform/memory.h"
#include "quillon/image/binarize.h"
#include "toolkit/dib.h"
#include "toolkit/pages.h"

namespace bench {
namespace {

quillon::Page fromImage(const pages::Image& image) {
    quillon::Page page = quillon::makePage(image.width, image.height, image.bpp, 300, 300);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(page.row(y), image.row(y), page.stride);
    return page;
}

pages::Image greyImage() {
    pages::Scene scene = pages::blankScene(kA4Width, kA4Height);
    pages::addText(scene, 200, 250, kA4Width - 200, kA4Height - 250, 40, 4, 2024);
    for (int i = 0; i < 3000; ++i)
        pages::addDot(scene, 50 + (i * 7919) % (kA4Width - 100), 50 + (i * 104729) % (kA4Height - 100), i % 3);
    return pages::render(
        scene, [](int x, int y) { return 236.0 - 30.0 * x / kA4Width - 20.0 * y / kA4Height; },
        [](int, int) { return 40.0; }, 4, 7);
}

constexpr int kStainedSamplePage = 4;  // from 0

quillon::Page loadSamplePage(int index, int depth) {
#ifdef TAMBLIN_SAMPLE_DIR
    const std::string path = std::string(TAMBLIN_SAMPLE_DIR) + "/tamblin-sample.tif";
    HDIB dib = LoadPageA(path.c_str(), index);
    quillon::Page page;
    if (dib && DIB_Depth(dib) == depth) {
        page = quillon::makePage(DIB_Width(dib), DIB_Height(dib), depth, static_cast<int>(DIB_XResolution(dib)),
                                 static_cast<int>(DIB_YResolution(dib)));
        const platform::LockedBlock lock(dib);
        for (int y = 0; page.pixels && y < page.height; ++y)
            std::memcpy(page.row(y), DIB_RowPointer(dib, y), std::min(page.stride, DIB_RowBytes(dib)));
    }
    DIB_Free(dib);
    return page;
#else
    (void)index;
    (void)depth;
    return {};
#endif
}

}  // namespace

const quillon::Page& sampleStainedGrey() {
    static const quillon::Page page = loadSamplePage(kStainedSamplePage, 8);
    return page;
}

const quillon::Page& a4Grey() {
    static const quillon::Page page = fromImage(greyImage());
    return page;
}

const quillon::Page& a4Colour() {
    static const quillon::Page page = fromImage(pages::toColour(greyImage(), 0.8, 0.95, 1.05));
    return page;
}

const quillon::Page& a4Bits() {
    static const quillon::Page page = quillon::binarizeOtsu(a4Grey());
    return page;
}

quillon::Page copyOf(const quillon::Page& page) {
    quillon::Page copy = quillon::makePage(page.width, page.height, page.bpp, page.xDpi, page.yDpi);
    std::memcpy(copy.pixels.get(), page.pixels.get(), page.bytes());
    return copy;
}

}  // namespace bench
