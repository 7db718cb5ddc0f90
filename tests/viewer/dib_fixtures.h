// dib_fixtures.h — small bitmaps made by code for the drawing and viewer tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/dib.h"

// An 8-bit grey bitmap whose pixel (x, y), y from the top, is grey(x, y).
inline HDIB MakeGreyDib(int width, int height, const std::function<std::uint8_t(int, int)>& grey,
                        double xDpi = 0, double yDpi = 0) {
    HDIB dib = DIB_Allocate(8, width, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = grey(x, y);
        DIB_WriteRow(dib, y, row.data());
    }
    if (xDpi || yDpi) DIB_SetResolution(dib, xDpi, yDpi);
    return dib;
}

// A 1-bit bitmap (0 black, 1 white) whose pixel (x, y) is white when white(x, y).
inline HDIB MakeBitDib(int width, int height, const std::function<bool(int, int)>& white) {
    HDIB dib = DIB_Allocate(1, width, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>((width + 7) / 8));
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x)
            if (white(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        DIB_WriteRow(dib, y, row.data());
    }
    return dib;
}

// A 24-bit bitmap whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
inline HDIB MakeRgbDib(int width, int height, const std::function<std::uint32_t(int, int)>& colour,
                       int heightSign = 1) {
    HDIB dib = DIB_AllocateFormat(DibFormat{kPixelRgb, 24}, width, height * heightSign);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            row[static_cast<std::size_t>(x) * 3 + 0] = c & 0xFF;
            row[static_cast<std::size_t>(x) * 3 + 1] = (c >> 8) & 0xFF;
            row[static_cast<std::size_t>(x) * 3 + 2] = (c >> 16) & 0xFF;
        }
        DIB_WriteRow(dib, y, row.data());
    }
    return dib;
}
