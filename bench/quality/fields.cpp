// fields.cpp — see fields.h.
#include "fields.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "random.h"

namespace quality {
namespace {

// Builds the float layers that give a generated page its uneven paper, light and stains. Value
// noise is the base: smoothNoise blends a grid of random values, fractalNoise sums that at several
// scales, and addStain and creaseLight take their slow unevenness from the sum. addStain and
// vignette change the layer passed in, while the other field functions return a new one. Every
// draw comes from a Random built on the caller's seed, so the order of draws is part of the
// result.
constexpr double kPi = 3.141592653589793;
constexpr int kEdgeHarmonics = 6;     // a stain's edge: a sum of this many waves around it
constexpr double kFibreCell = 3;      // pixels at 300 dpi: the paper's fibres take a stain unevenly
constexpr double kThinnestRim = 2;    // pixels at 300 dpi
constexpr double kStainEdge = 1.2;    // pixels at 300 dpi: how soft a stain's edge is
constexpr double kRimShare = 0.012;   // the tide line's width as a share of the radius
constexpr double kPatchLevel = 0.58;  // where the slow unevenness crosses this, a dried patch begins
constexpr double kPatchEdge = 0.006;  // how sharply, in units of the unevenness

// Slope and curvature are both zero at t = 0 and t = 1, so neighbouring grid cells join without a
// visible crease. For example, 0.25 gives about 0.10 and 0.5 gives 0.5.
double smoothStep(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Random bumps around a circle: periodic in the angle, so the edge closes on itself.
struct RaggedEdge {
    double amplitude[kEdgeHarmonics];
    double phase[kEdgeHarmonics];

    RaggedEdge(double roughness, Random& random) {
        for (int i = 0; i < kEdgeHarmonics; ++i) {
            // Higher waves get smaller bumps: at roughness 0.15 the first amplitude lies between
            // 0.045 and 0.15, the sixth between 0.0075 and 0.025.
            amplitude[i] = roughness * random.uniform(0.3, 1.0) / (1 + i);
            phase[i] = random.uniform(0, 2 * kPi);
        }
    }

    double scale(double angle) const {
        double s = 1;
        // Whole numbers of waves, 2 to 7 per turn, hide the jump of atan2 from pi to -pi. A single
        // wave per turn is left out, as it would mostly shift the circle sideways.
        for (int i = 0; i < kEdgeHarmonics; ++i)
            s += amplitude[i] * std::sin((i + 2) * angle + phase[i]);
        return s;
    }
};

}  // namespace

Layer smoothNoise(int width, int height, double cell, std::uint32_t seed) {
    Random random(seed);
    // Each pixel reads the grid point before it and the one after, so the grid must reach past the
    // last pixel. With width 100 and cell 30 there are 6 columns, and x = 99 reads columns 3 and
    // 4.
    const int gw = static_cast<int>(width / cell) + 3, gh = static_cast<int>(height / cell) + 3;
    std::vector<float> grid(static_cast<std::size_t>(gw) * gh);
    for (float& g : grid)
        g = static_cast<float>(random.uniform());
    Layer out(width, height);
    for (int y = 0; y < height; ++y) {
        const double gy = y / cell;
        const int iy = static_cast<int>(gy);
        const double ty = smoothStep(gy - iy);
        for (int x = 0; x < width; ++x) {
            const double gx = x / cell;
            const int ix = static_cast<int>(gx);
            const double tx = smoothStep(gx - ix);
            const float* g0 = &grid[static_cast<std::size_t>(iy) * gw + ix];
            const float* g1 = g0 + gw;
            const double top = g0[0] + (g0[1] - g0[0]) * tx, bottom = g1[0] + (g1[1] - g1[0]) * tx;
            out.at(x, y) = static_cast<float>(top + (bottom - top) * ty);
        }
    }
    return out;
}

Layer fractalNoise(int width, int height, double cell, int octaves, std::uint32_t seed) {
    Layer sum(width, height, 0.0f);
    double weight = 1, total = 0;
    // Stops early once a cell is smaller than a pixel: cell 3 with 4 octaves runs only at 3 and
    // 1.5. The first cell and the octave count must be at least 1, or the total stays 0 and the
    // division below has no valid result.
    for (int octave = 0; octave < octaves && cell >= 1; ++octave, cell /= 2, weight /= 2) {
        // A separate seed for each octave keeps the finer grids from repeating the coarse one's
        // values.
        const Layer layer = smoothNoise(width, height, cell, seed + 7919u * octave);
        for (std::size_t i = 0; i < sum.data.size(); ++i)
            sum.data[i] += static_cast<float>(weight * layer.data[i]);
        total += weight;
    }
    for (float& v : sum.data)
        v = static_cast<float>(v / total);
    return sum;
}

Layer blur(const Layer& layer, double sigma) {
    if (sigma <= 0)
        return layer;
    // Three sigmas hold nearly all of the Gaussian's weight; sigma 0.8 gives radius 3 and a kernel
    // of 7.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
    // The weights must add up to 1, so that a flat layer keeps its level.
    for (float& k : kernel)
        k = static_cast<float>(k / total);
    const int w = layer.width, h = layer.height;
    Layer across(w, h), out(w, h);
    std::vector<float> padded(w + 2 * radius);
    for (int y = 0; y < h; ++y) {
        const float* in = layer.row(y);
        for (int x = -radius; x < w + radius; ++x)
            padded[x + radius] = in[std::clamp(x, 0, w - 1)];
        float* to = across.row(y);
        for (int x = 0; x < w; ++x) {
            // padded is shifted by radius, so the window starting at index x is centred on pixel
            // x.
            const float* window = &padded[x];
            float s = 0;
            for (int i = 0; i <= 2 * radius; ++i)
                s += kernel[i] * window[i];
            to[x] = s;
        }
    }
    std::vector<float> sums(w);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int i = -radius; i <= radius; ++i) {
            // Reads from across and writes to out, because later rows still need the
            // unblurred-in-y values of earlier ones.
            const float* in = across.row(std::clamp(y + i, 0, h - 1));
            const float k = kernel[i + radius];
            for (int x = 0; x < w; ++x)
                sums[x] += k * in[x];
        }
        std::copy(sums.begin(), sums.end(), out.row(y));
    }
    return out;
}

Layer mirrored(const Layer& layer) {
    Layer out(layer.width, layer.height);
    for (int y = 0; y < layer.height; ++y)
        std::reverse_copy(layer.row(y), layer.row(y) + layer.width, out.row(y));
    return out;
}

void addStain(Layer& density, const Stain& stain) {
    Random random(stain.seed);
    const RaggedEdge edge(stain.roughness, random);
    const double px = stain.pixelScale;
    const double reach = stain.radius * (1 + 2 * stain.roughness) + 8 * px;
    const int x0 = std::max(0, static_cast<int>(stain.x - reach)),
              x1 = std::min(density.width, static_cast<int>(stain.x + reach));
    const int y0 = std::max(0, static_cast<int>(stain.y - reach)),
              y1 = std::min(density.height, static_cast<int>(stain.y + reach));
    // A stain wholly off the layer ends here, before the noise layers are given a zero or negative
    // size.
    if (x0 >= x1 || y0 >= y1)
        return;
    // The noise covers only the clipped box and is indexed from its corner, so moving x0 or y0
    // also moves the pattern within the stain.
    const Layer mottle = fractalNoise(x1 - x0, y1 - y0, std::max(4.0 * px, stain.radius / 4), 4, stain.seed + 1);
    const Layer fibres = fractalNoise(x1 - x0, y1 - y0, kFibreCell * px, 2, stain.seed + 2);
    const double rimWidth = stain.rimWidth > 0 ? stain.rimWidth : std::max(kThinnestRim * px, stain.radius * kRimShare);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double dx = x - stain.x, dy = y - stain.y;
            const double r = stain.radius * edge.scale(std::atan2(dy, dx));
            const double inside = r - std::hypot(dx, dy);  // pixels inside the edge
            if (inside < -3 * px)
                continue;
            // A logistic step: 0.5 exactly on the edge, rising towards 1 inside.
            const double body = 1 / (1 + std::exp(-inside / (kStainEdge * px)));
            const double slow = mottle.at(x - x0, y - y0);
            const double patch = 1 / (1 + std::exp(-(slow - kPatchLevel) / kPatchEdge));  // dried islands, sharp-edged
            // Noise in 0..1 is stretched to -1..1, so mottle and grain both lighten and darken,
            // while patches only add. With mottle 0.3, patches 0.3 and slow 0.7, m is about 1.42
            // before grain.
            const double m = 1 + stain.mottle * (2 * slow - 1) + stain.patches * patch +
                             stain.grain * (2 * fibres.at(x - x0, y - y0) - 1);
            // Zero, and so the rim's peak, falls one rimWidth inside the edge; on the edge itself
            // the rim is at about 0.61 of its strength.
            const double tide = inside / rimWidth - 1;  // the rim lies just inside the edge
            const double rim = stain.rim * std::exp(-0.5 * tide * tide);
            const double d = body * (stain.density * m + rim);
            float& v = density.at(x, y);
            // Adds to what is already there, so overlapping stains deepen each other up to 1.
            v = static_cast<float>(std::clamp(v + d, 0.0, 1.0));
        }
}

// A crease throws light on one side of its ridge and shade on the other, with a thin dark
// line along the fold itself; its strength fades towards the ends of the fold. Crumpled
// paper has many short creases in every direction over a slow, uneven swell.
Layer creaseLight(int width, int height, int creases, std::uint32_t seed, double pixelScale) {
    Random random(seed);
    Layer light = fractalNoise(width, height, width / 6.0, 3, seed + 11);
    for (float& v : light.data)
        v = 1.0f + 0.16f * (v - 0.5f);
    for (int c = 0; c < creases; ++c) {
        const double px = random.uniform(0, width), py = random.uniform(0, height);
        // Half a turn covers every direction of a line. As uy is then not negative, the lighter
        // side, where across > 0, never faces right.
        const double angle = random.uniform(0, kPi);
        const double ux = std::cos(angle), uy = std::sin(angle);
        const double halfLength = random.uniform(0.05, 0.4) * width;
        const double shade = random.uniform(0.02, 0.09), spread = random.uniform(4, 30) * pixelScale;
        const double fold = random.uniform(0.03, 0.14);
        // At five spreads the shade has dropped below 1 % of its peak, so cutting it off there
        // leaves no visible step.
        const double band = 5 * spread;
        const double reachX = std::abs(ux) * halfLength + band, reachY = std::abs(uy) * halfLength + band;
        const int x0 = std::max(0, static_cast<int>(px - reachX)),
                  x1 = std::min(width, static_cast<int>(px + reachX) + 1);
        const int y0 = std::max(0, static_cast<int>(py - reachY)),
                  y1 = std::min(height, static_cast<int>(py + reachY) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double along = (x - px) * ux + (y - py) * uy;
                const double across = -(x - px) * uy + (y - py) * ux;
                if (std::abs(across) > band || std::abs(along) > halfLength)
                    continue;
                // Fades over the last band of pixels at each end: with band 50, a point 25 pixels
                // from the end gets half strength. A fold with halfLength below band never reaches
                // full strength.
                const double ends = std::min(1.0, (halfLength - std::abs(along)) / band);
                const double side = (across > 0 ? 1 : -1) * shade * std::exp(-std::abs(across) / spread);
                const double line = fold * std::exp(-across * across / (2.0 * pixelScale * pixelScale));
                light.at(x, y) += static_cast<float>(ends * (side - line));
            }
    }
    return light;
}

Layer bindingShadow(int width, int height, float depth, double falloff) {
    Layer light(width, height);
    for (int y = 0; y < height; ++y) {
        // 0.4 * y comes first, which keeps the division by height out of integer arithmetic. The
        // reach grows from 0.8 of falloff at the top to nearly 1.2 at the bottom.
        const double reach = falloff * (0.8 + 0.4 * y / height);  // the page curls more towards one end
        for (int x = 0; x < width; ++x) {
            const double d = x / reach;
            light.at(x, y) = static_cast<float>(1.0 - depth * std::exp(-d * d));
        }
    }
    return light;
}

Layer slopedLight(int width, int height, double angleDegrees, float from, float to) {
    const double a = angleDegrees * kPi / 180, ux = std::cos(a), uy = std::sin(a);
    // lo and hi are the smallest and largest projections of the page's corners on the light's
    // direction, so t runs from 0 to 1 at any angle. At 180 degrees lo is -width and hi about 0,
    // which puts `from` at the right.
    const double lo = std::min(0.0, ux * width) + std::min(0.0, uy * height);
    const double hi = std::max(0.0, ux * width) + std::max(0.0, uy * height);
    Layer light(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double t = (x * ux + y * uy - lo) / (hi - lo);
            light.at(x, y) = static_cast<float>(from + (to - from) * t);
        }
    return light;
}

void vignette(Layer& light, float strength) {
    const double cx = light.width / 2.0, cy = light.height / 2.0, r = std::hypot(cx, cy);
    for (int y = 0; y < light.height; ++y)
        for (int x = 0; x < light.width; ++x) {
            // Dividing by half the diagonal makes d equal 1 at the corners: strength 0.3 leaves
            // 0.7 of the light there and 0.925 halfway out. It multiplies, so the layer must
            // already hold its light.
            const double d = std::hypot(x - cx, y - cy) / r;
            light.at(x, y) *= static_cast<float>(1 - strength * d * d);
        }
}

}  // namespace quality
