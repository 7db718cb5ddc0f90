// page_maker.h — generated pages with known answers for the engine's tests.
//
//   Image                      pixels in the C interface's forms, with a QuillonImage view
//   Scene                      a page's ink mask (the truth) and how to render it:
//     addText(scene, box, ...)   glyph-like strokes drawn procedurally (bars, diagonals,
//                                bowls) in lines, so no font is needed
//   render(scene, paper, ink, noise, seed, blur)   a grey page: paper(x, y) level where
//                                there is no ink, ink(x, y) level where there is, blurred
//                                by a Gaussian of sigma `blur` (ink spread, optics), plus noise
//   softMask(scene, sigma)     the ink mask blurred, 0..1: for bleed-through and smudges
//   fMeasure(bw, truth)        F-measure in percent of a 1-bit page's black against the truth
//
// Every generator is deterministic (a fixed-seed generator per call).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/quillon.h"

namespace pages {

struct Image {
    int width = 0, height = 0, bpp = 8, dpi = 300;
    int stride = 0;
    std::vector<std::uint8_t> data;
    std::vector<unsigned char*> rows;

    Image() = default;
    Image(int w, int h, int depth, int resolution = 300);
    Image(const Image& other);
    Image& operator=(const Image& other);

    std::uint8_t* row(int y) { return data.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* row(int y) const { return data.data() + static_cast<std::size_t>(y) * stride; }
    QuillonImage record();
    std::uint8_t grey(int x, int y) const { return row(y)[x]; }
    bool black(int x, int y) const { return !((row(y)[x >> 3] >> (7 - (x & 7))) & 1); }
    void fill(std::uint8_t value);

private:
    void relink();
};

// Copies an engine output record into an Image (rows may be anywhere).
Image fromRecord(const QuillonImage& out);

struct Scene {
    int width = 0, height = 0;
    std::vector<std::uint8_t> ink;  // 1 where the truth has ink
    bool at(int x, int y) const { return ink[static_cast<std::size_t>(y) * width + x] != 0; }
};

Scene blankScene(int width, int height);
// Lines of glyphs in the box [left, top, right, bottom), glyphs `size` pixels high with
// strokes `stroke` wide; `seed` picks the glyphs.
void addText(Scene& scene, int left, int top, int right, int bottom, int size, int stroke,
             unsigned seed);
void addDot(Scene& scene, int cx, int cy, int radius);

using Field = std::function<double(int x, int y)>;
Image render(const Scene& scene, const Field& paper, const Field& ink, double noise, unsigned seed,
             double blur = 0);
std::vector<float> softMask(const Scene& scene, double sigma);
Scene mirrored(const Scene& scene);
Image toColour(const Image& grey, double blueScale, double greenScale, double redScale);

int inkPixels(const Scene& scene);
double fMeasure(const Image& bw, const Scene& truth);

}  // namespace pages
