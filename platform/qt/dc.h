// dc.h — device contexts: something a window can be painted through.
//
//   PixelSurface             rows of 32-bit pixels 0xFFRRGGBB, with the stride in pixels
//   CDC(surface)             a context over a surface (a pane's backing image, or a plain
//                            buffer in tests and benchmarks)
//   FillSolidRect(rect, c)   fills the part of the rectangle that lies on the surface
//   Surface()                the pixels, for drawing code that writes rows directly
#pragma once

#include <cstdint>

#include "platform/qt/win_defs.h"

namespace platform {

struct PixelSurface {
    std::uint32_t* bits = nullptr;
    int stride = 0;  // pixels from one row to the next
    int width = 0;
    int height = 0;

    std::uint32_t* Row(int y) const { return bits + static_cast<std::ptrdiff_t>(y) * stride; }
};

// A COLORREF (0x00BBGGRR) as a surface pixel (0xFFRRGGBB).
constexpr std::uint32_t SurfacePixel(COLORREF c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | static_cast<std::uint32_t>(GetBValue(c));
}

class CDC {
public:
    explicit CDC(const PixelSurface& surface) : surface_(surface) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    void FillSolidRect(const RECT& rect, COLORREF color);
    const PixelSurface& Surface() const { return surface_; }

private:
    PixelSurface surface_;
};

}  // namespace platform
