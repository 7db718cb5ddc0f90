// page.h — the engine's working image: rows top first, each padded to 4 bytes.
//
// Pixel forms are those of the C interface: 1-bit (most significant bit leftmost, 0 black),
// 8-bit grey (0 black) and 24-bit blue, green, red. A Page owns its pixels; operations
// that keep the size work on its rows in place, those that change it build a new Page.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon {

constexpr int rowStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

struct Page {
    int width = 0;
    int height = 0;
    int bpp = 0;     // 1, 8 or 24
    int stride = 0;  // bytes per row, a multiple of 4
    int xDpi = 0;
    int yDpi = 0;
    std::unique_ptr<std::uint8_t[]> pixels;

    std::uint8_t* row(int y) { return pixels.get() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* row(int y) const { return pixels.get() + static_cast<std::size_t>(y) * stride; }
    std::size_t bytes() const { return static_cast<std::size_t>(stride) * height; }
};

// New page of the given size and depth with uninitialised pixels; an empty page (no
// pixels) when memory is short, so callers check `pixels`.
Page makePage(int width, int height, int bpp, int xDpi, int yDpi);

}  // namespace quillon
