// fields.h — smooth fields that shape the paper, the light and the ink of generated pages.
//
//   smoothNoise(w, h, cell, seed)              value noise in 0..1 with features of ~cell px
//   fractalNoise(w, h, cell, octaves, seed)    smoothNoise summed over halving cells, 0..1
//   blur(layer, sigma)                          separable Gaussian, edges held
//   mirrored(layer)                             left-right mirror: the verso seen through
//   addStain(layer, stain)                      a blot with a ragged edge and a darker rim
//   creaseLight(w, h, creases, seed, scale)     the light on crumpled paper: folds and creases
//   bindingShadow(w, h, depth, falloff)         light falling off towards a binding at the left
//   slopedLight(w, h, angle, from, to)          light falling off across the page
//   vignette(layer, strength)                   corners darker, as a lamp or a lens makes them
//
// All of them work on whole layers: a page is made once per run, so clarity wins over speed.
#pragma once

#include <cstdint>

#include "planes.h"

namespace quality {

Layer smoothNoise(int width, int height, double cell, std::uint32_t seed);
Layer fractalNoise(int width, int height, double cell, int octaves, std::uint32_t seed);
Layer blur(const Layer& layer, double sigma);
Layer mirrored(const Layer& layer);

struct Stain {
    double x = 0, y = 0;      // centre, pixels
    double radius = 100;      // pixels
    float density = 0.3f;     // inside, 0..1
    float rim = 0.2f;         // extra density along the edge, where a drying drop leaves more
    double rimWidth = 0;      // pixels; 0: a thin tide line, in proportion to the radius
    float roughness = 0.15f;  // how far the edge wanders, as a share of the radius
    float mottle = 0.2f;      // slow unevenness inside, as a share of `density`
    float grain = 0.0f;       // the fibres' fine unevenness, as a share of `density`
    float patches = 0.0f;     // sharp-edged darker islands where the stain dried last, same share
    std::uint32_t seed = 1;
    double pixelScale = 1;  // pixels per pixel at 300 dpi, for the edge's softness and the fibres
};
void addStain(Layer& density, const Stain& stain);

Layer creaseLight(int width, int height, int creases, std::uint32_t seed, double pixelScale);
Layer bindingShadow(int width, int height, float depth, double falloff);
Layer slopedLight(int width, int height, double angleDegrees, float from, float to);
void vignette(Layer& light, float strength);

}  // namespace quality
