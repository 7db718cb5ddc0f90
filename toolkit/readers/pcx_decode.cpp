// pcx_decode.cpp — PCX images (our own code), as used in DCX files.
//
//   PcxDecode(page, error)   see pcx_decode.h
//
// A scanline holds one run of bytesPerLine bytes per plane; RLE bytes with the two top bits
// set repeat the next byte (count in the low six bits), anything else is a literal. Runs
// may cross from one scanline into the next, so the decoder carries an unfinished run
// over. Data that ends before the last scanline is an error. Planar images combine the
// planes' bits into palette indices (plane 0 the lowest bit); 16-colour images take the
// header's table, 256-colour images the table that follows the data (marker 0x0C), or
// a grey ramp without one. Resolution comes from the header's dots per inch.
#include "toolkit/readers/pcx_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/reader_support.h"
#include "toolkit/unique_dib.h"

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::size_t kHeaderPaletteOffset = 16;
constexpr std::size_t kTailPaletteBytes = 769;  // 0x0C and 256 RGB triples
constexpr std::uint8_t kTailPaletteMarker = 0x0C;

struct PcxHeader {
    int encoding = 0, bitsPerPixel = 0, planes = 0;
    std::int64_t width = 0, height = 0;
    std::size_t bytesPerLine = 0;
    int xDpi = 0, yDpi = 0;
};

bool Fail(const FileBytes& page, ReaderError& error, const char* what) {
    error.set(kErrReadingFile, readers::FileMessage(page, what));
    return false;
}

bool ParseHeader(const FileBytes& page, PcxHeader& h, ReaderError& error) {
    const std::uint8_t* d = page.data;
    if (page.size < kHeaderBytes || d[0] != kManufacturer)
        return Fail(page, error, "not a PCX image");
    h.encoding = d[2];
    h.bitsPerPixel = d[3];
    const int xMin = readers::ReadLE16(d + 4), yMin = readers::ReadLE16(d + 6);
    const int xMax = readers::ReadLE16(d + 8), yMax = readers::ReadLE16(d + 10);
    h.width = std::int64_t(xMax) - xMin + 1;
    h.height = std::int64_t(yMax) - yMin + 1;
    h.xDpi = readers::ReadLE16(d + 12);
    h.yDpi = readers::ReadLE16(d + 14);
    h.planes = d[65];
    h.bytesPerLine = readers::ReadLE16(d + 66);
    if (h.encoding > 1)
        return Fail(page, error, "unknown PCX encoding");
    if (h.width <= 0 || h.height <= 0 ||
        std::uint64_t(h.bytesPerLine) * 8 < std::uint64_t(h.width) * std::uint64_t(h.bitsPerPixel))
        return Fail(page, error, "invalid PCX image size");
    return true;
}

bool ChooseFormat(const PcxHeader& h, DibFormat& format) {
    const int bpp = h.bitsPerPixel, planes = h.planes;
    if (bpp == 1 && planes == 1)
        format = {kPixelBlackWhite, 1};
    else if ((bpp == 1 && planes >= 2 && planes <= 4) || ((bpp == 2 || bpp == 4) && planes == 1))
        format = {kPixelPalette, 4};
    else if (bpp == 8 && planes == 1)
        format = {kPixelPalette, 8};
    else if (bpp == 8 && (planes == 3 || planes == 4))
        format = {kPixelRgb, 24};
    else
        return false;
    return true;
}

// Pulls scanlines out of the RLE (or raw) stream.
class ScanlineReader {
public:
    ScanlineReader(const std::uint8_t* data, const std::uint8_t* end, bool rle) : p_(data), end_(end), rle_(rle) {}

    bool Next(std::uint8_t* out, std::size_t bytes) {
        std::size_t filled = 0;
        while (filled < bytes) {
            if (pending_ == 0) {
                if (p_ >= end_)
                    return false;
                const std::uint8_t b = *p_++;
                if (rle_ && (b & 0xC0) == 0xC0) {
                    if (p_ >= end_)
                        return false;
                    pending_ = b & 0x3F;
                    value_ = *p_++;
                } else {
                    pending_ = 1;
                    value_ = b;
                }
            }
            const std::size_t n = std::min(pending_, bytes - filled);
            std::memset(out + filled, value_, n);
            filled += n;
            pending_ -= n;
        }
        return true;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool rle_;
    std::size_t pending_ = 0;
    std::uint8_t value_ = 0;
};

void ConvertScanline(const PcxHeader& h, const std::uint8_t* in, std::uint8_t* out) {
    const std::size_t width = std::size_t(h.width), line = h.bytesPerLine;
    if (h.planes == 1 && h.bitsPerPixel != 2) {
        std::memcpy(out, in, (width * std::size_t(h.bitsPerPixel) + 7) / 8);
        return;
    }
    if (h.bitsPerPixel == 8) {
        for (std::size_t x = 0; x < width; ++x) {
            out[3 * x + 0] = in[2 * line + x];
            out[3 * x + 1] = in[line + x];
            out[3 * x + 2] = in[x];
        }
        return;
    }
    for (std::size_t x = 0; x < width; ++x) {
        unsigned index;
        if (h.bitsPerPixel == 2) {
            index = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
        } else {
            index = 0;
            for (int plane = 0; plane < h.planes; ++plane)
                index |= unsigned((in[std::size_t(plane) * line + x / 8] >> (7 - x % 8)) & 1) << plane;
        }
        if (x % 2 == 0)
            out[x / 2] = std::uint8_t(index << 4);
        else
            out[x / 2] = std::uint8_t(out[x / 2] | index);
    }
}

void CopyPalette(const FileBytes& page, const PcxHeader& h, bool tailPalette, HDIB dib) {
    DibRgbQuad* table = DIB_ColorTable(dib);
    if (h.bitsPerPixel == 8) {
        if (!tailPalette)
            return;  // the allocation's grey ramp stands
        const std::uint8_t* rgb = page.data + page.size - kTailPaletteBytes + 1;
        for (int i = 0; i < 256; ++i)
            table[i] = {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
        return;
    }
    const std::uint8_t* rgb = page.data + kHeaderPaletteOffset;
    for (int i = 0; i < 16; ++i)
        table[i] = {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
}

}  // namespace

HDIB PcxDecode(const FileBytes& page, ReaderError& error) {
    PcxHeader h;
    if (!ParseHeader(page, h, error))
        return nullptr;
    DibFormat format{kPixelRgb, 24};
    if (!ChooseFormat(h, format)) {
        Fail(page, error, "unsupported PCX depth");
        return nullptr;
    }
    const bool tailPalette = h.bitsPerPixel == 8 && h.planes == 1 && page.size >= kHeaderBytes + kTailPaletteBytes &&
                             page.data[page.size - kTailPaletteBytes] == kTailPaletteMarker;
    const std::uint8_t* end = page.data + page.size - (tailPalette ? kTailPaletteBytes : 0);
    UniqueDib dib(readers::AllocatePage(format, h.width, h.height, page, error));
    if (!dib.get())
        return nullptr;
    platform::LockedBlock lock(dib.get());
    if (format.type == kPixelPalette)
        CopyPalette(page, h, tailPalette, dib.get());
    ScanlineReader reader(page.data + kHeaderBytes, end, h.encoding == 1);
    std::vector<std::uint8_t> scanline(h.bytesPerLine * std::size_t(h.planes));
    for (std::int64_t y = 0; y < h.height; ++y) {
        if (!reader.Next(scanline.data(), scanline.size())) {
            Fail(page, error, "the PCX data ends early");
            return nullptr;
        }
        ConvertScanline(h, scanline.data(), DIB_RowPointer(dib.get(), int(y)));
    }
    readers::SetDpi(dib.get(), h.xDpi, h.yDpi);
    return dib.release();
}
