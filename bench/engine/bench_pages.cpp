// bench_pages.cpp — see bench_pages.h.
#include "bench_pages.h"

#include "quillon/image/binarize.h"
#include "tests/fixtures/degraded_pages.h"
#include "tests/fixtures/engine_pages.h"

namespace bench {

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

}  // namespace bench
