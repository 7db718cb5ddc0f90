// info_text.cpp — FormatImageInfo, the bitmap's depth, size, inches, resolution and time.
//
// The layout is the printf format
//   "%d bits/pixel. %d x %d pixels (%0.2f x %0.2f in)\nDPI: [%0.1f, %0.1f]\nprocessing time: %d ms"
// with the reals written by std::to_chars, which ignores the locale (Qt sets the user's
// locale at start, and a decimal comma would make the viewer and the tool differ).
#include "toolkit/info_text.h"

#include <charconv>

namespace {

std::string fixed(double value, int decimals) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "?";
    return std::string(buffer, end);
}

// Pixels over dots per inch; a resolution of 0 has no inch size.
std::string inches(int pixels, double dpi) {
    if (dpi == 0)
        return "?";
    return fixed(pixels / dpi, 2);
}

}  // namespace

std::string FormatImageInfo(HDIB dib, int milliseconds) {
    const int depth = DIB_Depth(dib);
    const int width = DIB_Width(dib);
    const int height = DIB_Height(dib);
    const double xDpi = DIB_XResolution(dib);
    const double yDpi = DIB_YResolution(dib);

    std::string text;
    text.reserve(128);
    text += std::to_string(depth) + " bits/pixel. ";
    text += std::to_string(width) + " x " + std::to_string(height) + " pixels (";
    text += inches(width, xDpi) + " x " + inches(height, yDpi) + " in)\n";
    text += "DPI: [" + fixed(xDpi, 1) + ", " + fixed(yDpi, 1) + "]\n";
    text += "processing time: " + std::to_string(milliseconds) + " ms";
    return text;
}
