// scan.h — what a scanner sees of a printed sheet.
//
//   scan(inks, look, dpi)   the page a method is given, grey or colour
//   truthOf(inks)           the exact ink mask: every pixel at least half covered by ink
//
// Light is multiplied, never added: a pixel's level is the light falling on it times the
// paper's reflectance times every layer over the paper (stains, the verso's ink seen
// through, the ink itself), each a factor between its full strength and 1. So a stain or a
// shadow darkens the ink under it as much as the paper. Optics (a Gaussian) blur the result
// and the sensor's noise comes last, before the levels are rounded.
#pragma once

#include <cstdint>
#include <vector>

#include "planes.h"

namespace quality {

struct Rgb {
    float r = 1, g = 1, b = 1;
};

struct Ink {
    Layer coverage;  // 0..1, from the drawing
    Rgb colour;      // factor of a full layer of this ink
    Layer strength;  // 0..1, how much ink took; empty: all of it
};

struct Look {
    Rgb paper{0.92f, 0.92f, 0.92f};   // reflectance of bare paper
    Layer paperTone;                  // multiplies the paper (mottle, grain); empty: 1
    Layer stain;                      // stain density 0..1; empty: none
    Rgb stainTint{0.6f, 0.6f, 0.6f};  // factor of a full stain
    Layer verso;                      // the other side's ink as seen through; empty: none
    Rgb versoInk{0.6f, 0.6f, 0.6f};   // factor where the verso is fully inked
    Layer light;                      // illumination; empty: 1
    float blur = 0.7f;                // optics, Gaussian sigma in pixels
    float noise = 2.0f;               // sensor noise, deviation in levels
    bool colour = false;              // give the methods a colour page
    std::uint32_t seed = 1;
};

Page scan(const std::vector<Ink>& inks, const Look& look, int dpi);
Mask truthOf(const std::vector<Ink>& inks);

}  // namespace quality
