// leptonica_bench.cpp — Leptonica's nearest functions on the same pixels.
#include <leptonica/allheaders.h>

#include <cstring>
#include <map>
#include <memory>

#include "bench_pages.h"
#include "bench_registry.h"

namespace bench {
namespace {

// Leptonica keeps 32-bit words with the leftmost pixel in the high byte, and 1 as black
// in 1-bit images, so the page is converted once, outside the timing.
PIX* toPix(const quillon::Page& page) {
    const int depth = page.bpp == 24 ? 32 : page.bpp;
    PIX* pix = pixCreate(page.width, page.height, depth);
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* in = page.row(y);
        for (int x = 0; x < page.width; ++x) {
            l_uint32* line = pixGetData(pix) + y * pixGetWpl(pix);
            if (page.bpp == 8) {
                SET_DATA_BYTE(line, x, in[x]);
            } else if (page.bpp == 24) {
                // The page stores blue first and composeRGBPixel wants red first, hence the
                // offsets 2, 1, 0.
                composeRGBPixel(in[3 * x + 2], in[3 * x + 1], in[3 * x], line + x);
            } else if (!((in[x >> 3] >> (7 - (x & 7))) & 1)) {
                // Only ink is written, because pixCreate hands back zeroed data and 0 is already
                // white here.
                SET_DATA_BIT(line, x);
            }
        }
    }
    return pix;
}

// Converts a source's page on first use and hands the same image to every task that names that
// source. The cache keeps ownership, so callers must neither change nor destroy what they get.
PIX* pixOf(const quillon::Page& (*source)()) {
    static std::map<const quillon::Page& (*)(), PIX*> converted;
    // A new key gets a null pointer, and the reference lets the assignment below store straight
    // into the map.
    PIX*& pix = converted[source];
    if (!pix)
        pix = toPix(source());
    return pix;
}

// The wrapper destroys whatever `run` returns, so `run` must give back an image of its own and
// never the cached input. Both function pointers are captured by value, since the task runs after
// this call has returned.
void addLept(const std::string& task, const quillon::Page& (*source)(), PIX* (*run)(PIX* in)) {
    add(
        task + "/leptonica", [] {},
        [source, run] {
            PIX* out = run(pixOf(source));
            pixDestroy(&out);
        });
}

}  // namespace

void registerLeptonica() {
    setMsgSeverity(L_SEVERITY_ERROR);
    addLept("otsu grey", a4Grey, [](PIX* in) {
        PIX* out = nullptr;
        // A tile as large as the image, with no smoothing of thresholds between tiles, gives one
        // global Otsu threshold.
        pixOtsuAdaptiveThreshold(in, in->w, in->h, 0, 0, 0.0f, nullptr, &out);
        return out;
    });
    addLept("local mean-var grey w31", a4Grey, [](PIX* in) {
        PIX* out = nullptr;
        // Leptonica takes the half-width: 15 means a window of 2 * 15 + 1 = 31 pixels, the w31 of
        // the task name. The work is split into 2 by 2 tiles.
        pixSauvolaBinarizeTiled(in, 15, 0.3f, 2, 2, nullptr, &out);
        return out;
    });
    // The background divided out, then one threshold: the nearest to both of ours.
    const auto flattenThenThreshold = [](PIX* in) {
        PIX* norm = pixBackgroundNormSimple(in, nullptr, nullptr);
        // Pixels darker than 160 after the normalisation turn black.
        PIX* out = pixThresholdToBinary(norm, 160);
        pixDestroy(&norm);
        return out;
    };
    addLept("clarity grey", a4Grey, flattenThenThreshold);
    addLept("adaptive grey", a4Grey, flattenThenThreshold);
    // The sample page can be without pixels, and then its tasks are not registered.
    if (sampleStainedGrey().pixels) {
        addLept("clarity stained sample", sampleStainedGrey, flattenThenThreshold);
        addLept("adaptive stained sample", sampleStainedGrey, flattenThenThreshold);
    }
    addLept("sharpen grey", a4Grey, [](PIX* in) { return pixUnsharpMasking(in, 2, 0.5f); });
    addLept("sharpen colour", a4Colour, [](PIX* in) { return pixUnsharpMasking(in, 2, 0.5f); });
    // Keeps 8-connected components whose width or height is above 5: a 5 by 5 speck goes, a 6 by 2
    // stroke stays.
    addLept("despeckle bits", a4Bits,
            [](PIX* in) { return pixSelectBySize(in, 5, 5, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GT, nullptr); });
}

}  // namespace bench
