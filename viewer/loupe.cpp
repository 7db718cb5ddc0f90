// loupe.cpp — the loupe's state, the lens's place in a pane, and the lens's pixels.
//
// RenderLens maps each lens column and row to a page column and row once (a lens pixel at
// offset d from the spot's place in the lens shows the page pixel at floor(d / scale) from
// the spot), then
// reads only those pixels, row by row, through a 256-entry colour table for paletted pages.
// Lens pixels beyond the page's edges are left as they were.
#include "viewer/loupe.h"

#include <algorithm>
#include <array>
#include <vector>

#include "toolkit/draw/draw.h"

namespace {

// Turns a spot held as page fractions into a square of magnified page pixels for one pane. Lens
// places the square with LensPlace, fills it with the outside colour, asks Readable for a bitmap
// of a kind it can read and lets RenderLens copy the pixels. SpotAt and SpotPlace both scale by
// DIB_FittedSize, which keeps the spot under the mouse. Converted copies are matched by bitmap
// handle alone, so PagesChanged has to run whenever the pages are replaced, or a reused handle
// would show the old page.
constexpr int kDirectDepths[] = {1, 2, 4, 8};

// Rounds down, where plain division rounds towards zero: at scale 4, offsets -4 to -1 give -1 and
// 0 to 3 give 0. With plain division -3 to 3 would all give 0 and the spot's pixel would be drawn
// nearly twice as wide.
int FloorDiv(int value, int divisor) { return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor); }

// For each lens pixel along one axis, the page index it shows, or -1 off the page.
std::vector<int> PageIndices(int lensLength, int spotInLens, int spot, int pageLength, int scale) {
    std::vector<int> indices(static_cast<std::size_t>(lensLength));
    for (int i = 0; i < lensLength; ++i) {
        // At scale 2 with the spot's page column 500 at lens column 160, lens columns 160 and 161
        // show 500 and column 159 shows 499.
        const int at = spot + FloorDiv(i - spotInLens, scale);
        indices[static_cast<std::size_t>(i)] = at >= 0 && at < pageLength ? at : -1;
    }
    return indices;
}

// A fraction of 1.0 on 1000 pixels gives 1000, held to 999; the length must be at least 1 for the
// clamp's range to be valid.
int SpotIndex(double fraction, int length) { return std::clamp(static_cast<int>(fraction * length), 0, length - 1); }

bool IsPaletted(HDIB dib) {
    const int depth = DIB_Depth(dib);
    return std::find(std::begin(kDirectDepths), std::end(kDirectDepths), depth) != std::end(kDirectDepths) &&
           DIB_PixelType(dib) != kPixelCmy;
}

bool IsPlainRgb(HDIB dib, const DibInfoHeader& header) {
    const int depth = DIB_Depth(dib);
    return (depth == 24 || depth == 32) && DIB_PixelType(dib) == kPixelRgb && header.biCompression == kBiRgb;
}

// Indices beyond the bitmap's own table stay opaque black, so a stray pixel value still reads a
// defined entry.
std::array<std::uint32_t, 256> ColourTable(HDIB dib) {
    std::array<std::uint32_t, 256> table{};
    table.fill(0xFF000000u);
    const DibRgbQuad* entries = DIB_ColorTable(dib);
    const int count = std::min(DIB_ColorCount(dib), 256);
    for (int i = 0; entries && i < count; ++i)
        table[static_cast<std::size_t>(i)] = 0xFF000000u | (std::uint32_t{entries[i].red} << 16) |
                                             (std::uint32_t{entries[i].green} << 8) | entries[i].blue;
    return table;
}

bool ReadsDirectly(HDIB dib) {
    platform::LockedBlock block(dib);
    const auto* header = static_cast<const DibInfoHeader*>(block.data());
    return header && (IsPaletted(dib) || IsPlainRgb(dib, *header));
}

}  // namespace

Loupe::~Loupe() { PagesChanged(); }

void Loupe::Begin(LoupeSpot spot) {
    active_ = true;
    spot_ = spot;
    scaleIndex_ = 0;
}

void Loupe::MoveTo(LoupeSpot spot) { spot_ = spot; }

void Loupe::End() { active_ = false; }

void Loupe::Zoom(int steps) {
    const int last = static_cast<int>(std::size(kLoupeScales)) - 1;
    scaleIndex_ = std::clamp(scaleIndex_ + steps, 0, last);
}

void Loupe::PagesChanged() {
    for (Converted& c : converted_) {
        DIB_Free(c.copy);
        c = Converted{};
    }
}

QPoint Loupe::SpotPlace(HDIB dib, QSize pane) const {
    const platform::SIZE drawn = DIB_FittedSize(dib, pane.width(), pane.height());
    return QPoint(static_cast<int>(spot_.x * drawn.cx), static_cast<int>(spot_.y * drawn.cy));
}

QRect Loupe::LensPlace(HDIB dib, QSize pane) const {
    if (!active_ || !dib || pane.isEmpty())
        return {};
    const int side = std::min({kLoupeLensSide, pane.width(), pane.height()});
    const QPoint centre = SpotPlace(dib, pane);
    // The side never exceeds the pane, so the upper bound is not negative; in a pane 500 wide a
    // 320 lens centred on 40 would start at -120 and is held at 0.
    const int left = std::clamp(centre.x() - side / 2, 0, pane.width() - side);
    const int top = std::clamp(centre.y() - side / 2, 0, pane.height() - side);
    return QRect(left, top, side, side);
}

LensPicture Loupe::Lens(PaneSide side, HDIB dib, QSize pane, qreal ratio) {
    LensPicture lens{LensPlace(dib, pane), {}};
    if (lens.place.isEmpty())
        return lens;
    lens.image = QImage((QSizeF(lens.place.size()) * ratio).toSize(), QImage::Format_RGB32);
    // RenderLens skips pixels off the page and draws nothing for a bitmap it refuses, so the new
    // image needs its colour first.
    lens.image.fill(kLoupeOutsidePage);
    // In the image's pixels, measured from the lens corner, since a lens held at an edge no longer
    // has the spot at its middle.
    const QPoint spotInLens = ((SpotPlace(dib, pane) - lens.place.topLeft()) * ratio);
    if (HDIB readable = Readable(side, dib))
        RenderLens(readable, spot_, Scale(), spotInLens, lens.image);
    lens.image.setDevicePixelRatio(ratio);
    return lens;
}

HDIB Loupe::Readable(PaneSide side, HDIB dib) {
    if (ReadsDirectly(dib))
        return dib;
    Converted& slot = converted_[side == PaneSide::Before ? 0 : 1];
    // A failed conversion is kept as well, as a null copy, so it is not tried again on each move.
    if (slot.source != dib) {
        DIB_Free(slot.copy);
        slot = Converted{dib, DIB_ConvertToFormat(dib, kPixelRgb, 24)};
    }
    return slot.copy;
}

LoupeSpot SpotAt(HDIB dib, QSize pane, QPoint point) {
    const platform::SIZE drawn = DIB_FittedSize(dib, pane.width(), pane.height());
    if (drawn.cx <= 0 || drawn.cy <= 0)
        return {};
    return LoupeSpot{std::clamp(static_cast<double>(point.x()) / drawn.cx, 0.0, 1.0),
                     std::clamp(static_cast<double>(point.y()) / drawn.cy, 0.0, 1.0)};
}

bool RenderLens(HDIB dib, LoupeSpot spot, int scale, QPoint spotInLens, QImage& lens) {
    const int width = DIB_Width(dib), height = DIB_Height(dib), depth = DIB_Depth(dib);
    if (width <= 0 || height <= 0 || scale < 1 || lens.format() != QImage::Format_RGB32)
        return false;
    platform::LockedBlock block(dib);
    const auto* header = static_cast<const DibInfoHeader*>(block.data());
    if (!header)
        return false;
    const bool paletted = IsPaletted(dib);
    if (!paletted && !IsPlainRgb(dib, *header))
        return false;

    const std::vector<int> columns = PageIndices(lens.width(), spotInLens.x(), SpotIndex(spot.x, width), width, scale);
    const std::vector<int> rows = PageIndices(lens.height(), spotInLens.y(), SpotIndex(spot.y, height), height, scale);
    const std::array<std::uint32_t, 256> table = paletted ? ColourTable(dib) : std::array<std::uint32_t, 256>{};
    const int bytesPerPixel = depth / 8;
    const int mask = (1 << depth) - 1;
    for (int y = 0; y < lens.height(); ++y) {
        const int row = rows[static_cast<std::size_t>(y)];
        if (row < 0)
            continue;
        const std::uint8_t* in = DIB_RowPointer(dib, row);
        auto* out = reinterpret_cast<std::uint32_t*>(lens.scanLine(y));
        for (int x = 0; x < lens.width(); ++x) {
            const int column = columns[static_cast<std::size_t>(x)];
            if (column < 0)
                continue;
            if (paletted) {
                const int bit = column * depth;
                // The leftmost pixel sits in the highest bits: column 3 at 4 bits starts at bit
                // 12, so byte 1 is shifted by 0 and its low half is the index.
                const int index = (in[bit / 8] >> (8 - depth - bit % 8)) & mask;
                out[x] = table[static_cast<std::size_t>(index)];
            } else {
                const std::uint8_t* p = in + static_cast<std::ptrdiff_t>(column) * bytesPerPixel;
                out[x] = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            }
        }
    }
    return true;
}
