// orientation.cpp — flips and transposes of a decoded page (see orientation.h).
//
// Works on any depth: whole pixels are moved as bytes from 8 bits up, and bit by bit below.
// Flips are done in place; a transpose needs a bitmap of the other shape, which takes the
// colour table and the resolution (x and y swapped) of the original.
#include "toolkit/readers/orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "toolkit/error_state.h"
#include "toolkit/unique_dib.h"

namespace {

// Turns an orientation number into a transpose flag and two flip flags, then moves pixels to
// match. Plain flips rewrite the given bitmap through a one-row spare buffer. A transpose fills a
// second bitmap with width and height exchanged, and applies its flips while copying, so no
// in-place flip follows it. Both routes move single pixels through the same helper, and row
// pointers are used only while the bitmap is locked.
struct Mapping {
    bool transpose;
    bool flipX;  // in the output's columns
    bool flipY;  // in the output's rows
};

Mapping MappingFor(int orientation) {
    switch (orientation) {
    case 2:
        return {false, true, false};
    case 3:
        return {false, true, true};
    case 4:
        return {false, false, true};
    case 5:
        return {true, false, false};
    case 6:
        // The output's first column comes from the stored bottom row, which makes this a quarter
        // turn clockwise; case 8 is the turn the other way.
        return {true, true, false};
    case 7:
        return {true, true, true};
    case 8:
        return {true, false, true};
    default:
        return {false, false, false};
    }
}

// Pixels below 8 bits are packed from the high bits down. At depth 4, x = 1 gives bit 4 and shift
// 0, the low half of byte 0; at depth 1, x = 10 gives byte 1 and shift 5.
unsigned GetPixel(const std::uint8_t* row, int x, int depth) {
    const int bit = x * depth;
    const int shift = 8 - depth - bit % 8;
    return (row[bit / 8] >> shift) & ((1u << depth) - 1);
}

// Clears just this pixel's bits, so its neighbours in the byte survive. The value must already fit
// in depth bits, because it is not masked here.
void SetPixel(std::uint8_t* row, int x, int depth, unsigned value) {
    const int bit = x * depth;
    const int shift = 8 - depth - bit % 8;
    const unsigned mask = ((1u << depth) - 1) << shift;
    row[bit / 8] = std::uint8_t((row[bit / 8] & ~mask) | (value << shift));
}

void CopyPixel(const std::uint8_t* from, int fx, std::uint8_t* to, int tx, int depth) {
    if (depth >= 8) {
        const int bytes = depth / 8;
        std::memcpy(to + std::size_t(tx) * bytes, from + std::size_t(fx) * bytes, std::size_t(bytes));
    } else {
        SetPixel(to, tx, depth, GetPixel(from, fx, depth));
    }
}

void FlipRowsInPlace(HDIB dib) {
    const int height = DIB_Height(dib);
    std::vector<std::uint8_t> spare(std::size_t(DIB_RowBytes(dib)));
    // Stops where the two indices meet, so the middle row of an odd height stays put.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = DIB_RowPointer(dib, top);
        std::uint8_t* b = DIB_RowPointer(dib, bottom);
        std::memcpy(spare.data(), a, spare.size());
        std::memcpy(a, b, spare.size());
        std::memcpy(b, spare.data(), spare.size());
    }
}

void MirrorRowsInPlace(HDIB dib) {
    const int width = DIB_Width(dib), height = DIB_Height(dib), depth = DIB_Depth(dib);
    std::vector<std::uint8_t> spare(std::size_t(DIB_RowBytes(dib)));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DIB_RowPointer(dib, y);
        // Reads come from this copy, since the right half of the row would otherwise be fetched
        // after it had been overwritten.
        std::memcpy(spare.data(), row, spare.size());
        for (int x = 0; x < width; ++x)
            CopyPixel(spare.data(), width - 1 - x, row, x, depth);
    }
}

HDIB Transposed(HDIB dib, const Mapping& mapping, ReaderError& error) {
    const int width = DIB_Width(dib), height = DIB_Height(dib), depth = DIB_Depth(dib);
    // This lock is released by hand, so each way out of the function needs its own unlock.
    auto* header = static_cast<const DibInfoHeader*>(platform::GlobalLock(dib));
    DibFormat format{static_cast<DibPixelType>(DIB_PixelType(dib)), depth};
    HDIB out = DIB_AllocateFormat(format, height, width);
    if (!out) {
        platform::GlobalUnlock(dib);
        error.set(kErrNoMemory, "DIB_Allocate");
        return nullptr;
    }
    platform::LockedBlock outLock(out);
    auto* outHeader = static_cast<DibInfoHeader*>(outLock.data());
    outHeader->biXPelsPerMeter = header->biYPelsPerMeter;
    outHeader->biYPelsPerMeter = header->biXPelsPerMeter;
    if (depth <= 8) {
        if (DibRgbQuad* from = DIB_ColorTable(dib))
            std::memcpy(DIB_ColorTable(out), from, sizeof(DibRgbQuad) << depth);
    }
    for (int y = 0; y < width; ++y) {
        // Output rows run along source columns: with width 5 and flipY, output row 0 reads source
        // column 4.
        const int sx = mapping.flipY ? width - 1 - y : y;
        std::uint8_t* row = DIB_RowPointer(out, y);
        for (int x = 0; x < height; ++x) {
            const int sy = mapping.flipX ? height - 1 - x : x;
            CopyPixel(DIB_RowPointer(dib, sy), sx, row, x, depth);
        }
    }
    platform::GlobalUnlock(dib);
    return out;
}

}  // namespace

HDIB ApplyOrientation(HDIB dib, int orientation, ReaderError& error) {
    const Mapping mapping = MappingFor(orientation);
    if (!dib || (!mapping.transpose && !mapping.flipX && !mapping.flipY))
        return dib;
    if (mapping.transpose) {
        // Takes ownership before the copy, so the source is freed even when the result is null;
        // the caller must not use the old handle again.
        const UniqueDib source(dib);
        return Transposed(source.get(), mapping, error);
    }
    platform::LockedBlock lock(dib);
    if (mapping.flipY)
        FlipRowsInPlace(dib);
    if (mapping.flipX)
        MirrorRowsInPlace(dib);
    return dib;
}
