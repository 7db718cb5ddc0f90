// quality_bench.cpp — binarization quality beside the speed table: F-measure (percent) of
// each method against the known ink of the generated degraded pages, the same pages the
// tests use. Leptonica's Sauvola is run as a cross-check of ours.
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstring>

#include "bench_registry.h"
#include "quillon/image/binarize.h"
#include "quillon/image/grey.h"
#include "tests/fixtures/degraded_pages.h"

namespace bench {
namespace {

constexpr int kWindow = 31;  // a tenth of an inch at 300 dpi

// Copies page.stride bytes per row, so each image row must hold at least that many. Pages of
// another depth go through toGrey.
quillon::Page greyPage(const pages::Image& image) {
    quillon::Page page = quillon::makePage(image.width, image.height, image.bpp, 300, 300);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(page.row(y), image.row(y), page.stride);
    // The explicit move is needed because a local named inside a conditional expression is not
    // moved implicitly on return.
    return page.bpp == 8 ? std::move(page) : quillon::toGrey(page);
}

// Scores a 1-bit page against the known ink, pixel by pixel. The loops follow the truth's size, so
// the page must be at least as large.
double fMeasure(const quillon::Page& bw, const pages::Scene& truth) {
    double tp = 0, fp = 0, fn = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x) {
            // A clear bit is ink in a page, hence the negation.
            const bool b = !quillon::bitAt(bw.row(y), x), t = truth.at(x, y);
            tp += b && t;
            fp += b && !t;
            fn += !b && t;
        }
    // With 80 hits, 10 false ink pixels and 30 missed ones this is 200 * 80 / (160 + 40) = 80
    // percent. No hits at all gives 0, which also avoids dividing 0 by 0 when both pages are
    // blank.
    return tp == 0 ? 0 : 200 * tp / (2 * tp + fp + fn);
}

// Reads one byte per pixel, so the page must already be 8-bit grey.
double leptonicaSauvola(const quillon::Page& grey, const pages::Scene& truth) {
    PIX* pix = pixCreate(grey.width, grey.height, 8);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            SET_DATA_BYTE(pixGetData(pix) + y * pixGetWpl(pix), x, grey.row(y)[x]);
    PIX* out = nullptr;
    // The half-width 31 / 2 = 15 gives the same 31-pixel window as ours. The 1 adds a border so
    // that windows at the page edge are filled, and the null pointers decline the intermediate
    // images.
    pixSauvolaBinarize(pix, kWindow / 2, 0.35f, 1, nullptr, nullptr, nullptr, &out);
    double tp = 0, fp = 0, fn = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x) {
            // Leptonica's set bit is ink, so there is no negation as in fMeasure.
            const bool b = GET_DATA_BIT(pixGetData(out) + y * pixGetWpl(out), x), t = truth.at(x, y);
            tp += b && t;
            fp += b && !t;
            fn += !b && t;
        }
    pixDestroy(&out);
    pixDestroy(&pix);
    return tp == 0 ? 0 : 200 * tp / (2 * tp + fp + fn);
}

}  // namespace

void printQuality() {
    std::printf("\nbinarization F-measure (%%) on generated degraded pages, 300 dpi\n");
    std::printf("%-26s %8s %8s %10s %10s %10s\n", "page", "clarity", "otsu", "sauvola.3", "sauvola.5",
                "lept.sauv");
    double sum[5] = {};
    const auto samples = pages::degradedPages();
    for (const auto& p : samples) {
        const quillon::Page grey = greyPage(p.image);
        // The order must match the column headings above, since the values are printed by
        // position.
        const double f[5] = {fMeasure(quillon::binarizeClarity(grey, 300), p.truth),
                             fMeasure(quillon::binarizeOtsu(grey), p.truth),
                             fMeasure(quillon::binarizeSauvola(grey, kWindow, 0.3), p.truth),
                             fMeasure(quillon::binarizeSauvola(grey, kWindow, 0.5), p.truth),
                             leptonicaSauvola(grey, p.truth)};
        std::printf("%-26s %8.2f %8.2f %10.2f %10.2f %10.2f\n", p.name.c_str(), f[0], f[1], f[2], f[3], f[4]);
        // Adding each score already divided by the page count leaves the mean in sum. With no
        // pages the loop never runs and the means print as 0.
        for (int i = 0; i < 5; ++i)
            sum[i] += f[i] / samples.size();
    }
    std::printf("%-26s %8.2f %8.2f %10.2f %10.2f %10.2f\n", "mean", sum[0], sum[1], sum[2], sum[3], sum[4]);
}

}  // namespace bench
