// threshold_global.cpp — one threshold for the whole page (fixed, Otsu), and the choice of
// method for the output=bw step.
//
//   binarizeFixed, binarizeOtsu, binarize, localWindowSide, packRowPerPixel
#include <cmath>

#include "quillon/image/binarize.h"
#include "quillon/image/bit_order.h"
#include "quillon/image/grey.h"
#include "quillon/image/histogram.h"
#include "quillon/image/resolution.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace {
// Reduces a page to one bit per pixel. binarize first gets an 8-bit grey page, then hands it to a
// single method picked from the settings. The fixed and Otsu methods settle on one level for the
// whole page, while packRowPerPixel serves the Sauvola path, where each pixel has its own
// threshold.
constexpr double kWindowInches = 0.1;
constexpr int kSmallestWindow = 3;
}  // namespace

Page binarizeFixed(const Page& grey, int level) {
    // Below `level` is black: level 0 keeps everything white, 256 would blacken everything.
    return packBits(grey, level - 1);
}

Page binarizeOtsu(const Page& grey) { return packBits(grey, otsuThreshold(levelHistogram(grey, 1))); }

int localWindowSide(const Settings& settings, int dpi) {
    int side = static_cast<int>(settings.binarizeWindow);
    // Zero means the side follows the resolution: 300 dpi gives 30, which the last step makes 31.
    if (side == 0)
        side = dpi > 0 ? static_cast<int>(std::lround(dpi * kWindowInches)) : kWindowWithoutDpi;
    if (side < kSmallestWindow)
        side = kSmallestWindow;
    // Setting the low bit makes the side odd, so the window has a centre pixel.
    return side | 1;
}

Page binarize(const Page& page, const Settings& settings) {
    Page converted;
    if (page.bpp != 8) {
        converted = toGrey(page);
        if (!converted.pixels)
            return converted;
    }
    // Refers to the caller's page when it is already grey, so no pixels are copied.
    const Page& grey = page.bpp == 8 ? page : converted;
    // Takes precedence over binarizeMethod.
    if (settings.advancedClarity)
        return binarizeClarity(grey);
    switch (settings.binarizeMethod) {
    case BinarizeMethod::Fixed:
        return binarizeFixed(grey, static_cast<int>(std::lround(settings.binarizeThreshold)));
    case BinarizeMethod::Sauvola:
        return binarizeSauvola(grey, localWindowSide(settings, page.xDpi), settings.binarizeK);
    case BinarizeMethod::Otsu:
        return binarizeOtsu(grey);
    default:
        return binarizeAdaptive(grey);
    }
}

void packRowPerPixel(const std::uint8_t* levels, const std::int16_t* thresholds, int width, std::uint8_t* bits) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x));
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + x));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + x + 8));
        // Levels are widened with zeros because the thresholds are signed 16-bit; a level equal to
        // its threshold stays black.
        const __m128i white0 = _mm_cmpgt_epi16(_mm_unpacklo_epi8(v, zero), t0);
        const __m128i white1 = _mm_cmpgt_epi16(_mm_unpackhi_epi8(v, zero), t1);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(white0, white1)));
        // The mask has the leftmost pixel in its lowest bit, the output byte in its highest.
        bits[x >> 3] = kReversedBits[mask & 0xff];
        bits[(x >> 3) + 1] = kReversedBits[mask >> 8];
    }
#endif
    // Finishes the row, or does all of it without SSE2. At width 21 the last byte holds 5 pixels
    // and 3 white padding bits; testing the width first avoids reading past the row.
    for (; x < width; x += 8) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i)
            byte = (byte << 1) | (x + i >= width || levels[x + i] > thresholds[x + i] ? 1u : 0u);
        bits[x >> 3] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace quillon
