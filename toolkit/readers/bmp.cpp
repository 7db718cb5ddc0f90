// bmp.cpp — the BMP reader (our own code): Windows and OS/2 bitmaps.
//
//   kBmpReader   signature "BM"
//
// Headers of 12 bytes (OS/2 1.x: 16-bit sizes, 3-byte table entries), 16 to 64 bytes
// (OS/2 2.x, fields beyond the given size read as zero, 4-byte table entries), 40, 52, 56, 108 and 124 bytes
// (Windows; 52 and up carry the masks in the header, 40 with BI_BITFIELDS after it).
// Depths 1, 4 and 8 become palette bitmaps with the file's table (a short table leaves
// the remaining entries black); 24 bits and 16 or 32 bits with the standard masks are
// copied row for row, as the file's rows already have the bitmap's layout; other masks
// are unpacked to 24-bit RGB, and so are pixels with an alpha mask (headers of 56 bytes and
// up, or BI_ALPHABITFIELDS), laid on white unless every alpha is zero, which writers that
// fill no alpha leave. RLE8 and RLE4 are expanded with end-of-line, delta and
// absolute runs; a run that would leave the image ends decoding and keeps what was
// decoded; data shorter than the header's image size is a cut-off file, an error.
// Top-down files stay top-down. An embedded JPEG (BI_JPEG) is decoded by JpegDecode.
#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/jpeg_decode.h"
#include "toolkit/readers/reader_support.h"
#include "toolkit/unique_dib.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kOs2MaxHeaderBytes = 64;
constexpr std::uint32_t kMaxHeaderBytes = 124;
constexpr std::uint32_t kAlphaMaskHeaderBytes = 56;  // the first Windows header with an alpha mask
constexpr std::uint32_t kBiRle8 = 1, kBiRle4 = 2, kBiJpeg = 4, kBiAlphaBitfields = 6;

struct BmpHeader {
    std::uint32_t headerBytes = 0, pixelOffset = 0;
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int depth = 0;
    std::uint32_t compression = kBiRgb, imageBytes = 0, colorsUsed = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    std::uint32_t alphaMask = 0;
    bool alphaInUse = false;     // some pixel's alpha is not zero (all zero: an unused field)
    bool os2 = false;            // OS/2 2.x header: compression codes above 2 mean other things
    bool tripleEntries = false;  // OS/2 1.x: 3-byte colour table entries
    std::size_t tableOffset = 0;
};

bool Fail(const FileBytes& file, ReaderError& error, const char* what) {
    error.set(kErrReadingFile, readers::FileMessage(file, what));
    return false;
}

bool ParseHeader(const FileBytes& file, BmpHeader& h, ReaderError& error) {
    const std::uint8_t* d = file.data;
    if (file.size < kFileHeaderBytes + 4)
        return Fail(file, error, "the BMP file is too short");
    h.pixelOffset = readers::ReadLE32(d + 10);
    h.headerBytes = readers::ReadLE32(d + kFileHeaderBytes);
    if (h.headerBytes < kCoreHeaderBytes || h.headerBytes > kMaxHeaderBytes ||
        (h.headerBytes > kCoreHeaderBytes && h.headerBytes < 16))
        return Fail(file, error, "unknown BMP header size");
    if (file.size < kFileHeaderBytes + h.headerBytes)
        return Fail(file, error, "the BMP header is cut off");
    const std::uint8_t* p = d + kFileHeaderBytes;
    // Fields past the header's own size read as zero.
    std::uint8_t full[kMaxHeaderBytes] = {};
    std::memcpy(full, p, h.headerBytes);
    if (h.headerBytes == kCoreHeaderBytes) {
        h.tripleEntries = true;
        h.width = readers::ReadLE16(full + 4);
        h.height = readers::ReadLE16(full + 6);
        h.depth = readers::ReadLE16(full + 10);
    } else {
        h.os2 = h.headerBytes != kInfoHeaderBytes && h.headerBytes <= kOs2MaxHeaderBytes && h.headerBytes != 52 &&
                h.headerBytes != 56;
        h.width = std::int32_t(readers::ReadLE32(full + 4));
        h.height = std::int32_t(readers::ReadLE32(full + 8));
        h.depth = readers::ReadLE16(full + 14);
        h.compression = readers::ReadLE32(full + 16);
        h.imageBytes = readers::ReadLE32(full + 20);
        h.xPelsPerMeter = std::int32_t(readers::ReadLE32(full + 24));
        h.yPelsPerMeter = std::int32_t(readers::ReadLE32(full + 28));
        h.colorsUsed = readers::ReadLE32(full + 32);
        for (int i = 0; i < 3; ++i)
            h.masks[i] = readers::ReadLE32(full + 40 + 4 * i);
        if (!h.os2 && h.headerBytes >= kAlphaMaskHeaderBytes)
            h.alphaMask = readers::ReadLE32(full + kInfoHeaderBytes + 12);
    }
    h.tableOffset = kFileHeaderBytes + h.headerBytes;
    if ((h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) && h.headerBytes == kInfoHeaderBytes) {
        const std::size_t maskBytes = h.compression == kBiAlphaBitfields ? 16 : 12;
        if (file.size < h.tableOffset + maskBytes)
            return Fail(file, error, "the BMP masks are cut off");
        for (int i = 0; i < 3; ++i)
            h.masks[i] = readers::ReadLE32(d + h.tableOffset + 4 * i);
        if (h.compression == kBiAlphaBitfields)
            h.alphaMask = readers::ReadLE32(d + h.tableOffset + 12);
        h.tableOffset += h.compression == kBiAlphaBitfields ? 16 : 12;
    }
    // OS/2 2.x gives 3 and 4 other meanings (Huffman 1D, RLE24); neither is read here.
    if (h.os2 && h.compression > kBiRle4)
        return Fail(file, error, "unsupported OS/2 BMP compression");
    h.topDown = h.height < 0;
    h.height = h.height < 0 ? -h.height : h.height;
    return true;
}

bool IsStandardMasks(const BmpHeader& h) {
    const std::uint32_t* m = h.masks;
    if (h.depth == 16)
        return (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) ||
               (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F);
    return m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF;
}

// Bitmap format for the file's depth and compression; false for what we cannot read.
bool ChooseFormat(const BmpHeader& h, DibFormat& format, bool& unpackMasks) {
    unpackMasks = false;
    const bool masks = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
    switch (h.depth) {
    case 1:
    case 4:
    case 8:
        format = {kPixelPalette, h.depth};
        return h.compression == kBiRgb || (h.compression == kBiRle8 && h.depth == 8) ||
               (h.compression == kBiRle4 && h.depth == 4);
    case 24:
        format = {kPixelRgb, 24};
        return h.compression == kBiRgb;
    case 16:
    case 32:
        if (h.compression != kBiRgb && !masks)
            return false;
        if (!masks || (IsStandardMasks(h) && !h.alphaMask)) {
            format = {kPixelRgb, h.depth};
            if (masks && !(h.depth == 32 || h.masks[0] == 0x7C00))
                format = {kPixelRgb, 16, h.masks[0], h.masks[1], h.masks[2]};
            return true;
        }
        unpackMasks = true;
        format = {kPixelRgb, 24};
        return h.masks[0] && h.masks[1] && h.masks[2];
    default:
        return false;
    }
}

void CopyColorTable(const FileBytes& file, const BmpHeader& h, HDIB dib) {
    const std::size_t entryBytes = h.tripleEntries ? 3 : 4;
    const std::size_t full = std::size_t{1} << h.depth;
    std::size_t entries = h.colorsUsed && h.colorsUsed < full ? h.colorsUsed : full;
    const std::size_t end = std::min<std::size_t>(file.size, std::max<std::size_t>(h.pixelOffset, h.tableOffset));
    entries = std::min(entries, end > h.tableOffset ? (end - h.tableOffset) / entryBytes : 0);
    DibRgbQuad* table = DIB_ColorTable(dib);
    for (std::size_t i = 0; i < full; ++i) {
        table[i] = {0, 0, 0, 0};
        if (i < entries) {
            const std::uint8_t* e = file.data + h.tableOffset + i * entryBytes;
            table[i] = {e[0], e[1], e[2], 0};
        }
    }
}

// One 8-bit component from a masked value, scaled to the full range.
std::uint8_t MaskedComponent(std::uint32_t value, std::uint32_t mask) {
    const int shift = __builtin_ctz(mask);
    const std::uint64_t max = mask >> shift;
    return std::uint8_t(std::uint64_t((value & mask) >> shift) * 255 / max);
}

std::uint32_t MaskedPixel(const BmpHeader& h, const std::uint8_t* row, std::int64_t x) {
    return h.depth == 16 ? readers::ReadLE16(row + 2 * x) : readers::ReadLE32(row + 4 * x);
}

// Straight (not premultiplied) alpha, laid on white like the other readers' transparency.
std::uint8_t OverWhite(std::uint8_t value, std::uint8_t alpha) {
    return std::uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

void UnpackMaskedRow(const BmpHeader& h, const std::uint8_t* in, std::uint8_t* out) {
    for (std::int64_t x = 0; x < h.width; ++x) {
        const std::uint32_t v = MaskedPixel(h, in, x);
        const std::uint8_t alpha = h.alphaInUse ? MaskedComponent(v, h.alphaMask) : 255;
        out[3 * x + 0] = OverWhite(MaskedComponent(v, h.masks[2]), alpha);
        out[3 * x + 1] = OverWhite(MaskedComponent(v, h.masks[1]), alpha);
        out[3 * x + 2] = OverWhite(MaskedComponent(v, h.masks[0]), alpha);
    }
}

std::size_t FileRowBytes(const BmpHeader& h) {
    return std::size_t((std::uint64_t(h.width) * std::uint64_t(h.depth) + 31) / 32 * 4);
}

// Writers that fill no alpha leave it zero everywhere; such a file is opaque.
bool AlphaInUse(const FileBytes& file, const BmpHeader& h) {
    if (!h.alphaMask)
        return false;
    const std::size_t rowBytes = FileRowBytes(h);
    for (std::int64_t row = 0; row < h.height; ++row) {
        const std::uint8_t* in = file.data + h.pixelOffset + std::size_t(row) * rowBytes;
        for (std::int64_t x = 0; x < h.width; ++x)
            if (MaskedPixel(h, in, x) & h.alphaMask)
                return true;
    }
    return false;
}

// Checked before the bitmap is allocated, so a short file cannot claim a huge page.
bool HasPixelData(const FileBytes& file, const BmpHeader& h) {
    if (h.pixelOffset >= file.size)
        return false;
    if (h.compression == kBiRle8 || h.compression == kBiRle4)
        return h.imageBytes <= file.size - h.pixelOffset;
    const std::size_t rowBytes = FileRowBytes(h);
    return rowBytes && (file.size - h.pixelOffset) / rowBytes >= std::uint64_t(h.height);
}

void ReadUncompressed(const FileBytes& file, const BmpHeader& h, bool unpackMasks, HDIB dib) {
    const std::size_t rowBytes = FileRowBytes(h);
    const std::size_t copyBytes = std::size_t((std::uint64_t(h.width) * h.depth + 7) / 8);
    for (std::int64_t row = 0; row < h.height; ++row) {
        // File rows are stored in the order the header says; row 0 here is the first stored.
        const std::uint8_t* in = file.data + h.pixelOffset + std::size_t(row) * rowBytes;
        const int target = h.topDown ? int(row) : int(h.height - 1 - row);
        std::uint8_t* out = DIB_RowPointer(dib, target);
        if (unpackMasks)
            UnpackMaskedRow(h, in, out);
        else
            std::memcpy(out, in, copyBytes);
    }
}

void SetIndex(std::uint8_t* row, std::int64_t x, int depth, unsigned index) {
    if (depth == 8) {
        row[x] = std::uint8_t(index);
    } else if (x % 2 == 0) {
        row[x / 2] = std::uint8_t((row[x / 2] & 0x0F) | (index & 0x0F) << 4);
    } else {
        row[x / 2] = std::uint8_t((row[x / 2] & 0xF0) | (index & 0x0F));
    }
}

// RLE8 / RLE4. Rows count up from the bottom of the picture, as in uncompressed files.
void DecodeRle(const FileBytes& file, const BmpHeader& h, HDIB dib) {
    const std::uint8_t* p = file.data + h.pixelOffset;
    std::size_t available = file.size - h.pixelOffset;
    if (h.imageBytes)
        available = std::min<std::size_t>(available, h.imageBytes);
    const std::uint8_t* end = p + available;
    const int depth = h.depth;
    std::int64_t x = 0, y = 0;
    auto rowAt = [&](std::int64_t line) {
        return DIB_RowPointer(dib, h.topDown ? int(line) : int(h.height - 1 - line));
    };
    while (end - p >= 2 && y < h.height) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            if (x + count > h.width)
                return;
            std::uint8_t* row = rowAt(y);
            for (unsigned i = 0; i < count; ++i, ++x)
                SetIndex(row, x, depth, depth == 8 ? value : (i % 2 ? value & 0x0F : value >> 4));
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (end - p < 2)
                return;
            x += p[0];
            y += p[1];
            p += 2;
            if (x > h.width)
                return;
        } else {
            const std::size_t bytes = depth == 8 ? value : (value + 1) / 2;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (std::size_t(end - p) < bytes || x + value > h.width)
                return;
            std::uint8_t* row = rowAt(y);
            for (unsigned i = 0; i < value; ++i, ++x)
                SetIndex(row, x, depth, depth == 8 ? p[i] : (i % 2 ? p[i / 2] & 0x0F : p[i / 2] >> 4));
            p += std::min<std::size_t>(padded, std::size_t(end - p));
        }
    }
}

HDIB LoadEmbeddedJpeg(const FileBytes& file, const BmpHeader& h, ReaderError& error) {
    if (h.pixelOffset >= file.size) {
        Fail(file, error, "the BMP pixel data is cut off");
        return nullptr;
    }
    ReaderError jpegError;
    HDIB dib = JpegDecode(file.data + h.pixelOffset, file.size - h.pixelOffset, jpegError);
    if (!dib)
        error.set(jpegError.code, readers::FileMessage(file, jpegError.text));
    return dib;
}

HDIB LoadBmpPageUnguarded(const FileBytes& file, int page, ReaderError& error) {
    if (!readers::CheckSinglePage(file, page, error))
        return nullptr;
    BmpHeader h;
    if (!ParseHeader(file, h, error))
        return nullptr;
    if (h.compression == kBiJpeg && !h.os2)
        return LoadEmbeddedJpeg(file, h, error);
    DibFormat format{kPixelRgb, 24};
    bool unpackMasks = false;
    if (!ChooseFormat(h, format, unpackMasks)) {
        Fail(file, error, "unsupported BMP depth or compression");
        return nullptr;
    }
    if (h.width > 0 && h.height > 0 && !HasPixelData(file, h)) {
        Fail(file, error, "the BMP pixel data is cut off");
        return nullptr;
    }
    UniqueDib dib(readers::AllocatePage(format, h.width, h.height, file, error));
    if (!dib.get())
        return nullptr;
    h.alphaInUse = unpackMasks && AlphaInUse(file, h);
    if (h.topDown)
        readers::MakeTopDown(dib.get());
    platform::LockedBlock lock(dib.get());
    if (format.type == kPixelPalette)
        CopyColorTable(file, h, dib.get());
    if (h.compression == kBiRle8 || h.compression == kBiRle4)
        DecodeRle(file, h, dib.get());
    else
        ReadUncompressed(file, h, unpackMasks, dib.get());
    readers::SetPelsPerMeter(dib.get(), h.xPelsPerMeter, h.yPelsPerMeter);
    return dib.release();
}

bool MatchesBmp(const std::uint8_t* head, std::size_t size) { return size >= 2 && head[0] == 'B' && head[1] == 'M'; }

int CountBmpPages(const FileBytes& file, ReaderError& error) {
    BmpHeader h;
    return ParseHeader(file, h, error) ? 1 : -1;
}

HDIB LoadBmpPage(const FileBytes& file, int page, ReaderError& error) {
    return readers::GuardReaderCall(error, kErrReadingFile, "exception reading BMP",
                                    [&] { return LoadBmpPageUnguarded(file, page, error); });
}

}  // namespace

extern const ImageReader kBmpReader = {"BMP", MatchesBmp, CountBmpPages, LoadBmpPage};
