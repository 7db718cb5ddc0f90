// dib.h — the toolkit's bitmap: a packed Windows bitmap in a movable memory block.
//
//   DIB_Allocate(depth, w, h)             blank bottom-up bitmap with the default table
//   DIB_AllocateFormat(format, w, h)      blank bitmap of any pixel type the toolkit knows;
//                                         a negative h makes it top-down (as a BMP file may be)
//   DibCopy(dib), DIB_Free(dib)           copy, release (both accept null)
//   DIB_Width/Height/Depth(dib)           size and bits per pixel (0 for null)
//   DIB_X/YResolution(dib)                dots per inch, snapped (0 for null or unknown)
//   DIB_SetResolution(dib, x, y)          stored as pixels per metre
//   DIB_PixelType(dib)                    black-and-white, grey, RGB, palette, CMY, CMYK
//   DIB_SamplesPerPixel, DIB_RowBytes     samples per pixel; padded bytes per row
//   DIB_RowPointer(dib, row)              address of a row counted from the top
//   DIB_WriteRow(dib, row, pixels)        copies one row's pixel bytes in, row from the top
//   DIB_IsBlackZero, DIB_SetGrayColorTable, DIB_Negate, DIB_CanonicalGray
//                                         (a short colour table is grown to the full ramp,
//                                         so the block must not be locked then)
//   DIB_ConvertToFormat(dib, type, depth) new bitmap from any pixel type: 8-bit grey (1, 8),
//                                         24-bit RGB (2, 24) or black-and-white (0, 1)
//
// Layout of the block: a 40-byte DibInfoHeader, then the colour table (depths 1, 2, 4, 8),
// or three 32-bit masks (BI_BITFIELDS), then the rows, each padded to 4 bytes. Rows are
// bottom-up unless the height is negative. Pixel types that a Windows bitmap cannot name
// (16-bit grey, 48-bit RGB, CMY, CMYK) carry a private compression code of our own; such
// blocks never leave the process.
#pragma once

#include <cstdint>

#include "platform/memory.h"

using HDIB = platform::HGLOBAL;

#pragma pack(push, 1)
struct DibInfoHeader {
    std::uint32_t biSize;  // 40
    std::int32_t biWidth;
    std::int32_t biHeight;   // negative: rows top-down
    std::uint16_t biPlanes;  // 1
    std::uint16_t biBitCount;
    std::uint32_t biCompression;  // BI_RGB, BI_BITFIELDS or a private code below
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;  // 0 when unknown
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

struct DibRgbQuad {
    std::uint8_t blue, green, red, reserved;
};
#pragma pack(pop)
static_assert(sizeof(DibInfoHeader) == 40);
static_assert(sizeof(DibRgbQuad) == 4);

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// Private codes: four-character tags no Windows codec uses.
constexpr std::uint32_t kBiGray16 = 0x36315947;  // "GY16": 16-bit grey, 0 black, little-endian
constexpr std::uint32_t kBiRgb48 = 0x38344752;   // "RG48": 16-bit blue, green, red per pixel
constexpr std::uint32_t kBiCmy = 0x20594D43;     // "CMY ": 8-bit cyan, magenta, yellow
constexpr std::uint32_t kBiCmyk = 0x4B594D43;    // "CMYK": 8-bit cyan, magenta, yellow, black

enum DibPixelType : int {
    kPixelBlackWhite = 0,
    kPixelGray = 1,
    kPixelRgb = 2,
    kPixelPalette = 3,
    kPixelCmy = 4,
    kPixelCmyk = 5,
};

// A pixel format the toolkit can allocate: type, depth and, for 16- and 32-bit RGB,
// the masks (all zero means the Windows defaults: 555 for 16 bits, 888 for 32).
struct DibFormat {
    DibPixelType type;
    int depth;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

HDIB DIB_Allocate(int depth, int width, int height);
HDIB DIB_AllocateFormat(const DibFormat& format, int width, int height);
HDIB DibCopy(HDIB dib);
void DIB_Free(HDIB dib);

int DIB_Width(HDIB dib);
int DIB_Height(HDIB dib);
int DIB_Depth(HDIB dib);
double DIB_XResolution(HDIB dib);
double DIB_YResolution(HDIB dib);
void DIB_SetResolution(HDIB dib, double xDpi, double yDpi);
bool DIB_IsTopDown(HDIB dib);

int DIB_PixelType(HDIB dib);
int DIB_SamplesPerPixel(HDIB dib);
int DIB_RowBytes(HDIB dib);
int DIB_ColorCount(HDIB dib);
// The caller holds the block locked while it uses the address.
std::uint8_t* DIB_RowPointer(HDIB dib, int row);
int DIB_WriteRow(HDIB dib, int row, const void* pixels);

DibRgbQuad* DIB_ColorTable(HDIB dib);  // caller holds the block locked; null without one
bool DIB_IsBlackZero(HDIB dib);
void DIB_SetGrayColorTable(HDIB dib);
void DIB_Negate(HDIB dib);
int DIB_CanonicalGray(HDIB dib);

HDIB DIB_ConvertToFormat(HDIB dib, int pixelType, int depth);

// Resolution helpers shared by the readers: pixels per metre <-> dots per inch.
double DIB_SnapDpi(double dpi);
std::int32_t DIB_DpiToPelsPerMeter(double dpi);
