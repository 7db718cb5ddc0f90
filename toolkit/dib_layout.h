// dib_layout.h — how a bitmap block is laid out, for the toolkit's own DIB code.
//
//   ReadDibLayout(block, size, layout)   checks a block's header and works out where things are
//   DibRowBytes(width, depth)            padded bytes per row, 64-bit so nothing wraps
//   AllocateDib(format, w, h, name)      a blank bitmap; on failure records 35 with `name`
//   ResizeColorTable(dib, entries)       grows a short colour table to `entries`, moving the rows
//   DibGrayLevel(r, g, b)                the grey level of a colour, weights of DIB_CanonicalGray
//   InvertBytes(bytes, count)            complements bytes in place, eight at a time
//
// A block is trusted only after ReadDibLayout has checked it: depth and compression agree,
// the colour table fits its depth, and the rows lie inside the block.
#pragma once

#include <cstring>

#include <cstddef>
#include <cstdint>

#include "toolkit/dib.h"

struct DibLayout {
    int width = 0;
    int height = 0;  // rows, always positive
    int depth = 0;
    bool topDown = false;
    std::uint32_t compression = kBiRgb;
    int colors = 0;                      // colour-table entries
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16- and 32-bit RGB
    std::size_t rowBytes = 0;
    std::size_t pixelOffset = 0;
};

constexpr std::size_t kDibHeaderBytes = sizeof(DibInfoHeader);

bool ReadDibLayout(const void* block, std::size_t size, DibLayout& layout);
std::uint64_t DibRowBytes(std::int64_t width, int depth);
HDIB AllocateDib(const DibFormat& format, int width, int height, const char* operation);
bool ResizeColorTable(HDIB dib, int entries);

// Weights out of 32768; they sum to one, so a grey colour keeps its exact level.
constexpr int kGrayShift = 15;
constexpr int kRedWeight = 6882;
constexpr int kGreenWeight = 23593;
constexpr int kBlueWeight = 2293;

inline std::uint8_t DibGrayLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint8_t>((kGreenWeight * green + kRedWeight * red + kBlueWeight * blue) >> kGrayShift);
}

// Min-is-white samples, inverted CMYK and negated pages are bitwise complements; this
// runs over every byte of a page, so it takes a word at a time.
inline void InvertBytes(std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        word = ~word;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

// Address of row `row` counted from the top, in a block locked at `base`.
inline std::uint8_t* DibRowAddress(std::uint8_t* base, const DibLayout& layout, int row) {
    const int stored = layout.topDown ? row : layout.height - 1 - row;
    return base + layout.pixelOffset + static_cast<std::size_t>(stored) * layout.rowBytes;
}
