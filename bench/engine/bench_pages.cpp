// bench_pages.cpp — see bench_pages.h.
#include "bench_pages.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/memory.h"
#include "quillon/image/binarize.h"
#include "tests/fixtures/degraded_pages.h"
#include "tests/fixtures/engine_pages.h"
#include "toolkit/dib.h"
#include "toolkit/pages.h"

namespace bench {
namespace {

// Function-local statics build each page on its first request and then hand out the same const
// reference, so callers share one copy and must not change it. The binarized page is made from the
// grey one and may trigger its creation. The stained sample is converted row by row from a DIB.
constexpr int kStainedSamplePage = 4;  // from 0

quillon::Page loadSamplePage(int index, int depth) {
#ifdef TAMBLIN_SAMPLE_DIR
    const std::string path = std::string(TAMBLIN_SAMPLE_DIR) + "/tamblin-sample.tif";
    HDIB dib = LoadPageA(path.c_str(), index);
    quillon::Page page;
    // A page that fails to load or has another depth is left empty, which callers detect by its
    // null pixels.
    if (dib && DIB_Depth(dib) == depth) {
        page = quillon::makePage(DIB_Width(dib), DIB_Height(dib), depth, static_cast<int>(DIB_XResolution(dib)),
                                 static_cast<int>(DIB_YResolution(dib)));
        // The lock ends with this block, before DIB_Free releases the handle.
        const platform::LockedBlock lock(dib);
        // The two row strides may differ, so the smaller one limits each copy.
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

const quillon::Page& a4Grey() {
    static const quillon::Page page = pages::toPage(pages::shadedA4Page());
    return page;
}

const quillon::Page& a4Colour() {
    static const quillon::Page page = pages::toPage(pages::toColour(pages::shadedA4Page(), 0.8, 0.95, 1.05));
    return page;
}

const quillon::Page& a4Bits() {
    static const quillon::Page page = quillon::binarizeOtsu(a4Grey());
    return page;
}

const quillon::Page& sampleStainedGrey() {
    static const quillon::Page page = loadSamplePage(kStainedSamplePage, 8);
    return page;
}

}  // namespace bench
