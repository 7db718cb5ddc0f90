// engine_pages.cpp — see engine_pages.h.
#include "engine_pages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "quillon/parser.h"
#include "quillon/pipeline.h"

namespace pages {

// Copies pixels between Image and Page row by row and wraps the engine's pipeline around the two
// copies. The copy length is the Page's stride, so an Image row must hold at least that many
// bytes. An Image has one resolution, which fills both of the Page's; on the way back yDpi is
// dropped.
quillon::Page toPage(const Image& image) {
    quillon::Page page = quillon::makePage(image.width, image.height, image.bpp, image.dpi, image.dpi);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(page.row(y), image.row(y), page.stride);
    return page;
}

Image toImage(const quillon::Page& page) {
    Image image(page.width, page.height, page.bpp, page.xDpi);
    for (int y = 0; y < page.height; ++y)
        std::memcpy(image.row(y), page.row(y), page.stride);
    return image;
}

Image runOps(const Image& image, const std::string& ops, quillon::Result* result) {
    quillon::Settings settings = quillon::defaultSettings();
    quillon::Result local;
    // A null result is replaced by a local one, so the parser's warnings and the pipeline still
    // have somewhere to write.
    quillon::Result& r = result ? *result : local;
    quillon::parseOperations(ops, settings, r.warnings);
    quillon::Page page = toPage(image);
    EXPECT_EQ(quillon::runPipeline(page, settings, r), 0) << ops;
    return toImage(page);
}

}  // namespace pages
