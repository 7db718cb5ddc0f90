// page.cpp — allocation of the engine's working image.
#include "quillon/page.h"

#include <new>

namespace quillon {

// Allocates a Page and sets its fields only once the pixels exist, so a non-positive side or a
// failed allocation gives back the default Page, with null pixels and every size still zero.
Page makePage(int width, int height, int bpp, int xDpi, int yDpi) {
    Page page;
    if (width <= 0 || height <= 0)
        return page;
    const int stride = rowStride(width, bpp);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    page.pixels.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!page.pixels)
        return page;
    page.width = width;
    page.height = height;
    page.bpp = bpp;
    page.stride = stride;
    page.xDpi = xDpi;
    page.yDpi = yDpi;
    return page;
}

}  // namespace quillon
