// methods.cpp — see methods.h.
#include "methods.h"

#include <cjson/cJSON.h>
#include <leptonica/allheaders.h>

#include <cmath>
#include <memory>

#include "engine/quillon.h"

namespace quality {
namespace {

// Runs each binarization on a Page and returns an ink mask of the page's size with a note. Two
// methods send a settings line to the engine; the others convert the grey plane with pixOf, call
// Leptonica, and turn its 1-bit image back into a mask through fromPix. Failures that are detected
// do not throw: they give an empty mask and a note with the reason. startEngine has to run before
// the engine's methods, and methods() is the table through which callers reach them all.
constexpr const char* kClarityLine =
    "output=bw CBinarize.Do_Adv_Clarity.Bool=1 intelligent_contrast_enabled=0 intelligent_brightness_enabled=0";
constexpr const char* kAdaptiveLine =
    "output=bw CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=adaptive intelligent_contrast_enabled=0 "
    "intelligent_brightness_enabled=0";
// Bytes for the engine's JSON reply. The same constant sizes the buffer and tells the engine its
// capacity, so the two cannot drift apart.
constexpr int kResultSize = 1 << 16;

constexpr int kFixedWindow = 31;
constexpr int kWindowWithoutDpi = 31;
constexpr float kSauvolaSoft = 0.2f;
constexpr float kSauvolaHard = 0.34f;
constexpr int kFixedThreshold = 128;

constexpr int kContrastTile = 100;
constexpr int kContrastMinDiff = 55;
constexpr int kContrastSmoothing = 1;
constexpr int kOtsuTile = 2000;
constexpr float kOtsuScoreFraction = 0.1f;

// The mask has the page's size but no ink, so callers can still compare it pixel by pixel; only
// the note tells it from a page found blank.
Outcome failed(int width, int height, std::string why) { return {Mask(width, height, 0), std::move(why)}; }

// Joins the strings under "Front Side", "Warnings" with "; ". cJSON's lookups and its array loop
// accept null, so a reply that does not parse, or has no warnings, gives an empty string.
std::string warningsOf(const char* result) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(result), cJSON_Delete);
    const cJSON* warnings =
        cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root.get(), "Front Side"), "Warnings");
    std::string out;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, warnings) {
        if (!cJSON_IsString(item))
            continue;
        out += out.empty() ? "" : "; ";
        out += item->valuestring;
    }
    return out;
}

Outcome engine(const Page& page, const char* line) {
    const int w = page.grey.width, h = page.grey.height;
    // These vectors own the memory that `in` merely points to, so they must live until the engine
    // call returns.
    std::vector<std::uint8_t> bgr;
    std::vector<unsigned char*> rows(h);
    QuillonImage in{};
    if (page.isColour()) {
        bgr.resize(static_cast<std::size_t>(w) * h * 3);
        for (std::size_t i = 0; i < page.colour.data.size(); ++i) {
            // The engine takes colour as interleaved blue, green, red, so the page's channels are
            // swapped round here.
            bgr[3 * i] = page.colour.data[i].b;
            bgr[3 * i + 1] = page.colour.data[i].g;
            bgr[3 * i + 2] = page.colour.data[i].r;
        }
        for (int y = 0; y < h; ++y)
            rows[y] = bgr.data() + static_cast<std::size_t>(y) * w * 3;
    } else {
        for (int y = 0; y < h; ++y)
            rows[y] = const_cast<unsigned char*>(page.grey.row(y));  // the engine only reads its input
    }
    in.rows = rows.data();
    in.width = w;
    in.height = h;
    in.bpp = page.isColour() ? 24 : 8;
    in.samplesPerPixel = page.isColour() ? 3 : 1;
    // Rows are packed without padding: a colour page 2480 pixels wide has 7440 bytes per row.
    in.bytesPerRow = w * in.samplesPerPixel;
    in.xDpi = in.yDpi = page.dpi;
    const std::string ops = std::string(line) + "\r\n";
    std::vector<char> result(kResultSize);
    QuillonImage out{};
    const int status = Quillon_ProcessPage(ops.c_str(), result.data(), kResultSize, &in, &out, 0, 0, 0, 0, 0, 0);
    if (status != QUILLON_OK)
        return failed(w, h, "engine status " + std::to_string(status));
    Outcome outcome{Mask(w, h, 0), warningsOf(result.data())};
    // The copy below indexes the output by the page's own size, so a result of another size or
    // depth must be turned away first. Its note replaces any warnings.
    if (out.bpp != 1 || out.width != w || out.height != h) {
        outcome.note = "engine gave " + std::to_string(out.bpp) + "-bit " + std::to_string(out.width) + " x " +
                       std::to_string(out.height) + " instead of a 1-bit page of the same size";
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                outcome.ink.at(x, y) = !((out.rows[y][x >> 3] >> (7 - (x & 7))) & 1);
    }
    Quillon_ReleaseImage(&out);
    return outcome;
}

using PixPtr = std::unique_ptr<PIX, void (*)(PIX*)>;

// pixDestroy wants the address of the pointer, hence the small adapter. unique_ptr skips its
// deleter on null, so a failed Leptonica call can be wrapped as it is.
PixPtr owned(PIX* pix) {
    return PixPtr(pix, [](PIX* p) { pixDestroy(&p); });
}

PixPtr pixOf(const Grey& grey) {
    PixPtr pix = owned(pixCreate(grey.width, grey.height, 8));
    for (int y = 0; y < grey.height; ++y) {
        // Leptonica pads rows to whole 32-bit words and counts them in words, so a row 10 pixels
        // wide takes 3 words.
        l_uint32* line = pixGetData(pix.get()) + static_cast<std::size_t>(y) * pixGetWpl(pix.get());
        const std::uint8_t* in = grey.row(y);
        for (int x = 0; x < grey.width; ++x)
            SET_DATA_BYTE(line, x, in[x]);
    }
    return pix;
}

// Leptonica's 1-bit images hold 1 for black.
Outcome fromPix(PIX* bits, const Grey& grey, const char* what) {
    // Takes ownership before any check, so every return frees the image. Callers must not destroy
    // `bits` themselves.
    PixPtr held = owned(bits);
    if (!bits || pixGetDepth(bits) != 1 || static_cast<int>(pixGetWidth(bits)) != grey.width ||
        static_cast<int>(pixGetHeight(bits)) != grey.height)
        return failed(grey.width, grey.height, std::string(what) + " failed");
    Outcome out{Mask(grey.width, grey.height), {}};
    for (int y = 0; y < grey.height; ++y) {
        const l_uint32* line = pixGetData(bits) + static_cast<std::size_t>(y) * pixGetWpl(bits);
        for (int x = 0; x < grey.width; ++x)
            out.ink.at(x, y) = GET_DATA_BIT(line, x);
    }
    return out;
}

// The result is halved in sauvola, so the effective width is 2 * (window / 2) + 1: 250 dpi gives
// 25, half 12 and a window of 25 pixels.
int tenthOfAnInch(int dpi) { return dpi > 0 ? static_cast<int>(std::lround(dpi / 10.0)) : kWindowWithoutDpi; }

Outcome sauvola(const Page& page, int window, float k) {
    PIX* bits = nullptr;
    // The temporary PIX lives until the end of this statement, long enough for the call. The
    // argument 1 asks for an added border, which keeps the output at full page size. The status is
    // not needed: on failure `bits` stays null and fromPix reports it.
    pixSauvolaBinarize(pixOf(page.grey).get(), window / 2, k, 1, nullptr, nullptr, nullptr, &bits);
    return fromPix(bits, page.grey, "pixSauvolaBinarize");
}

Outcome otsu(const Page& page) {
    const PixPtr pix = pixOf(page.grey);
    PIX* bits = nullptr;
    // Tiles as large as the page leave a single tile, and so one threshold for the whole page.
    pixOtsuAdaptiveThreshold(pix.get(), page.grey.width, page.grey.height, 0, 0, 0.0f, nullptr, &bits);
    return fromPix(bits, page.grey, "pixOtsuAdaptiveThreshold");
}

Outcome recipe(const Page& page) {
    const PixPtr pix = pixOf(page.grey);
    // The background is evened out before the contrast is stretched, and the threshold comes last.
    // Each step checks its result, because the next one reads it.
    const PixPtr flat = owned(pixBackgroundNormSimple(pix.get(), nullptr, nullptr));
    if (!flat)
        return failed(page.grey.width, page.grey.height, "pixBackgroundNormSimple failed");
    const PixPtr stretched = owned(pixContrastNorm(nullptr, flat.get(), kContrastTile, kContrastTile, kContrastMinDiff,
                                                   kContrastSmoothing, kContrastSmoothing));
    if (!stretched)
        return failed(page.grey.width, page.grey.height, "pixContrastNorm failed");
    PIX* bits = nullptr;
    pixOtsuAdaptiveThreshold(stretched.get(), kOtsuTile, kOtsuTile, 0, 0, kOtsuScoreFraction, nullptr, &bits);
    return fromPix(bits, page.grey, "pixOtsuAdaptiveThreshold");
}

Outcome fixed(const Page& page) {
    return fromPix(pixThresholdToBinary(pixOf(page.grey).get(), kFixedThreshold), page.grey, "pixThresholdToBinary");
}

}  // namespace

void startEngine() {
    QuillonInit block{};
    // The block carries its own size; all its other fields stay zero.
    block.size = sizeof block;
    Quillon_Init(block);
    // Leptonica then prints errors only, so its warnings and info messages stay out of the output.
    setMsgSeverity(L_SEVERITY_ERROR);
}

const std::vector<Method>& methods() {
    // Built on the first call and kept for the whole run, so references to it stay valid. `run` is
    // a plain function pointer: a lambda added here must not capture anything.
    static const std::vector<Method> list = {
        {"clarity", [](const Page& p) { return engine(p, kClarityLine); }},
        {"adaptive", [](const Page& p) { return engine(p, kAdaptiveLine); }},
        {"otsu", otsu},
        {"sv.20/31", [](const Page& p) { return sauvola(p, kFixedWindow, kSauvolaSoft); }},
        {"sv.20/.1in", [](const Page& p) { return sauvola(p, tenthOfAnInch(p.dpi), kSauvolaSoft); }},
        {"sv.34/31", [](const Page& p) { return sauvola(p, kFixedWindow, kSauvolaHard); }},
        {"sv.34/.1in", [](const Page& p) { return sauvola(p, tenthOfAnInch(p.dpi), kSauvolaHard); }},
        {"recipe", recipe},
        {"fixed128", fixed},
    };
    return list;
}

}  // namespace quality
