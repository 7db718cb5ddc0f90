// dc.cpp — solid fills on a pixel surface.
#include "platform/qt/dc.h"

#include <algorithm>

namespace platform {

void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, surface_.width);
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, surface_.height);
    if (left >= right || top >= bottom) return;
    const std::uint32_t pixel = SurfacePixel(color);
    for (int y = top; y < bottom; ++y) std::fill(surface_.Row(y) + left, surface_.Row(y) + right, pixel);
}

}  // namespace platform
