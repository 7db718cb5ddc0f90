// pdf_image.cpp — decoding an image XObject: header, data, samples into bitmap rows.
//
//   DecodePdfImage(image, error)
//
// The header (size, bits, colour space, /Decode) is checked against the toolkit's size
// limit before any data is read. Samples of 1 to 16 bits go through one lookup table
// per component that folds in the /Decode mapping and the ink inversion, so the row loop
// only unpacks and looks up. One-bit pages are copied a row at a time. DCT data goes to
// the shared JPEG decoder; only the inversions matter there: a reversed /Decode, and the
// Adobe convention of CMYK stored inverted (the decoder undoes it for plain JPEG files,
// a PDF says through /Decode whether to). One-bit fax pages are decoded straight into the
// bitmap, which is then top-down, without a buffer of samples between.

#include "toolkit/readers/pdf_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "toolkit/codecs/ccitt_decode.h"
#include "toolkit/dib_layout.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/jpeg_decode.h"
#include "toolkit/readers/pdf_colour.h"
#include "toolkit/readers/pdf_stream.h"
#include "toolkit/readers/reader_support.h"
#include "toolkit/unique_dib.h"

namespace {

// Encoded JPEG or fax data beyond this is not a page anybody scanned.
constexpr std::size_t kMaxCodecInputBytes = std::size_t{256} << 20;

struct ImageHeader {
    int width = 0;
    int height = 0;
    int bits = 0;
    bool stencil = false;
    PdfColourSpace space;
    std::vector<double> decode;  // two numbers per component
};

QPDFObjectHandle Key(QPDFObjectHandle dict, const char* name, const char* shortName) {
    QPDFObjectHandle value = dict.getKey(name);
    return value.isNull() ? dict.getKey(shortName) : value;
}

int IntOr(QPDFObjectHandle value, int fallback) { return value.isInteger() ? value.getIntValueAsInt() : fallback; }

void ReadDecodeArray(QPDFObjectHandle dict, ImageHeader& h) {
    const int n = h.space.components;
    const double top = h.space.family == PdfFamily::kIndexed ? (1 << h.bits) - 1 : 1.0;
    h.decode.clear();
    for (int i = 0; i < n; ++i) {
        h.decode.push_back(0.0);
        h.decode.push_back(top);
    }
    QPDFObjectHandle decode = Key(dict, "/Decode", "/D");
    if (!decode.isArray() || decode.getArrayNItems() < 2 * n)
        return;
    for (int i = 0; i < 2 * n; ++i) {
        QPDFObjectHandle item = decode.getArrayItem(i);
        if (item.isNumber())
            h.decode[i] = item.getNumericValue();
    }
}

DibFormat OutputFormat(const ImageHeader& h) {
    const bool wide = h.bits == 16;
    switch (h.space.family) {
    case PdfFamily::kIndexed:
        return {kPixelPalette, 8};
    case PdfFamily::kRgb:
        return {kPixelRgb, wide ? 48 : 24};
    case PdfFamily::kCmyk:
        return {kPixelCmyk, 32};
    default:
        return h.bits == 1 ? DibFormat{kPixelBlackWhite, 1} : DibFormat{kPixelGray, wide ? 16 : 8};
    }
}

bool ReadHeader(QPDFObjectHandle dict, PdfCodec codec, ImageHeader& h, ReaderError& error) {
    h.width = IntOr(Key(dict, "/Width", "/W"), 0);
    h.height = IntOr(Key(dict, "/Height", "/H"), 0);
    if (h.width <= 0 || h.height <= 0) {
        error.set(kErrPdfInvalid, "image without a valid width and height");
        return false;
    }
    QPDFObjectHandle mask = Key(dict, "/ImageMask", "/IM");
    h.stencil = mask.isBool() && mask.getBoolValue();
    if (h.stencil) {
        h.bits = 1;
        h.space = {};
    } else {
        h.bits = IntOr(Key(dict, "/BitsPerComponent", "/BPC"), codec == PdfCodec::kDct ? 8 : 0);
        QPDFObjectHandle space = Key(dict, "/ColorSpace", "/CS");
        if (space.isNull() && codec == PdfCodec::kDct)
            h.space = {};
        else if (!ParseColourSpace(space, h.space, error))
            return false;
    }
    if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16) {
        error.set(kErrPdfInvalid, "image with " + std::to_string(h.bits) + " bits per component");
        return false;
    }
    if (h.space.family == PdfFamily::kIndexed && h.bits == 16) {
        error.set(kErrPdfInvalid, "Indexed image with 16 bits per index");
        return false;
    }
    // Both the samples and the bitmap they become must fit the toolkit's limit; the row
    // sizes are at most 2^34 bytes, so only the product with the height needs care.
    const std::uint64_t sampleRow = (static_cast<std::uint64_t>(h.width) * h.space.components * h.bits + 7) / 8;
    const std::uint64_t bitmapRow =
        codec == PdfCodec::kDct ? 0 : (static_cast<std::uint64_t>(h.width) * OutputFormat(h).depth + 7) / 8;
    const std::uint64_t limitPerRow = platform::kMaxBlockBytes / static_cast<std::uint64_t>(h.height);
    if (sampleRow > limitPerRow || bitmapRow > limitPerRow) {
        error.set(kErrReadingFile,
                  "image of " + std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels is too large");
        return false;
    }
    ReadDecodeArray(dict, h);
    return true;
}

std::size_t SampleRowBytes(const ImageHeader& h) {
    return (static_cast<std::size_t>(h.width) * h.space.components * h.bits + 7) / 8;
}

// --- DCT ---------------------------------------------------------------------------

bool HasAdobeMarker(const std::string& jpeg) {
    const auto* d = reinterpret_cast<const std::uint8_t*>(jpeg.data());
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && d[i] == 0xFF) {
        const std::uint8_t marker = d[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const std::size_t length = (d[i + 2] << 8) | d[i + 3];
        if (marker == 0xEE && length >= 7 && i + 9 <= jpeg.size() && std::memcmp(d + i + 4, "Adobe", 5) == 0)
            return true;
        i += 2 + length;
    }
    return false;
}

HDIB DecodeDct(const ImageHeader& h, const std::string& jpeg, ReaderError& error) {
    ReaderError jpegError;
    HDIB dib = JpegDecode(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), jpegError);
    if (!dib) {
        error.set(jpegError.code == kErrNoMemory ? kErrNoMemory : kErrPdfCompression,
                  jpegError.code == kErrNoMemory ? jpegError.text : "JPEG data: " + jpegError.text);
        return nullptr;
    }
    const bool decodeReversed = h.decode.size() >= 2 && h.decode[0] > h.decode[1];
    const bool storedInverted = DIB_PixelType(dib) == kPixelCmyk && HasAdobeMarker(jpeg);
    if (decodeReversed != storedInverted)
        DIB_Negate(dib);
    return dib;
}

// --- samples ---------------------------------------------------------------------

using Lut = std::vector<std::uint16_t>;

// For each possible sample of one component, its output value in 0..outMax.
Lut ComponentLut(const ImageHeader& h, int component, int outMax) {
    const int count = 1 << h.bits;
    const double lo = h.decode[2 * component], hi = h.decode[2 * component + 1];
    Lut lut(count);
    for (int s = 0; s < count; ++s) {
        double v = lo + s * (hi - lo) / (count - 1);
        if (h.space.family == PdfFamily::kIndexed) {
            const int last = static_cast<int>(h.space.palette.size()) - 1;
            lut[s] = static_cast<std::uint16_t>(std::clamp(static_cast<int>(std::lround(v)), 0, last));
            continue;
        }
        v = std::clamp(v, 0.0, 1.0);
        if (h.space.family == PdfFamily::kInk)
            v = 1.0 - v;
        lut[s] = static_cast<std::uint16_t>(std::lround(v * outMax));
    }
    return lut;
}

inline unsigned Sample(const std::uint8_t* row, std::size_t index, int bits) {
    switch (bits) {
    case 8:
        return row[index];
    case 16:
        return (row[2 * index] << 8) | row[2 * index + 1];
    default: {
        const std::size_t bit = index * bits;
        const int shift = 8 - bits - static_cast<int>(bit & 7);
        return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
    }
    }
}

// Whether one-bit samples are stored in the bitmap inverted: sample 0 is white (by the
// /Decode mapping or the ink) while the bitmap's table puts black at 0, or the other way.
bool OneBitInverted(const ImageHeader& h, HDIB dib) {
    const bool zeroIsWhite = ComponentLut(h, 0, 1)[0] == 1;
    return zeroIsWhite == DIB_IsBlackZero(dib);
}

// Turns rows of samples into rows of the bitmap. One-bit rows are copied (inverted when
// the bitmap's table and the image disagree on which value is black); eight-bit grey
// without a /Decode mapping is copied; everything else goes through the tables.
class RowConverter {
public:
    RowConverter(const ImageHeader& h, HDIB dib, const DibFormat& format)
        : h_(h),
          dib_(dib),
          lock_(dib),
          rowBytes_(SampleRowBytes(h)),
          sampleBytes_(format.depth == 16 || format.depth == 48 ? 2 : 1) {
        if (format.depth == 1) {
            mode_ = OneBitInverted(h, dib) ? Mode::kInvert : Mode::kCopy;
            return;
        }
        if (h.bits == 8 && h.space.components == 1 && h.space.family == PdfFamily::kGray && h.decode[0] == 0.0 &&
            h.decode[1] == 1.0) {
            mode_ = Mode::kCopy;
            return;
        }
        mode_ = Mode::kLookUp;
        for (int c = 0; c < h.space.components; ++c)
            luts_.push_back(ComponentLut(h, c, sampleBytes_ == 2 ? 65535 : 255));
    }

    void convert(int y, const std::uint8_t* in) {
        std::uint8_t* out = DIB_RowPointer(dib_, y);
        if (!out)
            return;
        switch (mode_) {
        case Mode::kCopy:
            std::memcpy(out, in, rowBytes_);
            break;
        case Mode::kInvert:
            for (std::size_t i = 0; i < rowBytes_; ++i)
                out[i] = static_cast<std::uint8_t>(~in[i]);
            break;
        case Mode::kLookUp:
            lookUp(in, out);
            break;
        }
    }

private:
    enum class Mode { kCopy, kInvert, kLookUp };

    void lookUp(const std::uint8_t* in, std::uint8_t* out) const {
        const int n = h_.space.components;
        // Bitmaps keep RGB as blue, green, red.
        static constexpr int kRgbSlot[3] = {2, 1, 0};
        const bool rgb = h_.space.family == PdfFamily::kRgb;
        std::size_t index = 0;
        for (int x = 0; x < h_.width; ++x) {
            for (int c = 0; c < n; ++c, ++index) {
                const std::uint16_t v = luts_[c][Sample(in, index, h_.bits)];
                std::uint8_t* p = out + (static_cast<std::size_t>(x) * n + (rgb ? kRgbSlot[c] : c)) * sampleBytes_;
                if (sampleBytes_ == 2) {
                    p[0] = static_cast<std::uint8_t>(v & 0xFF);
                    p[1] = static_cast<std::uint8_t>(v >> 8);
                } else {
                    p[0] = static_cast<std::uint8_t>(v);
                }
            }
        }
    }

    const ImageHeader& h_;
    HDIB dib_;
    platform::LockedBlock lock_;
    std::size_t rowBytes_;
    int sampleBytes_;
    Mode mode_ = Mode::kLookUp;
    std::vector<Lut> luts_;
};

HDIB AllocateFor(const ImageHeader& h, DibFormat& format, ReaderError& error) {
    format = OutputFormat(h);
    HDIB dib = DIB_AllocateFormat(format, h.width, h.height);
    if (!dib) {
        error.set(kErrNoMemory, "DIB_Allocate");
        return nullptr;
    }
    if (format.type == kPixelPalette) {
        platform::LockedBlock lock(dib);
        DibRgbQuad* table = DIB_ColorTable(dib);
        const int count = std::min<int>(DIB_ColorCount(dib), static_cast<int>(h.space.palette.size()));
        if (table)
            std::copy_n(h.space.palette.begin(), count, table);
    }
    return dib;
}

HDIB SamplesToDib(const ImageHeader& h, const std::uint8_t* samples, ReaderError& error) {
    DibFormat format;
    HDIB dib = AllocateFor(h, format, error);
    if (!dib)
        return nullptr;
    RowConverter converter(h, dib, format);
    const std::size_t rowBytes = SampleRowBytes(h);
    for (int y = 0; y < h.height; ++y)
        converter.convert(y, samples + y * rowBytes);
    return dib;
}

// Samples without a codec go from qpdf's filters into the bitmap a row at a time.
HDIB StreamSamplesToDib(QPDFObjectHandle image, const ImageHeader& h, ReaderError& error) {
    DibFormat format;
    UniqueDib dib(AllocateFor(h, format, error));
    if (!dib)
        return nullptr;
    int rows = 0;
    bool damaged = false;
    {
        RowConverter converter(h, dib.get(), format);
        rows = StreamImageRows(
            image, SampleRowBytes(h), h.height, [&](int y, const std::uint8_t* row) { converter.convert(y, row); },
            damaged, error);
    }
    if (rows == h.height)
        return dib.release();
    if (rows >= 0)
        error.set(kErrPdfCompression, damaged ? "The image data cannot be decoded." : "The image data ends early.");
    return nullptr;
}

bool CcittParamsFor(const ImageHeader& h, const PdfImageData& data, CcittParams& p, ReaderError& error) {
    if (h.bits != 1 || h.space.components != 1) {
        error.set(kErrPdfInvalid, "CCITT image that is not one bit deep");
        return false;
    }
    QPDFObjectHandle parms = data.codecParms;
    auto boolean = [&](const char* key) {
        QPDFObjectHandle v = parms.isDictionary() ? parms.getKey(key) : QPDFObjectHandle::newNull();
        return v.isBool() && v.getBoolValue();
    };
    auto integer = [&](const char* key, int fallback) {
        return parms.isDictionary() ? IntOr(parms.getKey(key), fallback) : fallback;
    };
    p.k = integer("/K", 0);
    p.columns = integer("/Columns", h.width);
    p.rows = h.height;
    p.blackIs1 = boolean("/BlackIs1");
    p.encodedByteAlign = boolean("/EncodedByteAlign");
    if (p.columns != h.width) {
        error.set(kErrPdfInvalid, "CCITT columns differ from the image width");
        return false;
    }
    return true;
}

void SetCcittError(const std::string& message, ReaderError& error) {
    error.set(kErrPdfCompression, "CCITT data: " + message);
}

// Fax data for a palette bitmap goes through samples and the palette lookup.
HDIB DecodeCcittThroughSamples(const ImageHeader& h, const PdfImageData& data, const CcittParams& p,
                               ReaderError& error) {
    std::vector<std::uint8_t> samples;
    std::string message;
    if (!CcittDecode(reinterpret_cast<const std::uint8_t*>(data.bytes.data()), data.bytes.size(), p, samples,
                     message)) {
        SetCcittError(message, error);
        return nullptr;
    }
    return SamplesToDib(h, samples.data(), error);
}

// Fax data for a one-bit bitmap is decoded straight into the bitmap, made top-down for
// it: the rows arrive packed at the start of its pixels and are spread out to its padded
// rows in place, last row first so that no row is overwritten before it has moved.
HDIB DecodeCcittIntoDib(const ImageHeader& h, const PdfImageData& data, const CcittParams& p, ReaderError& error) {
    DibFormat format;
    UniqueDib page(AllocateFor(h, format, error));
    if (!page.get())
        return nullptr;
    readers::MakeTopDown(page.get());
    // The decoder is asked for its own convention (1 for black) and the one pass below
    // applies both BlackIs1 and the bitmap's convention.
    CcittParams decoderRows = p;
    decoderRows.blackIs1 = true;
    const bool invert = !p.blackIs1 != OneBitInverted(h, page.get());
    platform::LockedBlock lock(page.get());
    std::uint8_t* pixels = DIB_RowPointer(page.get(), 0);
    const auto stride = static_cast<std::size_t>(DIB_RowBytes(page.get()));
    const std::size_t rowBytes = SampleRowBytes(h);
    std::string message;
    if (!pixels || !CcittDecodeInto(reinterpret_cast<const std::uint8_t*>(data.bytes.data()), data.bytes.size(),
                                    decoderRows, pixels, stride * static_cast<std::size_t>(h.height), message)) {
        SetCcittError(message, error);
        return nullptr;
    }
    for (std::size_t y = static_cast<std::size_t>(h.height); y-- > 0;) {
        std::uint8_t* row = pixels + y * stride;
        std::memmove(row, pixels + y * rowBytes, rowBytes);
        std::memset(row + rowBytes, 0, stride - rowBytes);
        if (invert)
            InvertBytes(row, rowBytes);
    }
    return page.release();
}

}  // namespace

HDIB DecodePdfImage(QPDFObjectHandle image, ReaderError& error) {
    const PdfCodec codec = FinalCodec(image.getDict());
    ImageHeader header;
    if (!CheckImageFilters(image.getDict(), error) || !ReadHeader(image.getDict(), codec, header, error))
        return nullptr;
    if (codec == PdfCodec::kNone)
        return StreamSamplesToDib(image, header, error);

    PdfImageData data;
    if (!ReadImageData(image, kMaxCodecInputBytes, data, error))
        return nullptr;
    const char* name = codec == PdfCodec::kDct ? "JPEG" : "CCITT";
    if (data.damaged) {
        error.set(kErrPdfCompression, std::string("The data before the ") + name + " filter cannot be decoded.");
        return nullptr;
    }
    if (codec == PdfCodec::kDct)
        return DecodeDct(header, data.bytes, error);
    CcittParams params;
    if (!CcittParamsFor(header, data, params, error))
        return nullptr;
    if (OutputFormat(header).depth == 1)
        return DecodeCcittIntoDib(header, data, params, error);
    return DecodeCcittThroughSamples(header, data, params, error);
}
