// planes.h — the pixel planes the quality bench passes around.
//
//   Plane<T>   width x height samples, row after row, top row first
//   Layer      Plane<float>: a coverage, a light or a density, mostly within 0..1
//   Mask       Plane<uint8_t>: 1 where there is ink, 0 where there is paper
//   Page       what a method is given: 8-bit grey (0 black), and 24-bit colour for colour pages
//
// Colour is kept as red, green, blue; the grey of a colour page is its luminance with fixed
// weights, so every peer sees the same grey whatever library it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quality {

template <class T>
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<T> data;

    Plane() = default;
    Plane(int w, int h, T fill = T()) : width(w), height(h), data(static_cast<std::size_t>(w) * h, fill) {}

    T& at(int x, int y) { return data[static_cast<std::size_t>(y) * width + x]; }
    const T& at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
    T* row(int y) { return data.data() + static_cast<std::size_t>(y) * width; }
    const T* row(int y) const { return data.data() + static_cast<std::size_t>(y) * width; }
    bool empty() const { return data.empty(); }
};

using Layer = Plane<float>;
using Mask = Plane<std::uint8_t>;
using Grey = Plane<std::uint8_t>;

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct Page {
    Grey grey;
    Plane<Rgb8> colour;  // empty for grey pages
    int dpi = 0;         // 0 when the file did not say
    bool isColour() const { return !colour.empty(); }
};

// ITU-R 601 weights, rounded once, so a colour page has one grey for all.
inline std::uint8_t luminance(Rgb8 c) {
    return static_cast<std::uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
}

inline Grey greyOf(const Plane<Rgb8>& colour) {
    Grey grey(colour.width, colour.height);
    for (std::size_t i = 0; i < colour.data.size(); ++i)
        grey.data[i] = luminance(colour.data[i]);
    return grey;
}

}  // namespace quality
