// drawing_memo.h — a window's fitted drawing, kept for a bitmap with the same bytes.
//
//   FittedDrawingMemo::DrawFitted(dib, window)   draws as DIB_DrawFitted does
//
// The viewer reloads the page it shows on every edit of the settings line and draws it
// again, unchanged but for its handle. The memo keeps a copy of the bitmap's bytes and of
// the pixels it drew; when the next bitmap's bytes and the window's size are the same,
// those pixels are copied back instead of resampling the page. Bytes are compared in
// full, so a page changed on disk is drawn afresh. A drawing is kept only when the window
// had the same size at the call before, so resizing the window costs no copies.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/qt/wnd.h"
#include "toolkit/dib.h"

class FittedDrawingMemo {
public:
    void DrawFitted(HDIB dib, platform::CWnd* window);

private:
    bool Matches(HDIB dib) const;
    void Remember(HDIB dib, const platform::PixelSurface& surface, platform::SIZE drawn);
    void CopyBack(const platform::PixelSurface& surface) const;
    void Forget();

    std::vector<std::uint8_t> bitmap_;  // the bytes of the bitmap kept, or none
    int surfaceWidth_ = 0;              // the window's size at the last call
    int surfaceHeight_ = 0;
    int width_ = 0;  // the part of the surface the drawing wrote
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;  // its pixels, row after row
};
