// drawing_memo.cpp — FittedDrawingMemo: a fitted drawing reused for identical bytes.
//
//   FittedDrawingMemo::DrawFitted(dib, window)
//
// Comparing a page's bytes costs a fraction of resampling it (about a twentieth for an A4
// page at 300 dpi), and copying the drawn pixels back less still. A bitmap that does not
// match is drawn as usual and becomes the one remembered. One that cannot be read, is
// larger than kMaxRememberedBytes or finds no memory for its copy is drawn as usual and
// leaves the memo empty: the copy doubles the page's memory, which a huge page cannot
// spare.
#include "toolkit/draw/drawing_memo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/memory.h"
#include "toolkit/draw/draw.h"

namespace {

// An A4 page in colour at 600 dpi is about 100 MiB.
constexpr std::size_t kMaxRememberedBytes = std::size_t{128} << 20;

}  // namespace

void FittedDrawingMemo::DrawFitted(HDIB dib, platform::CWnd* window) {
    if (!dib || !window)
        return;
    platform::CDC* dc = window->GetDC();
    if (!dc)
        return;
    const platform::PixelSurface& surface = dc->Surface();
    const bool sameSize = surface.width == surfaceWidth_ && surface.height == surfaceHeight_;
    surfaceWidth_ = surface.width;
    surfaceHeight_ = surface.height;
    if (sameSize && Matches(dib)) {
        CopyBack(surface);
    } else {
        platform::RECT client;
        window->GetClientRect(&client);
        const platform::SIZE drawn = DIB_FittedSize(dib, client.Width(), client.Height());
        Forget();
        if (DrawToDC(dib, dc, 0, 0, drawn.cx, drawn.cy) && sameSize)
            Remember(dib, surface, drawn);
    }
    window->ReleaseDC(dc);
}

bool FittedDrawingMemo::Matches(HDIB dib) const {
    if (bitmap_.empty() || platform::GlobalSize(dib) != bitmap_.size())
        return false;
    platform::LockedBlock block(dib);
    return block && std::memcmp(block.data(), bitmap_.data(), bitmap_.size()) == 0;
}

void FittedDrawingMemo::Remember(HDIB dib, const platform::PixelSurface& surface, platform::SIZE drawn) {
    const std::size_t size = platform::GlobalSize(dib);
    platform::LockedBlock block(dib);
    if (!block || size > kMaxRememberedBytes)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(block.data());
    const int width = std::clamp(drawn.cx, 0, surface.width);
    const int height = std::clamp(drawn.cy, 0, surface.height);
    try {
        pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        bitmap_.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return Forget();
    }
    width_ = width;
    height_ = height;
    for (int y = 0; y < height_; ++y)
        std::copy_n(surface.Row(y), width_, pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_);
}

void FittedDrawingMemo::Forget() {
    bitmap_ = {};
    pixels_ = {};
}

void FittedDrawingMemo::CopyBack(const platform::PixelSurface& surface) const {
    for (int y = 0; y < height_; ++y)
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_, surface.Row(y));
}
