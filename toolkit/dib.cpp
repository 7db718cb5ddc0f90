// dib.cpp — allocating bitmaps, reading their header, reaching their rows.
//
//   DIB_Allocate, DIB_AllocateFormat, DibCopy, DIB_Free
//   DIB_Width, DIB_Height, DIB_Depth, DIB_IsTopDown, DIB_X/YResolution, DIB_SetResolution
//   DIB_SamplesPerPixel, DIB_RowBytes, DIB_ColorCount, DIB_ColorTable
//   DIB_RowPointer, DIB_WriteRow, DIB_SnapDpi, DIB_DpiToPelsPerMeter
//
// Sizes are worked out in 64 bits and checked against the platform's block limit before
// anything is allocated, so a huge width or height is refused with error 35 rather than
// wrapping. A negative height given to DIB_AllocateFormat makes a top-down bitmap, as a
// BMP file may hold; everything the toolkit makes itself is bottom-up.
#include "toolkit/dib.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "toolkit/dib_layout.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace {

// Resolutions are stored as whole pixels per metre but handled as dpi, so this factor is used in
// both directions.
constexpr double kMetresPerInch = 0.0254;
constexpr double kSnapFloorDpi = 50.0;
// Rounding to whole pixels per metre moves a value by at most half a unit, about 0.0127 dpi. At
// the 50 dpi floor the tolerance is 0.02 dpi, which still covers that, and it widens as the
// resolution grows.
constexpr double kSnapTolerance = 0.0004;  // 0.04 % of the nearest whole dpi

bool IsTableDepth(int depth) { return depth == 1 || depth == 2 || depth == 4 || depth == 8; }

struct BlockLayout {
    std::uint32_t compression = kBiRgb;
    int colors = 0;
    bool masks = false;
    std::uint32_t red = 0, green = 0, blue = 0;
};

// This turns a requested pixel type and depth into the header's compression code and the data that
// follows the header. On false the layout may be partly filled, so the caller must test the result
// before it trusts the fields.
bool LayoutFor(const DibFormat& format, BlockLayout& layout) {
    const int depth = format.depth;
    // All three masks at zero mean that the caller wants the default channel order. The block then
    // stays kBiRgb and stores no masks, and ReadDibLayout supplies them when the header is read.
    const bool defaultMasks = format.redMask == 0 && format.greenMask == 0 && format.blueMask == 0;
    switch (format.type) {
    case kPixelBlackWhite:
        layout.colors = 2;
        return depth == 1;
    case kPixelGray:
        if (depth == 16) {
            layout.compression = kBiGray16;
            return true;
        }
        // The table has one entry per possible index, so 4 bits give 1 << 4 = 16 entries.
        // Sixteen-bit grey has left the case by now and carries no table.
        layout.colors = IsTableDepth(depth) ? 1 << depth : 0;
        return IsTableDepth(depth);
    case kPixelPalette:
        layout.colors = IsTableDepth(depth) ? 1 << depth : 0;
        return IsTableDepth(depth);
    case kPixelRgb:
        if (depth == 48) {
            layout.compression = kBiRgb48;
            return true;
        }
        if (depth == 24)
            return true;
        if (depth != 16 && depth != 32)
            return false;
        if (!defaultMasks) {
            layout.compression = kBiBitfields;
            layout.masks = true;
            layout.red = format.redMask;
            layout.green = format.greenMask;
            layout.blue = format.blueMask;
        }
        return true;
    case kPixelCmy:
        layout.compression = kBiCmy;
        return depth == 24;
    case kPixelCmyk:
        layout.compression = kBiCmyk;
        return depth == 32;
    }
    return false;
}

void FillGrayRamp(DibRgbQuad* table, int entries) {
    for (int i = 0; i < entries; ++i) {
        // Multiplying before dividing makes the ramp end exactly at 255: four entries give 0, 85,
        // 170 and 255. The test for more than one entry avoids a division by zero.
        const auto level = static_cast<std::uint8_t>(entries > 1 ? i * 255 / (entries - 1) : 0);
        table[i] = {level, level, level, 0};
    }
}

// The accessors below go through this check first. It passes the block's real size, so a header
// that promises more pixels than the block holds is refused here, before a row address is worked
// out from it.
bool ReadHeader(HDIB dib, DibLayout& layout) {
    platform::LockedBlock block(dib);
    return block && ReadDibLayout(block.data(), platform::GlobalSize(dib), layout);
}

// The member pointer lets both resolution getters share one checked read. An unreadable bitmap
// gives 0, which they report as no resolution.
std::int32_t HeaderField(HDIB dib, std::int32_t DibInfoHeader::*field) {
    DibLayout layout;
    if (!ReadHeader(dib, layout))
        return 0;
    platform::LockedBlock block(dib);
    return static_cast<const DibInfoHeader*>(block.data())->*field;
}

}  // namespace

// Rows are padded to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
// = 8 words, so 32 bytes rather than 30. A negative width or a depth of zero or less gives 0.
std::uint64_t DibRowBytes(std::int64_t width, int depth) {
    if (width < 0 || depth <= 0)
        return 0;
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(depth) + 31) / 32 * 4;
}

// The header is checked and then translated into a DibLayout. The fields are already filled when
// the final size check runs, so they may be used only after a true result.
bool ReadDibLayout(const void* data, std::size_t size, DibLayout& layout) {
    if (!data || size < kDibHeaderBytes)
        return false;
    DibInfoHeader header;
    // Copying the header out avoids any demand on the alignment of the caller's data.
    std::memcpy(&header, data, sizeof header);
    if (header.biSize != kDibHeaderBytes || header.biWidth < 0 ||
        header.biHeight == std::numeric_limits<std::int32_t>::min())
        return false;

    const int depth = header.biBitCount;
    const std::uint32_t compression = header.biCompression;
    int colors = 0;
    std::size_t extra = 0;
    switch (compression) {
    case kBiRgb:
        if (IsTableDepth(depth)) {
            const std::uint32_t full = 1u << depth;
            if (header.biClrUsed > full)
                return false;
            // A count of 0 in the header stands for a full table, so a 4-bit bitmap then has 16
            // entries. A smaller count is honoured and moves the pixels closer to the header.
            colors = static_cast<int>(header.biClrUsed ? header.biClrUsed : full);
            extra = static_cast<std::size_t>(colors) * sizeof(DibRgbQuad);
        } else if (depth != 16 && depth != 24 && depth != 32) {
            return false;
        }
        break;
    case kBiBitfields:
        if (depth != 16 && depth != 32)
            return false;
        extra = 3 * sizeof(std::uint32_t);
        break;
    case kBiGray16:
        if (depth != 16)
            return false;
        break;
    case kBiRgb48:
        if (depth != 48)
            return false;
        break;
    case kBiCmy:
        if (depth != 24)
            return false;
        break;
    case kBiCmyk:
        if (depth != 32)
            return false;
        break;
    default:
        return false;
    }

    layout.width = header.biWidth;
    layout.height = std::abs(header.biHeight);
    layout.depth = depth;
    // The sign of the height is kept only in this flag, since layout.height is always the positive
    // row count.
    layout.topDown = header.biHeight < 0;
    layout.compression = compression;
    layout.colors = colors;
    layout.rowBytes = DibRowBytes(layout.width, depth);
    layout.pixelOffset = kDibHeaderBytes + extra;
    if (compression == kBiBitfields) {
        std::memcpy(layout.masks, static_cast<const std::uint8_t*>(data) + kDibHeaderBytes, sizeof layout.masks);
    } else if (depth == 16 && compression == kBiRgb) {
        // A plain 16-bit bitmap has five bits for each of red, green and blue, in that order in
        // the array. Filling the masks in lets readers treat it like one that stores its own.
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    } else if (depth == 32 && compression == kBiRgb) {
        layout.masks[0] = 0x00FF0000;
        layout.masks[1] = 0x0000FF00;
        layout.masks[2] = 0x000000FF;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(layout.rowBytes) * layout.height;
    // A block larger than needed is accepted, and only one too short for its last row is refused.
    return layout.pixelOffset + pixels <= size;
}

// Both public allocators end here. The block is laid out as header, then colour table or masks,
// then pixels, which is the order ReadDibLayout expects.
HDIB AllocateDib(const DibFormat& format, int width, int height, const char* operation) {
    BlockLayout layout;
    const bool known = LayoutFor(format, layout);
    // The height is widened before its sign is dropped, because the smallest int cannot be negated
    // as an int.
    const std::int64_t rows = std::llabs(static_cast<std::int64_t>(height));
    const std::uint64_t pixelBytes = DibRowBytes(width, format.depth) * static_cast<std::uint64_t>(rows);
    const std::uint64_t extra =
        static_cast<std::uint64_t>(layout.colors) * sizeof(DibRgbQuad) + (layout.masks ? 12 : 0);
    const std::uint64_t total = kDibHeaderBytes + extra + pixelBytes;
    // An unsupported combination of type and depth is reported with the same error as a size over
    // the limit, so callers cannot tell the two apart from the code.
    if (!known || width < 0 || total > platform::kMaxBlockBytes) {
        RecordToolkitError(kErrNoMemory, operation);
        return nullptr;
    }
    HDIB dib =
        platform::GlobalAlloc(platform::kGmemMoveable | platform::kGmemZeroInit, static_cast<std::size_t>(total));
    if (!dib) {
        RecordToolkitError(kErrNoMemory, operation);
        return nullptr;
    }
    platform::LockedBlock block(dib);
    auto* base = static_cast<std::uint8_t*>(block.data());
    DibInfoHeader header{};
    header.biSize = kDibHeaderBytes;
    header.biWidth = width;
    // The height is stored with its sign, which is how a top-down request survives into
    // DIB_IsTopDown.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(format.depth);
    header.biCompression = layout.compression;
    header.biSizeImage = static_cast<std::uint32_t>(pixelBytes);
    header.biClrUsed = static_cast<std::uint32_t>(layout.colors);
    std::memcpy(base, &header, sizeof header);
    // Palette bitmaps also start with the grey ramp, so their indices have defined colours until
    // the caller writes a table of its own.
    if (layout.colors > 0)
        FillGrayRamp(reinterpret_cast<DibRgbQuad*>(base + kDibHeaderBytes), layout.colors);
    if (layout.masks) {
        const std::uint32_t masks[3] = {layout.red, layout.green, layout.blue};
        std::memcpy(base + kDibHeaderBytes, masks, sizeof masks);
    }
    return dib;
}

// The table is only ever grown: a request for no more entries than exist succeeds and changes
// nothing, and a bitmap without a table gives false. Keep entries within 1 << depth, the most
// ReadDibLayout accepts.
bool ResizeColorTable(HDIB dib, int entries) {
    DibLayout layout;
    if (!ReadHeader(dib, layout) || layout.colors == 0)
        return false;
    if (entries <= layout.colors)
        return true;
    const std::size_t oldSize = platform::GlobalSize(dib);
    const std::size_t grow = static_cast<std::size_t>(entries - layout.colors) * sizeof(DibRgbQuad);
    if (oldSize + grow > platform::kMaxBlockBytes ||
        !platform::GlobalReAlloc(dib, oldSize + grow, platform::kGmemMoveable))
        return false;
    platform::LockedBlock block(dib);
    auto* base = static_cast<std::uint8_t*>(block.data());
    // The pixels have to move up before the new entries are cleared, or the clearing would wipe
    // the first rows. The ranges can overlap, hence memmove. Going from 10 to 16 entries shifts
    // the pixels by six entries, and those six start as black.
    std::memmove(base + layout.pixelOffset + grow, base + layout.pixelOffset, oldSize - layout.pixelOffset);
    std::memset(base + layout.pixelOffset, 0, grow);
    auto* header = reinterpret_cast<DibInfoHeader*>(base);
    header->biClrUsed = static_cast<std::uint32_t>(entries);
    return true;
}

HDIB DIB_Allocate(int depth, int width, int height) {
    Toolkit_Trace("Toolkit_DIB_Allocate(%d, %d, %d)\n", depth, width, height);
    // Grey is the starting choice, so depths 2, 4 and 8 get a grey table, while a depth such as 12
    // stays grey and is refused by LayoutFor. A depth of 16 means RGB here; 16-bit grey has to be
    // asked for through DIB_AllocateFormat.
    DibFormat format{kPixelGray, depth};
    if (depth == 1)
        format.type = kPixelBlackWhite;
    else if (depth == 16 || depth == 24 || depth == 32 || depth == 48)
        format.type = kPixelRgb;
    return AllocateDib(format, width, height, "DIB_Allocate");
}

HDIB DIB_AllocateFormat(const DibFormat& format, int width, int height) {
    Toolkit_Trace("Toolkit_DIB_AllocateFormat(%d, %d, %d, %d)\n", static_cast<int>(format.type), format.depth, width,
                  height);
    return AllocateDib(format, width, height, "DIB_Allocate");
}

HDIB DibCopy(HDIB dib) {
    if (!dib)
        return nullptr;
    Toolkit_Trace("Toolkit_DibCopy\n");
    const std::size_t size = platform::GlobalSize(dib);
    // No zero-filling is needed because the whole block is overwritten. Copying it byte for byte
    // carries over the table, masks, resolution and row order without looking at the header.
    HDIB copy = platform::GlobalAlloc(platform::kGmemMoveable, size);
    if (!copy) {
        RecordToolkitError(kErrNoMemory, "DibCopy");
        return nullptr;
    }
    platform::LockedBlock from(dib);
    platform::LockedBlock to(copy);
    std::memcpy(to.data(), from.data(), size);
    return copy;
}

void DIB_Free(HDIB dib) { platform::GlobalFree(dib); }

int DIB_Width(HDIB dib) {
    DibLayout layout;
    return ReadHeader(dib, layout) ? layout.width : 0;
}

int DIB_Height(HDIB dib) {
    DibLayout layout;
    return ReadHeader(dib, layout) ? layout.height : 0;
}

int DIB_Depth(HDIB dib) {
    DibLayout layout;
    return ReadHeader(dib, layout) ? layout.depth : 0;
}

bool DIB_IsTopDown(HDIB dib) {
    DibLayout layout;
    return ReadHeader(dib, layout) && layout.topDown;
}

double DIB_SnapDpi(double dpi) {
    // Written as a negated comparison, the test also returns a NaN unchanged.
    if (!(dpi >= kSnapFloorDpi))
        return dpi;
    const double nearest = std::round(dpi);
    // A 300 dpi setting is stored as 11811 pixels per metre, which reads back as 299.9994. That
    // lies within 300 * 0.0004 = 0.12 of 300, so 300 is returned. A value of 200.5 is too far from
    // a whole number and stays as it is.
    return std::fabs(dpi - nearest) <= nearest * kSnapTolerance ? nearest : dpi;
}

std::int32_t DIB_DpiToPelsPerMeter(double dpi) {
    if (!(dpi > 0))
        return 0;
    // Adding one half makes the truncating cast round to the nearest whole number. The limit is
    // tested before the cast because converting a double that does not fit an int32 is undefined.
    const double ppm = dpi / kMetresPerInch + 0.5;
    if (ppm >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(ppm);
}

double DIB_XResolution(HDIB dib) {
    const std::int32_t ppm = HeaderField(dib, &DibInfoHeader::biXPelsPerMeter);
    return ppm > 0 ? DIB_SnapDpi(ppm * kMetresPerInch) : 0.0;
}

double DIB_YResolution(HDIB dib) {
    const std::int32_t ppm = HeaderField(dib, &DibInfoHeader::biYPelsPerMeter);
    return ppm > 0 ? DIB_SnapDpi(ppm * kMetresPerInch) : 0.0;
}

// An unreadable bitmap is left alone without an error. A resolution that is zero, negative or NaN
// is stored as 0, which the getters return as 0.0.
void DIB_SetResolution(HDIB dib, double xDpi, double yDpi) {
    DibLayout layout;
    if (!ReadHeader(dib, layout))
        return;
    platform::LockedBlock block(dib);
    auto* header = static_cast<DibInfoHeader*>(block.data());
    header->biXPelsPerMeter = DIB_DpiToPelsPerMeter(xDpi);
    header->biYPelsPerMeter = DIB_DpiToPelsPerMeter(yDpi);
}

int DIB_SamplesPerPixel(HDIB dib) {
    DibLayout layout;
    if (!ReadHeader(dib, layout))
        return 0;
    switch (layout.compression) {
    case kBiGray16:
        return 1;
    case kBiCmyk:
        return 4;
    case kBiRgb48:
    case kBiCmy:
    case kBiBitfields:
        return 3;
    default:
        // What remains is kBiRgb: an index counts as one sample, and 16, 24 and 32 bits all count
        // as three, so the fourth byte of a 32-bit pixel is not a sample.
        return layout.depth <= 8 ? 1 : 3;
    }
}

// The count includes the padding at the end of the row, so it is the distance between neighbouring
// rows and not the number of bytes DIB_WriteRow copies.
int DIB_RowBytes(HDIB dib) {
    DibLayout layout;
    return ReadHeader(dib, layout) ? static_cast<int>(layout.rowBytes) : 0;
}

int DIB_ColorCount(HDIB dib) {
    DibLayout layout;
    return ReadHeader(dib, layout) ? layout.colors : 0;
}

// The table starts right after the header. Bitmaps that store masks in that place have a colour
// count of 0 and get a null pointer, so masks are never handed out as colours.
DibRgbQuad* DIB_ColorTable(HDIB dib) {
    DibLayout layout;
    if (!ReadHeader(dib, layout) || layout.colors == 0)
        return nullptr;
    platform::LockedBlock block(dib);
    return reinterpret_cast<DibRgbQuad*>(static_cast<std::uint8_t*>(block.data()) + kDibHeaderBytes);
}

std::uint8_t* DIB_RowPointer(HDIB dib, int row) {
    DibLayout layout;
    if (!ReadHeader(dib, layout) || row < 0 || row >= layout.height)
        return nullptr;
    platform::LockedBlock block(dib);
    return DibRowAddress(static_cast<std::uint8_t*>(block.data()), layout, row);
}

int DIB_WriteRow(HDIB dib, int row, const void* pixels) {
    DibLayout layout;
    if (!pixels || !ReadHeader(dib, layout) || row < 0 || row >= layout.height)
        return 0;
    // Only the bytes that hold pixels are copied, so the caller's row needs no padding: 10 pixels
    // of 1 bit take 2 bytes although the stored row has 4. The padding in the bitmap keeps its old
    // content.
    const std::size_t bytes = (static_cast<std::size_t>(layout.width) * layout.depth + 7) / 8;
    platform::LockedBlock block(dib);
    std::memcpy(DibRowAddress(static_cast<std::uint8_t*>(block.data()), layout, row), pixels, bytes);
    return 1;
}
