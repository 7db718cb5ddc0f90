// dib_pixels.cpp — what a bitmap's pixels mean, and the in-place pixel operations.
//
//   DIB_PixelType(dib)          black-and-white, grey, RGB, palette, CMY or CMYK
//   DIB_IsBlackZero(dib)        whether pixel value 0 is black
//   DIB_SetGrayColorTable(dib)  the standard grey table: black at 0, white at the end
//   DIB_Negate(dib)             inverts every pixel bit
//   DIB_CanonicalGray(dib)      an 8-bit table bitmap made to hold its grey levels directly
//
// A table bitmap counts as grey when every entry has red = green = blue, whatever their
// order; a 1-bit bitmap with two grey entries is black-and-white. Grey levels from colours
// use the weights 6882 red, 23593 green and 2293 blue out of 32768 (DibGrayLevel).
#include <cstring>

#include "toolkit/dib.h"
#include "toolkit/dib_layout.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace {

struct LockedDib {
    explicit LockedDib(HDIB dib) : block(dib) {
        valid = block && ReadDibLayout(block.data(), platform::GlobalSize(dib), layout);
    }
    std::uint8_t* base() const { return static_cast<std::uint8_t*>(block.data()); }
    DibRgbQuad* table() const {
        return layout.colors ? reinterpret_cast<DibRgbQuad*>(base() + kDibHeaderBytes) : nullptr;
    }
    platform::LockedBlock block;
    DibLayout layout;
    bool valid = false;
};

bool AllEntriesGrey(const DibRgbQuad* table, int count) {
    for (int i = 0; i < count; ++i)
        if (table[i].red != table[i].green || table[i].green != table[i].blue)
            return false;
    return true;
}

}  // namespace

int DIB_PixelType(HDIB dib) {
    LockedDib d(dib);
    if (!d.valid)
        return -1;
    switch (d.layout.compression) {
    case kBiGray16:
        return kPixelGray;
    case kBiCmy:
        return kPixelCmy;
    case kBiCmyk:
        return kPixelCmyk;
    case kBiRgb48:
    case kBiBitfields:
        return kPixelRgb;
    default:
        break;
    }
    if (d.layout.colors == 0)
        return kPixelRgb;
    if (!AllEntriesGrey(d.table(), d.layout.colors))
        return kPixelPalette;
    return d.layout.depth == 1 ? kPixelBlackWhite : kPixelGray;
}

bool DIB_IsBlackZero(HDIB dib) {
    LockedDib d(dib);
    if (!d.valid)
        return false;
    if (d.layout.compression == kBiCmy || d.layout.compression == kBiCmyk)
        return false;
    if (const DibRgbQuad* table = d.table())
        return table[0].red == 0 && table[0].green == 0 && table[0].blue == 0;
    return true;
}

void DIB_SetGrayColorTable(HDIB dib) {
    Toolkit_Trace("Toolkit_DIB_SetGrayColorTable\n");
    const int depth = DIB_Depth(dib);
    if (DIB_ColorCount(dib) == 0)
        return;
    const int entries = 1 << depth;
    if (!ResizeColorTable(dib, entries)) {
        RecordToolkitError(kErrNoMemory, "DIB_SetGrayColorTable");
        return;
    }
    LockedDib d(dib);
    DibRgbQuad* table = d.table();
    for (int i = 0; i < entries; ++i) {
        const auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        table[i] = {level, level, level, 0};
    }
}

void DIB_Negate(HDIB dib) {
    Toolkit_Trace("Toolkit_DIB_Negate\n");
    LockedDib d(dib);
    if (!d.valid)
        return;
    const std::size_t bytes = (static_cast<std::size_t>(d.layout.width) * d.layout.depth + 7) / 8;
    for (int row = 0; row < d.layout.height; ++row)
        InvertBytes(DibRowAddress(d.base(), d.layout, row), bytes);
}

int DIB_CanonicalGray(HDIB dib) {
    Toolkit_Trace("Toolkit_DIB_CanonicalGray\n");
    if (DIB_Depth(dib) != 8 || DIB_ColorCount(dib) == 0)
        return 0;
    if (!ResizeColorTable(dib, 256)) {
        RecordToolkitError(kErrNoMemory, "DIB_CanonicalGray");
        return 0;
    }
    {
        LockedDib d(dib);
        std::uint8_t level[256];
        const DibRgbQuad* table = d.table();
        for (int i = 0; i < 256; ++i)
            level[i] = DibGrayLevel(table[i].red, table[i].green, table[i].blue);
        for (int row = 0; row < d.layout.height; ++row) {
            std::uint8_t* p = DibRowAddress(d.base(), d.layout, row);
            for (int x = 0; x < d.layout.width; ++x)
                p[x] = level[p[x]];
        }
    }
    DIB_SetGrayColorTable(dib);
    return 1;
}
