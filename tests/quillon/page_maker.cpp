// page_maker.cpp — see page_maker.h.
#include "page_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace pages {

// A row is rounded up to whole 32-bit words: 37 pixels of 1 bit give 68 / 32 = 2 words, so 8
// bytes. data is sized from stride, so stride must stay declared before it in the class. The zeros
// make a new page black at every depth.
Image::Image(int w, int h, int depth, int resolution)
    : width(w), height(h), bpp(depth), dpi(resolution), stride(((w * depth + 31) / 32) * 4),
      data(static_cast<std::size_t>(stride) * h, 0) {
    relink();
}

// rows holds pointers into this object's own data, so a memberwise copy would leave them pointing
// into the other image's buffer. relink() rebuilds them once data is in place.
Image::Image(const Image& other)
    : width(other.width), height(other.height), bpp(other.bpp), dpi(other.dpi),
      stride(other.stride), data(other.data) {
    relink();
}

Image& Image::operator=(const Image& other) {
    width = other.width;
    height = other.height;
    bpp = other.bpp;
    dpi = other.dpi;
    stride = other.stride;
    data = other.data;
    relink();
    return *this;
}

// Needed whenever data may have moved or height or stride has changed; until then the old pointers
// in rows are stale.
void Image::relink() {
    rows.resize(height);
    for (int y = 0; y < height; ++y)
        rows[y] = row(y);
}

// The record borrows: its row pointers lead into data, so this Image must outlive it and the
// buffer must not be replaced meanwhile.
QuillonImage Image::record() {
    QuillonImage r{};
    r.rows = rows.data();
    r.height = height;
    r.width = width;
    r.bytesPerRow = stride;
    r.samplesPerPixel = bpp == 24 ? 3 : 1;
    r.bpp = bpp;
    r.xDpi = dpi;
    r.yDpi = dpi;
    return r;
}

void Image::fill(std::uint8_t value) { std::fill(data.begin(), data.end(), value); }

Image fromRecord(const QuillonImage& out) {
    Image img(out.width, out.height, out.bpp, out.xDpi);
    // Just the bytes that hold pixels are copied, as the source's row length may differ from ours:
    // 10 pixels of 1 bit take 17 / 8 = 2 bytes. The padding stays zero.
    const int used = (out.width * out.bpp + 7) / 8;
    for (int y = 0; y < out.height; ++y)
        std::memcpy(img.row(y), out.rows[y], used);
    return img;
}

Scene blankScene(int width, int height) {
    Scene s;
    s.width = width;
    s.height = height;
    s.ink.assign(static_cast<std::size_t>(width) * height, 0);
    return s;
}

namespace {

// Marks the pixels whose centre lies within radius, clipped to the page, so shapes may run over
// the edge. On a whole-numbered centre radius 0 marks one pixel and radius 1 five: the centre and
// its four neighbours.
void stamp(Scene& s, double x, double y, double radius) {
    const int x0 = static_cast<int>(std::floor(x - radius)), x1 = static_cast<int>(std::ceil(x + radius));
    const int y0 = static_cast<int>(std::floor(y - radius)), y1 = static_cast<int>(std::ceil(y + radius));
    for (int yy = std::max(0, y0); yy <= std::min(s.height - 1, y1); ++yy)
        for (int xx = std::max(0, x0); xx <= std::min(s.width - 1, x1); ++xx)
            if ((xx - x) * (xx - x) + (yy - y) * (yy - y) <= radius * radius)
                s.ink[static_cast<std::size_t>(yy) * s.width + xx] = 1;
}

void line(Scene& s, double x0, double y0, double x1, double y1, double radius) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    // About two discs per pixel of length leave no gaps; at least one step keeps i / steps defined
    // when both ends coincide.
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        stamp(s, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius);
    }
}

void arc(Scene& s, double cx, double cy, double rx, double ry, double from, double to, double radius) {
    // The step count grows with radius and angle, which keeps neighbouring discs about a pixel
    // apart at most. y grows downwards, so angles from pi to 2 pi draw the upper half.
    const int steps = std::max(8, static_cast<int>((rx + ry) * std::abs(to - from)));
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        stamp(s, cx + rx * std::cos(a), cy + ry * std::sin(a), radius);
    }
}

// One glyph in the box [x, x + w) x [y, y + h): two or three strokes from a small repertoire.
void glyph(Scene& s, double x, double y, double w, double h, double r, std::mt19937& rng) {
    const double pi = 3.14159265358979;
    // One random sequence runs through a whole addText() call, so an added or dropped draw changes
    // the glyphs after it. The same stroke may be picked twice.
    std::uniform_int_distribution<int> pick(0, 6);
    const int strokes = 2 + static_cast<int>(rng() % 2);
    for (int i = 0; i < strokes; ++i) {
        switch (pick(rng)) {
        case 0: line(s, x + r, y + r, x + r, y + h - r, r); break;                 // left stem
        case 1: line(s, x + w - r, y + h * 0.4, x + w - r, y + h - r, r); break;   // short stem
        case 2: line(s, x + r, y + h * 0.5, x + w - r, y + h * 0.5, r); break;     // bar
        case 3: line(s, x + r, y + h - r, x + w - r, y + r, r); break;             // diagonal
        case 4: arc(s, x + w / 2, y + h * 0.65, w / 2 - r, h * 0.35 - r, 0, 2 * pi, r); break;  // bowl
        case 5: arc(s, x + w / 2, y + h * 0.4, w / 2 - r, h * 0.4 - r, pi, 2 * pi, r); break;   // arch
        default: line(s, x + r, y + h - r, x + w - r, y + h - r, r); break;        // base
        }
    }
}

}  // namespace

void addText(Scene& scene, int left, int top, int right, int bottom, int size, int stroke,
             unsigned seed) {
    std::mt19937 rng(seed);
    const double r = stroke / 2.0;
    const double w = size * 0.6, gap = size * 0.15, lineGap = size * 0.6;
    // Size 14 gives glyphs 8.4 wide and a line pitch of 22.4. A box from 500 to 520 holds one
    // line: the first ends at 514, the next would end at 536.4. What would cross the right or
    // bottom side is left out, not cut.
    for (double y = top; y + size <= bottom; y += size + lineGap) {
        for (double x = left; x + w <= right;) {
            if (rng() % 6 == 0) {  // a space between words
                x += w;
                continue;
            }
            glyph(scene, x, y, w, size, r, rng);
            x += w + gap;
        }
    }
}

void addDot(Scene& scene, int cx, int cy, int radius) { stamp(scene, cx, cy, radius); }

namespace {

std::vector<float> gaussianKernel(double sigma) {
    // Three sigmas to each side hold nearly all the weight: sigma 1 gives 7 entries. sigma must be
    // above 0, which the callers check before they blur.
    const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[i + r] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    // Scaled to a sum of 1, so that even areas keep their level.
    for (auto& v : k)
        v /= sum;
    return k;
}

void blurInPlace(std::vector<float>& v, int width, int height, double sigma) {
    const auto k = gaussianKernel(sigma);
    const int r = static_cast<int>(k.size() / 2);
    // The Gaussian splits into a pass along rows and one along columns. The first writes to tmp,
    // as writing into v would mix in neighbours already blurred. Past the page's sides the nearest
    // edge pixel is repeated, so borders do not darken.
    std::vector<float> tmp(v.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[i + r] * v[static_cast<std::size_t>(y) * width + std::clamp(x + i, 0, width - 1)];
            tmp[static_cast<std::size_t>(y) * width + x] = s;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[i + r] * tmp[static_cast<std::size_t>(std::clamp(y + i, 0, height - 1)) * width + x];
            v[static_cast<std::size_t>(y) * width + x] = s;
        }
}

}  // namespace

std::vector<float> softMask(const Scene& scene, double sigma) {
    std::vector<float> m(scene.ink.begin(), scene.ink.end());
    if (sigma > 0)
        blurInPlace(m, scene.width, scene.height, sigma);
    return m;
}

Scene mirrored(const Scene& scene) {
    Scene m = scene;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
            m.ink[static_cast<std::size_t>(y) * scene.width + x] = scene.at(scene.width - 1 - x, y);
    return m;
}

Image render(const Scene& scene, const Field& paper, const Field& ink, double noise, unsigned seed,
             double blur) {
    std::vector<float> level(scene.ink.size());
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
            level[static_cast<std::size_t>(y) * scene.width + x] =
                static_cast<float>(scene.at(x, y) ? ink(x, y) : paper(x, y));
    // Blurred before the grain is added, so the noise stays sharp from pixel to pixel.
    if (blur > 0)
        blurInPlace(level, scene.width, scene.height, blur);
    Image img(scene.width, scene.height, 8);
    std::mt19937 rng(seed);
    // The distribution requires a deviation above 0, so 1.0 is put in when there is no noise; it
    // is then never drawn from.
    std::normal_distribution<double> grain(0.0, noise > 0 ? noise : 1.0);
    for (int y = 0; y < scene.height; ++y) {
        std::uint8_t* row = img.row(y);
        for (int x = 0; x < scene.width; ++x) {
            double v = level[static_cast<std::size_t>(y) * scene.width + x];
            if (noise > 0)
                v += grain(rng);
            // Clamped before the cast, which would otherwise wrap: 262 would become 6.
            row[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return img;
}

Image toColour(const Image& grey, double blueScale, double greenScale, double redScale) {
    Image img(grey.width, grey.height, 24, grey.dpi);
    const double scale[3] = {blueScale, greenScale, redScale};
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            for (int c = 0; c < 3; ++c)
                img.row(y)[3 * x + c] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(grey.grey(x, y) * scale[c]), 0L, 255L));
    return img;
}

int inkPixels(const Scene& scene) {
    return static_cast<int>(std::count(scene.ink.begin(), scene.ink.end(), 1));
}

double fMeasure(const Image& bw, const Scene& truth) {
    double tp = 0, fp = 0, fn = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x) {
            const bool b = bw.black(x, y), t = truth.at(x, y);
            tp += b && t;
            fp += b && !t;
            fn += !b && t;
        }
    // Without a hit the ratios below could be 0 / 0, so the score is 0, even when page and truth
    // are both empty.
    if (tp == 0)
        return 0;
    const double precision = tp / (tp + fp), recall = tp / (tp + fn);
    // With 80 hits, 20 false and 20 missed pixels both ratios are 0.8, and 200 * 0.64 / 1.6 = 80.
    return 200 * precision * recall / (precision + recall);
}

}  // namespace pages
