// drawing_memo.cpp — FittedDrawingMemo: a fitted drawing reused for identical bytes.
//
//   FittedDrawingMemo::DrawFitted(dib, window)
//
// Comparing a page's bytes costs a fraction of resampling it (about a twentieth for an A4
// page at 300 dpi), and copying the drawn pixels back less still. A bitmap that does not
// match is drawn as usual and becomes the one remembered; one that cannot be read is
// drawn as usual and forgets the memo.
#include "toolkit/draw/drawing_memo.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "toolkit/draw/draw.h"

void FittedDrawingMemo::DrawFitted(HDIB dib, platform::CWnd* window) {
    if (!dib || !window) return;
    platform::CDC* dc = window->GetDC();
    if (!dc) return;
    const platform::PixelSurface& surface = dc->Surface();
    if (Matches(dib, surface)) {
        CopyBack(surface);
    } else {
        platform::RECT client;
        window->GetClientRect(&client);
        const platform::SIZE drawn = DIB_FittedSize(dib, client.Width(), client.Height());
        if (DrawToDC(dib, dc, 0, 0, drawn.cx, drawn.cy)) Remember(dib, surface, drawn);
        else bitmap_.clear();
    }
    window->ReleaseDC(dc);
}

bool FittedDrawingMemo::Matches(HDIB dib, const platform::PixelSurface& surface) const {
    if (bitmap_.empty() || surface.width != surfaceWidth_ || surface.height != surfaceHeight_) return false;
    if (platform::GlobalSize(dib) != bitmap_.size()) return false;
    platform::LockedBlock block(dib);
    return block && std::memcmp(block.data(), bitmap_.data(), bitmap_.size()) == 0;
}

void FittedDrawingMemo::Remember(HDIB dib, const platform::PixelSurface& surface, platform::SIZE drawn) {
    bitmap_.clear();
    platform::LockedBlock block(dib);
    if (!block) return;
    const auto* bytes = static_cast<const std::uint8_t*>(block.data());
    bitmap_.assign(bytes, bytes + platform::GlobalSize(dib));
    surfaceWidth_ = surface.width;
    surfaceHeight_ = surface.height;
    width_ = std::clamp(drawn.cx, 0, surface.width);
    height_ = std::clamp(drawn.cy, 0, surface.height);
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        std::copy_n(surface.Row(y), width_, pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_);
}

void FittedDrawingMemo::CopyBack(const platform::PixelSurface& surface) const {
    for (int y = 0; y < height_; ++y)
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_, surface.Row(y));
}
