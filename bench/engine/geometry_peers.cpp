// geometry_peers.cpp — page conversions for the peer libraries.
#include "geometry_peers.h"

namespace geometry_bench {

PIX* toPix(const quillon::Page& page) {
    // Leptonica keeps colour in 32-bit pixels, so a 24-bit page needs a 32-bit image.
    const int depth = page.bpp == 24 ? 32 : page.bpp;
    PIX* pix = pixCreate(page.width, page.height, depth);
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* src = page.row(y);
        l_uint32* line = pixGetData(pix) + static_cast<std::size_t>(y) * pixGetWpl(pix);
        for (int x = 0; x < page.width; ++x) {
            if (page.bpp == 1) {
                // A clear page bit is ink and becomes a set Leptonica bit. White needs no write,
                // since pixCreate zeroes the image. Pixel x = 10 is read from byte 1, shifted down
                // by 5.
                if (!((src[x >> 3] >> (7 - (x & 7))) & 1))
                    SET_DATA_BIT(line, x);
            } else if (page.bpp == 8) {
                SET_DATA_BYTE(line, x, src[x]);
            } else {
                // Page bytes run blue, green, red, while composeRGBPixel takes red first.
                composeRGBPixel(src[3 * x + 2], src[3 * x + 1], src[3 * x], line + x);
            }
        }
    }
    pixSetResolution(pix, page.xDpi, page.yDpi);
    return pix;
}

cv::Mat toMat(quillon::Page& page) {
    // The matrix borrows the pixels, so the page must outlive it. Any depth but 24 is taken as one
    // byte per pixel.
    return cv::Mat(page.height, page.width, page.bpp == 24 ? CV_8UC3 : CV_8UC1, page.pixels.get(), page.stride);
}

}  // namespace geometry_bench
