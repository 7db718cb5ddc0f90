// ccitt_decode.cpp — CCITT fax data through libtiff's fax decoder.
//
//   CcittDecode(data, size, params, out, error)
//   CcittDecodeInto(data, size, params, out, outSize, error)
//
// libtiff decodes fax data only from inside a TIFF file, so the data is put behind a
// small one-strip TIFF header in memory and read back as one strip. The PDF parameters
// become TIFF compression schemes:
//   K < 0                          Group 4 (compression 4)
//   K = 0, rows start with an EOL  Group 3 one-dimensional (compression 3)
//   K = 0, no EOL codes            Modified Huffman (compression 2), byte-aligned rows
//                                  only when EncodedByteAlign says so
//   K > 0                          Group 3 two-dimensional (compression 3, 2-D option)
// libtiff's decoder marks black with 1; the PDF default (BlackIs1 false) wants 0.

#include "toolkit/codecs/ccitt_decode.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/memory.h"

namespace {

struct MemoryTiff {
    std::vector<std::uint8_t> bytes;
    toff_t position = 0;
    std::string message;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryTiff*>(handle);
    if (size <= 0 || file->position >= file->bytes.size())
        return 0;
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryTiff*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->bytes.size();
    file->position = base + offset;
    return file->position;
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return static_cast<MemoryTiff*>(handle)->bytes.size(); }

int MapProc(thandle_t handle, void** base, toff_t* size) {
    auto* file = static_cast<MemoryTiff*>(handle);
    *base = file->bytes.data();
    *size = file->bytes.size();
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

int ErrorProc(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* file = static_cast<MemoryTiff*>(user);
    if (file->message.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        file->message = text;
    }
    return 1;
}

int QuietProc(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An EOL code is eleven or more zero bits and a one; no run-length code starts with
// more than seven zeros, so leading zeros that long mean the rows carry EOLs.
bool StartsWithEol(const std::uint8_t* data, std::size_t size) {
    int zeros = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            if ((data[i] >> bit) & 1)
                return zeros >= 11;
            ++zeros;
        }
    }
    return zeros >= 11;
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct TiffTag {
    std::uint16_t tag, type;
    std::uint32_t value;
};

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// A little-endian TIFF with one IFD and one strip holding the fax data.
std::vector<std::uint8_t> WrapInTiff(const std::uint8_t* data, std::size_t size, int compression,
                                     std::uint32_t t4Options, const CcittParams& p) {
    std::vector<TiffTag> tags = {
        {256, kLong, static_cast<std::uint32_t>(p.columns)},
        {257, kLong, static_cast<std::uint32_t>(p.rows)},
        {258, kShort, 1},
        {259, kShort, static_cast<std::uint32_t>(compression)},
        {262, kShort, PHOTOMETRIC_MINISWHITE},
        {273, kLong, 0},
        {277, kShort, 1},
        {278, kLong, static_cast<std::uint32_t>(p.rows)},
        {279, kLong, static_cast<std::uint32_t>(size)},
    };
    if (compression == COMPRESSION_CCITTFAX3)
        tags.push_back({TIFFTAG_T4OPTIONS, kLong, t4Options});
    const auto dataOffset = static_cast<std::uint32_t>(8 + 2 + tags.size() * 12 + 4);
    tags[5].value = dataOffset;

    std::vector<std::uint8_t> b;
    b.reserve(dataOffset + size);
    b.push_back('I');
    b.push_back('I');
    Put16(b, 42);
    Put32(b, 8);
    Put16(b, static_cast<std::uint16_t>(tags.size()));
    for (const TiffTag& t : tags) {
        Put16(b, t.tag);
        Put16(b, t.type);
        Put32(b, 1);
        if (t.type == kShort) {
            Put16(b, static_cast<std::uint16_t>(t.value));
            Put16(b, 0);
        } else {
            Put32(b, t.value);
        }
    }
    Put32(b, 0);
    b.insert(b.end(), data, data + size);
    return b;
}

struct TiffOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~TiffOptions() { TIFFOpenOptionsFree(options); }
};

// Decodes into the buffer `provide(bytes)` hands out once the parameters have passed
// their checks; it is zero-filled, so rows the data does not reach stay white.
template <typename Provide>
bool Decode(const std::uint8_t* data, std::size_t size, const CcittParams& params, Provide provide,
            std::string& error) {
    if (params.columns <= 0 || params.rows <= 0 || size == 0) {
        error = "CCITT image without rows, columns or data";
        return false;
    }
    const std::size_t rowBytes = (static_cast<std::size_t>(params.columns) + 7) / 8;
    if (rowBytes * static_cast<std::size_t>(params.rows) > platform::kMaxBlockBytes ||
        size > std::numeric_limits<std::uint32_t>::max() - 4096) {
        error = "CCITT image too large";
        return false;
    }

    int compression = COMPRESSION_CCITTFAX4;
    std::uint32_t t4Options = 0;
    int faxMode = FAXMODE_CLASSIC;
    if (params.k > 0) {
        compression = COMPRESSION_CCITTFAX3;
        t4Options = GROUP3OPT_2DENCODING;
    } else if (params.k == 0 && StartsWithEol(data, size)) {
        compression = COMPRESSION_CCITTFAX3;
    } else if (params.k == 0) {
        compression = COMPRESSION_CCITTRLE;
        faxMode = FAXMODE_NORTC | FAXMODE_NOEOL | (params.encodedByteAlign ? FAXMODE_BYTEALIGN : 0);
    }

    MemoryTiff file;
    file.bytes = WrapInTiff(data, size, compression, t4Options, params);
    TiffOptions options;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.options, static_cast<tmsize_t>(platform::kMaxBlockBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options.options, ErrorProc, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.options, QuietProc, nullptr);
    TIFF* tif = TIFFClientOpenExt("ccitt", "r", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, options.options);
    if (!tif) {
        error = file.message.empty() ? "CCITT parameters refused" : file.message;
        return false;
    }
    if (compression == COMPRESSION_CCITTRLE)
        TIFFSetField(tif, TIFFTAG_FAXMODE, faxMode);

    const std::size_t bytes = rowBytes * static_cast<std::size_t>(params.rows);
    std::uint8_t* out = provide(bytes);
    if (!out) {
        TIFFClose(tif);
        error = "no room for the CCITT image";
        return false;
    }
    const tmsize_t got = TIFFReadEncodedStrip(tif, 0, out, static_cast<tmsize_t>(bytes));
    TIFFClose(tif);
    if (got < 0) {
        error = file.message.empty() ? "CCITT data cannot be decoded" : file.message;
        return false;
    }
    if (!params.blackIs1) {
        for (std::size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<std::uint8_t>(~out[i]);
    }
    return true;
}

}  // namespace

bool CcittDecode(const std::uint8_t* data, std::size_t size, const CcittParams& params, std::vector<std::uint8_t>& out,
                 std::string& error) {
    auto provide = [&](std::size_t bytes) {
        out.assign(bytes, 0);
        return out.data();
    };
    return Decode(data, size, params, provide, error);
}

bool CcittDecodeInto(const std::uint8_t* data, std::size_t size, const CcittParams& params, std::uint8_t* out,
                     std::size_t outSize, std::string& error) {
    auto provide = [&](std::size_t bytes) -> std::uint8_t* {
        if (bytes > outSize)
            return nullptr;
        std::memset(out, 0, bytes);
        return out;
    };
    return Decode(data, size, params, provide, error);
}
