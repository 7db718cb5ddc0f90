// scan.cpp — see scan.h.
#include "scan.h"

#include <algorithm>
#include <cmath>

#include "fields.h"
#include "random.h"

namespace quality {
namespace {

// Computes what a scanner would record of a printed sheet, and apart from that the exact ink mask.
// For each channel scan() takes the light from reflected(), blurs it and lets level() add noise
// and round to 8 bits. The first ink gives the size, so the list must not be empty and the other
// layers in use must match it.
constexpr float kHalfCovered = 0.5f;

float channel(const Rgb& c, int which) {
    switch (which) {
    case 0:
        return c.r;
    case 1:
        return c.g;
    case 2:
        return c.b;
    default:
        return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;  // a grey page's one channel
    }
}

// An empty layer stands for an absent effect. Callers pass the neutral value: 1 for factors such
// as light, 0 for amounts such as stain.
float valueOr(const Layer& layer, std::size_t i, float otherwise) { return layer.empty() ? otherwise : layer.data[i]; }

// One channel of the sheet under the lamp, before the optics.
Layer reflected(const std::vector<Ink>& inks, const Look& look, int which, int width, int height) {
    Layer out(width, height);
    const float paper = channel(look.paper, which), stain = channel(look.stainTint, which);
    const float verso = channel(look.versoInk, which);
    for (std::size_t i = 0; i < out.data.size(); ++i) {
        float v = 255.0f * valueOr(look.light, i, 1.0f) * paper * valueOr(look.paperTone, i, 1.0f);
        v *= 1.0f - valueOr(look.stain, i, 0.0f) * (1.0f - stain);
        v *= 1.0f - valueOr(look.verso, i, 0.0f) * (1.0f - verso);
        // Inks multiply the light that is left, so overlaps darken: coverage 0.5 with an ink
        // channel of 0.2 gives a factor of 0.6, and 200 becomes 120.
        for (const Ink& ink : inks) {
            const float covered = ink.coverage.data[i] * valueOr(ink.strength, i, 1.0f);
            v *= 1.0f - covered * (1.0f - channel(ink.colour, which));
        }
        out.data[i] = v;
    }
    return out;
}

std::uint8_t level(float v, Random& random, float noise) {
    // Clamping comes before the cast, or 260 would wrap to 4.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v + noise * random.normal()), 0L, 255L));
}

}  // namespace

Page scan(const std::vector<Ink>& inks, const Look& look, int dpi) {
    const int width = inks.front().coverage.width, height = inks.front().coverage.height;
    // One seeded generator serves the whole page, so the order of draws is part of the result.
    Random random(look.seed);
    Page page;
    page.dpi = dpi;
    if (!look.colour) {
        // Channel 3 selects the weighted grey. Noise comes after the blur and is therefore not
        // smoothed by it.
        const Layer grey = blur(reflected(inks, look, 3, width, height), look.blur);
        page.grey = Grey(width, height);
        for (std::size_t i = 0; i < grey.data.size(); ++i)
            page.grey.data[i] = level(grey.data[i], random, look.noise);
        return page;
    }
    const Layer r = blur(reflected(inks, look, 0, width, height), look.blur);
    const Layer g = blur(reflected(inks, look, 1, width, height), look.blur);
    const Layer b = blur(reflected(inks, look, 2, width, height), look.blur);
    page.colour = Plane<Rgb8>(width, height);
    for (std::size_t i = 0; i < r.data.size(); ++i) {
        Rgb8& c = page.colour.data[i];
        c.r = level(r.data[i], random, look.noise);
        c.g = level(g.data[i], random, look.noise);
        c.b = level(b.data[i], random, look.noise);
    }
    page.grey = greyOf(page.colour);
    return page;
}

Mask truthOf(const std::vector<Ink>& inks) {
    Mask truth(inks.front().coverage.width, inks.front().coverage.height, 0);
    // Strength and look play no part here: faint ink counts in full where it covers half a pixel.
    for (const Ink& ink : inks)
        for (std::size_t i = 0; i < truth.data.size(); ++i)
            truth.data[i] |= ink.coverage.data[i] >= kHalfCovered;
    return truth;
}

}  // namespace quality
