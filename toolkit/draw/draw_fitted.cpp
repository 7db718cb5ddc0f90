// draw_fitted.cpp — DIB_DrawFitted: a bitmap fitted to a window's client area.
//
//   DIB_FittedSize(dib, cw, ch)   the drawn size
//   DIB_DrawFitted(dib, window)   draws at (0, 0) with that size through DrawToDC
//
// A page scanned at different resolutions across and down has pixels that are not square,
// so its lower-resolution axis is first stretched by the ratio of the two: what is drawn
// has the page's physical shape. A missing resolution leaves the pixel grid as it is. The
// fitted size is then the largest that keeps that shape inside the client area; the strip
// left over shows along the right or the bottom edge.
#include "toolkit/draw/draw.h"

#include <cstdint>

platform::SIZE DIB_FittedSize(HDIB dib, int clientWidth, int clientHeight) {
    std::int64_t w = DIB_Width(dib);
    std::int64_t h = DIB_Height(dib);
    if (w <= 0 || h <= 0)
        return {};
    const double xr = DIB_XResolution(dib);
    const double yr = DIB_YResolution(dib);
    if (xr != 0 && yr != 0) {
        if (xr > yr)
            h = static_cast<std::int64_t>(static_cast<double>(h) * xr / yr + 0.5);
        else if (yr > xr)
            w = static_cast<std::int64_t>(static_cast<double>(w) * yr / xr + 0.5);
    }
    const std::int64_t cw = clientWidth;
    const std::int64_t ch = clientHeight;
    if (static_cast<double>(ch) / static_cast<double>(h) > static_cast<double>(cw) / static_cast<double>(w))
        return platform::SIZE{static_cast<int>(cw), static_cast<int>(cw * h / w)};
    return platform::SIZE{static_cast<int>(ch * w / h), static_cast<int>(ch)};
}

void DIB_DrawFitted(HDIB dib, platform::CWnd* window) {
    if (!dib || !window)
        return;
    platform::CDC* dc = window->GetDC();
    if (!dc)
        return;
    platform::RECT client;
    window->GetClientRect(&client);
    const platform::SIZE drawn = DIB_FittedSize(dib, client.Width(), client.Height());
    DrawToDC(dib, dc, 0, 0, drawn.cx, drawn.cy);
    window->ReleaseDC(dc);
}
