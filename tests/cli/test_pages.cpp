// test_pages.cpp — bitmaps for the tests, and picture comparison.
#include "tests/cli/test_pages.h"

#include <cstring>

#include "platform/memory.h"

namespace {

// A value per pixel that changes along both axes, so a swapped or shifted row shows.
std::uint8_t patternAt(int x, int y, int salt) {
    // The sum is cut to its low 8 bits. For x = 1, y = 1 and salt 0 it is 7 + 13 + 1 = 21.
    return static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 11 + salt) & 0xFF);
}

// The caller must not pass more colours than the table has entries, as the count is not checked
// here. The pointer is used only while the lock is held.
void setTable(HDIB dib, std::initializer_list<DibRgbQuad> colours) {
    platform::LockedBlock lock(dib);
    DibRgbQuad* table = DIB_ColorTable(dib);
    int i = 0;
    for (const auto& c : colours) table[i++] = c;
}

void setPaletteTable(HDIB dib, int count) {
    platform::LockedBlock lock(dib);
    DibRgbQuad* table = DIB_ColorTable(dib);
    // The casts wrap modulo 256: at i = 24, 255 - 264 = -9 becomes 247. As 37 is odd, i * 37
    // differs for all 256 indices, so no two entries share a colour and a wrong index shows in a
    // comparison.
    for (int i = 0; i < count; ++i)
        table[i] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                    static_cast<std::uint8_t>(i * 5 + 3), 0};
}

void fillRows(HDIB dib, int bitsPerPixel, int salt) {
    platform::LockedBlock lock(dib);
    const int width = DIB_Width(dib);
    // The bytes that hold pixels, rounded up and without row padding: 41 pixels of 1 bit need (41
    // + 7) / 8 = 6. Padding beyond them is not written.
    const int bytes = (width * bitsPerPixel + 7) / 8;
    for (int y = 0; y < DIB_Height(dib); ++y) {
        std::uint8_t* row = DIB_RowPointer(dib, y);
        // The pattern runs over bytes, not pixels, so one loop serves every depth.
        for (int i = 0; i < bytes; ++i) row[i] = patternAt(i, y, salt);
        // Bits past the last pixel stay zero: files do not keep them.
        const int spare = bytes * 8 - width * bitsPerPixel;
        // With 41 one-bit pixels, 48 - 41 = 7 bits are spare, and 0xFF << 7 cut to a byte is 0x80:
        // only the top bit, the last pixel, survives.
        if (spare > 0) row[bytes - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    }
}

// Kinds that differ only in their colours share an allocation; MakePage sets their tables
// afterwards.
HDIB allocate(PageKind kind, int width, int height) {
    switch (kind) {
    case PageKind::BlackWhite:
    case PageKind::WhiteBlack:
    case PageKind::TwoColours: return DIB_Allocate(1, width, height);
    case PageKind::Gray8:
    case PageKind::Palette8: return DIB_Allocate(8, width, height);
    case PageKind::Palette4: return DIB_Allocate(4, width, height);
    case PageKind::Rgb24: return DIB_Allocate(24, width, height);
    case PageKind::Gray16: return DIB_AllocateFormat({kPixelGray, 16}, width, height);
    case PageKind::Cmyk32: return DIB_AllocateFormat({kPixelCmyk, 32}, width, height);
    }
    // Reached only by a value outside the enumeration; MakePage passes the null on to its caller.
    return nullptr;
}

}  // namespace

HDIB MakePage(PageKind kind, int width, int height, double dpi) {
    HDIB dib = allocate(kind, width, height);
    if (!dib) return nullptr;
    const int depth = DIB_Depth(dib);
    // The kind feeds the salt, so two kinds of the same size and depth still hold different pixel
    // data.
    fillRows(dib, depth, static_cast<int>(kind) * 29);
    // Kinds not listed keep the colour table, if any, that the allocation gave them. For
    // WhiteBlack index 0 is white, so the same bits read inverted against a table that starts with
    // black.
    switch (kind) {
    case PageKind::WhiteBlack: setTable(dib, {{255, 255, 255, 0}, {0, 0, 0, 0}}); break;
    case PageKind::TwoColours: setTable(dib, {{200, 30, 10, 0}, {20, 220, 250, 0}}); break;
    case PageKind::Palette8: setPaletteTable(dib, 256); break;
    case PageKind::Palette4: setPaletteTable(dib, 16); break;
    default: break;
    }
    DIB_SetResolution(dib, dpi, dpi);
    return dib;
}

// Gives the colour seen, with palette indices resolved, so bitmaps of different depths can be
// compared. The coordinates are not checked and must lie inside the bitmap.
DibRgbQuad VisibleColor(HDIB dib, int x, int y) {
    platform::LockedBlock lock(dib);
    const std::uint8_t* row = DIB_RowPointer(dib, y);
    const DibRgbQuad* table = DIB_ColorTable(dib);
    switch (DIB_Depth(dib)) {
    // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
    case 1: return table[(row[x >> 3] >> (7 - (x & 7))) & 1];
    // Two pixels share a byte, the even one in the high half: x = 5 is the low half of byte 2.
    case 4: return table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    case 8: return table[row[x]];
    case 24: return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default: return {0, 0, 0, 0};  // SamePicture checks the depth first
    }
}

::testing::AssertionResult SamePicture(HDIB expected, HDIB actual) {
    // Checked first because everything below reads from both handles.
    if (!expected || !actual) return ::testing::AssertionFailure() << "a bitmap is missing";
    const int width = DIB_Width(expected), height = DIB_Height(expected);
    if (DIB_Width(actual) != width || DIB_Height(actual) != height)
        return ::testing::AssertionFailure()
               << "size " << DIB_Width(actual) << " x " << DIB_Height(actual) << ", expected "
               << width << " x " << height;
    // Resolutions must match exactly, with no tolerance, so a value rounded on its way through a
    // file counts as a difference.
    if (DIB_XResolution(actual) != DIB_XResolution(expected) ||
        DIB_YResolution(actual) != DIB_YResolution(expected))
        return ::testing::AssertionFailure()
               << "resolution " << DIB_XResolution(actual) << " x " << DIB_YResolution(actual)
               << ", expected " << DIB_XResolution(expected) << " x " << DIB_YResolution(expected);
    // Each bitmap is checked by itself and the depths need not agree: an 8-bit page may equal a
    // 24-bit one. Without this check, unsupported depths would all read as black and pass as
    // equal.
    for (HDIB dib : {expected, actual}) {
        const int depth = DIB_Depth(dib);
        if (depth != 1 && depth != 4 && depth != 8 && depth != 24)
            return ::testing::AssertionFailure() << "a " << depth << "-bit bitmap is not compared";
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const DibRgbQuad a = VisibleColor(expected, x, y), b = VisibleColor(actual, x, y);
            // The fourth member is left out, as it is no part of the visible colour. The first
            // differing pixel ends the comparison.
            if (a.red != b.red || a.green != b.green || a.blue != b.blue)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(b.red) << "," << int(b.green)
                       << "," << int(b.blue) << ", expected " << int(a.red) << "," << int(a.green)
                       << "," << int(a.blue);
        }
    return ::testing::AssertionSuccess();
}

// Turns a page into the picture expected back from a file. Depths 1, 8 and 24 are copied as they
// are; 16-bit gray is reduced to 8-bit gray, and the rest, such as 4-bit palette and CMYK pages,
// become 24-bit RGB, depths that SamePicture can compare.
HDIB FilePicture(HDIB dib) {
    const int depth = DIB_Depth(dib);
    if (depth == 1 || depth == 8 || depth == 24) return DibCopy(dib);
    return DIB_PixelType(dib) == kPixelGray ? DIB_ConvertToFormat(dib, kPixelGray, 8)
                                            : DIB_ConvertToFormat(dib, kPixelRgb, 24);
}
