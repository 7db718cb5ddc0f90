// dc.cpp — solid fills on a pixel surface.
#include "platform/qt/dc.h"

#include <algorithm>
#include <cstring>

namespace platform {

void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, surface_.width);
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, surface_.height);
    if (left >= right || top >= bottom)
        return;
    // One row is filled pixel by pixel and copied into the others, which the C library
    // does many pixels at a time.
    const std::uint32_t pixel = SurfacePixel(color);
    const std::uint32_t* first = surface_.Row(top) + left;
    std::fill(surface_.Row(top) + left, surface_.Row(top) + right, pixel);
    const std::size_t bytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(surface_.Row(y) + left, first, bytes);
}

}  // namespace platform
