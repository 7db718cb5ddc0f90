// tiff.cpp — the TIFF reader (libtiff): every page of a multi-page file.
//
//   kTiffReader   signature "II" or "MM"
//
// The file is opened from memory with TIFFClientOpenExt; libtiff's errors and warnings go
// to handlers of this file (one set per open file, so threads do not mix messages) and the
// first error becomes the text of code 41.
//
// Pages whose samples a bitmap can hold are read in their natural type: strips or tiles
// are decoded a band of rows at a time (separate planes are interleaved), and each row is
// converted into the bitmap:
//   1-bit grey -> 1-bit black and white (min-is-white keeps its bits, table white, black)
//   2-bit grey -> 8-bit grey
//   4-, 8-, 16-bit grey -> grey of that depth   palette 1, 2, 4, 8 -> palette (2 as 4)
//   RGB 1, 2, 4, 8 -> 24-bit, RGB 16 -> 48-bit   CMYK 8, 16 -> CMYK, CMY -> CMY
//   JPEG-compressed YCbCr is upsampled to RGB by libtiff's JPEG codec
// Min-is-white grey samples are inverted, alpha is composed over white. Grey and RGB of
// other depths (12 bits, say), signed and floating-point samples, and CIE and ICC L*a*b*
// are scaled to 8-bit grey or 24-bit RGB (tiff_scaled.cpp). Everything else that libtiff
// can turn into RGBA (subsampled YCbCr, old-style JPEG) goes through TIFFRGBAImage into
// 24-bit RGB. The orientation tag is applied last.
//
// A C++ exception escaping the decoding (memory, mostly) becomes 41 "Exception reading
// from TIFF"; libtiff itself is C and reports through the handlers.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "toolkit/dib_layout.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/orientation.h"
#include "toolkit/readers/reader_support.h"
#include "toolkit/readers/tiff_scaled.h"
#include "toolkit/unique_dib.h"

namespace {

// Decodes one page of an in-memory TIFF into a bitmap, or counts the pages. A TiffFile ties the
// bytes and the error text to a libtiff handle; ReadPageInfo then gathers the tags, and Classify
// settles a Kind and a bitmap format before the bitmap is allocated. ReadNatural pulls bands
// through BandReader and hands each row to ConvertRow, while ReadViaRgba lets libtiff render
// chunks of rows. Both write rows in stored order; resolution and then orientation follow. Kind
// and format must agree, since the row converters do not check the size of the output row.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t{1} << 30;
// A target for the buffer in ReadViaRgba, not a hard limit: a very wide page goes over it, because
// at least kMinRgbaChunkRows rows are planned per chunk.
constexpr std::size_t kMaxRgbaChunkBytes = std::size_t{64} << 20;
constexpr std::uint32_t kMinRgbaChunkRows = 16;  // a multiple of any YCbCr subsampling
constexpr std::size_t kMessageMax = 300;
constexpr double kCmPerInch = 2.54;
constexpr const char* kTiffException = "Exception reading from TIFF";

// ---- opening from memory -------------------------------------------------------------

struct MemoryStream {
    // Borrowed from the caller's FileBytes, so the bytes must stay in place for as long as the
    // TIFF is open.
    const std::uint8_t* data;
    std::size_t size;
    // May lie beyond size after a seek; StreamRead then returns 0.
    std::uint64_t position;
};

tmsize_t StreamRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* s = static_cast<MemoryStream*>(handle);
    if (count <= 0 || s->position >= s->size)
        return 0;
    // The test above keeps the subtraction positive, and a request running past the end is cut
    // short: at position 90 of 100 bytes, asking for 20 gives 10.
    const std::size_t n = std::min<std::uint64_t>(std::uint64_t(count), s->size - s->position);
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return tmsize_t(n);
}

// Reports zero bytes written, as the file is opened for reading.
tmsize_t StreamWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t StreamSeek(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->position;
    else if (whence == SEEK_END)
        base = s->size;
    // Written as a subtraction because base + offset could wrap round to a small position that
    // looks valid. A position past the end is accepted.
    if (offset > UINT64_MAX - base)
        return toff_t(-1);
    s->position = base + offset;
    return s->position;
}

int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t handle) { return static_cast<MemoryStream*>(handle)->size; }

// Lends libtiff the whole buffer as if it were a mapped file, so that it can use the data in place
// instead of copying it through StreamRead. The const_cast only satisfies the callback's
// signature; the file is opened with mode "r".
int StreamMap(thandle_t handle, void** base, toff_t* size) {
    auto* s = static_cast<MemoryStream*>(handle);
    *base = const_cast<std::uint8_t*>(s->data);
    *size = s->size;
    return 1;
}

// Nothing to release: the memory belongs to the caller.
void StreamUnmap(thandle_t, void*, toff_t) {}

// The first error libtiff reports for one open file; warnings are dropped.
struct Messages {
    // Empty means that no error has been reported yet, both for OnTiffError and for
    // TiffFile::Fail.
    char first[kMessageMax + 1];
    const char* fileName;
};

// Returning 1 tells libtiff that the message is dealt with, so it does not pass it on to its
// process-wide handlers.
int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* messages = static_cast<Messages*>(user);
    if (messages->first[0])
        return 1;
    int used = 0;
    // A module equal to the file name is left out, because Fail puts the name in front through
    // FileMessage and it would appear twice.
    if (module && *module && std::strcmp(module, messages->fileName) != 0)
        used = std::snprintf(messages->first, sizeof messages->first, "%s: ", module);
    // If the prefix alone has filled the buffer, the text is skipped; the remaining size could
    // otherwise wrap to a huge number.
    if (used >= 0 && std::size_t(used) < sizeof messages->first)
        std::vsnprintf(messages->first + used, sizeof messages->first - std::size_t(used), format, args);
    return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One open TIFF file with its stream and messages; closed with the object.
class TiffFile {
public:
    // libtiff keeps the addresses of stream_ and messages_ after the constructor returns, so the
    // object must stay where it is. The messages are prepared before the open call because opening
    // can already report an error. A failed open does not throw: get() returns null, and the
    // caller must test it before any other use.
    explicit TiffFile(const FileBytes& file) : stream_{file.data, file.size, 0} {
        messages_.first[0] = '\0';
        messages_.fileName = file.name ? file.name : "";
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibtiffAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &messages_);
        TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &messages_);
        tif_ = TIFFClientOpenExt(messages_.fileName, "r", &stream_, StreamRead, StreamWrite, StreamSeek, StreamClose,
                                 StreamSize, StreamMap, StreamUnmap, options);
        TIFFOpenOptionsFree(options);
    }
    // Runs before the members are destroyed, so stream_ and messages_ still exist for any callback
    // made while closing.
    ~TiffFile() {
        if (tif_)
            TIFFClose(tif_);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return tif_; }
    // Records libtiff's first message, or `fallback` when it said nothing.
    void Fail(ReaderError& error, const FileBytes& file, const char* fallback) const {
        error.set(kErrTiff, readers::FileMessage(file, messages_.first[0] ? messages_.first : fallback));
    }

private:
    MemoryStream stream_;
    Messages messages_;
    TIFF* tif_ = nullptr;
};

// ---- what a page holds -----------------------------------------------------------------

enum class Kind { Bilevel, Gray, Palette, Rgb, Cmyk, Cmy, Scaled, ViaRgba };

// The defaults matter, because a TIFFGetField call that finds no tag leaves its variable alone.
// Without size tags, for example, width and height stay 0 and AllocatePage refuses the page.
struct PageInfo {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT, sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE, inkSet = INKSET_CMYK;
    int colorSamples = 1;          // samples before the extra ones
    int alphaSample = -1;          // index of the alpha sample, -1 without
    bool alphaAssociated = false;  // colour already multiplied by the alpha
    bool minIsWhite = false;
    Kind kind = Kind::ViaRgba;
    DibFormat format{kPixelRgb, 24};
    readers::ScaledLayout scaled;  // for Kind::Scaled
};

// The alpha sample follows the colour samples; ExtraSamples says whether it is associated.
void FindAlphaSample(TIFF* tif, PageInfo& p) {
    // colorSamples must be set before the call. Only the first extra sample is considered: with 3
    // colour samples, 4 samples per pixel and an alpha type in types[0], the index becomes 3. An
    // extra sample of another type leaves -1, and its values are then not blended.
    p.alphaSample = -1;
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    if (p.spp <= p.colorSamples || !TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count == 0 ||
        !types)
        return;
    if (types[0] == EXTRASAMPLE_ASSOCALPHA || types[0] == EXTRASAMPLE_UNASSALPHA) {
        p.alphaSample = p.colorSamples;
        p.alphaAssociated = types[0] == EXTRASAMPLE_ASSOCALPHA;
    }
}

// The range floating-point samples span: the file's, or 0 to 1.
void ReadFloatRange(TIFF* tif, readers::ScaledLayout& l) {
    double low = 0, high = 0;
    // Both limits must be present, finite and in rising order, so the range taken from a file
    // always has a width above zero.
    if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &low) && TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &high) &&
        std::isfinite(low) && std::isfinite(high) && high > low) {
        l.floatMin = low;
        l.floatMax = high;
    }
}

// Grey, RGB and L*a*b* pages whose samples are scaled to 8 bits: depths the bitmap cannot
// hold, signed and floating-point samples, and L*a*b* (libtiff's own conversion leaves
// L* 100 short of white).
bool ClassifyScaled(TIFF* tif, PageInfo& p) {
    // Can change colorSamples, the alpha fields and the scaled layout even when it returns false;
    // Classify therefore sets the colour and alpha fields again before it goes on.
    readers::ScaledLayout& l = p.scaled;
    switch (p.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        p.colorSamples = 1;
        break;
    case PHOTOMETRIC_RGB:
        p.colorSamples = 3;
        break;
    case PHOTOMETRIC_CIELAB:
        l.lab = readers::LabForm::Cie;
        p.colorSamples = 3;
        break;
    case PHOTOMETRIC_ICCLAB:
        l.lab = readers::LabForm::Icc;
        p.colorSamples = 3;
        break;
    default:
        return false;
    }
    const bool uintSamples = p.sampleFormat == SAMPLEFORMAT_UINT || p.sampleFormat == SAMPLEFORMAT_VOID;
    const bool natural = p.bps == 1 || p.bps == 2 || p.bps == 4 || p.bps == 8 || p.bps == 16;
    // Two groups are handed back to Classify: unsigned samples of the usual depths, which need no
    // scaling, and separate planes whose samples are not whole bytes, which BandReader::Row cannot
    // interleave. A 12-bit RGB page is taken here when contiguous but declined when its planes are
    // separate.
    if ((l.lab == readers::LabForm::None && uintSamples && natural) ||
        (p.planar == PLANARCONFIG_SEPARATE && p.spp > 1 && p.bps % 8 != 0))
        return false;
    FindAlphaSample(tif, p);
    l.bits = p.bps;
    l.samplesPerPixel = p.spp;
    l.colourSamples = p.colorSamples;
    l.alphaSample = p.alphaSample;
    l.alphaAssociated = p.alphaAssociated;
    l.minIsWhite = p.photometric == PHOTOMETRIC_MINISWHITE;
    l.signedIntegers = p.sampleFormat == SAMPLEFORMAT_INT;
    l.floatingPoint = p.sampleFormat == SAMPLEFORMAT_IEEEFP;
    // Sample formats outside these groups, such as complex numbers, are declined.
    if (!uintSamples && !l.signedIntegers && !l.floatingPoint)
        return false;
    if (l.floatingPoint)
        ReadFloatRange(tif, l);
    if (!readers::IsScaledLayout(l))
        return false;
    p.kind = Kind::Scaled;
    p.format = p.colorSamples == 1 ? DibFormat{kPixelGray, 8} : DibFormat{kPixelRgb, 24};
    return true;
}

// Decides how the page is read and which bitmap it becomes.
void Classify(TIFF* tif, PageInfo& p) {
    const bool uintSamples = p.sampleFormat == SAMPLEFORMAT_UINT || p.sampleFormat == SAMPLEFORMAT_VOID;
    const bool wide = p.bps == 8 || p.bps == 16;
    const bool separate = p.planar == PLANARCONFIG_SEPARATE && p.spp > 1;
    // The fallback is set first, so every early return in the rest of the function that follows a
    // refusal by ClassifyScaled leaves the page to ReadViaRgba unless a case has chosen another
    // kind.
    p.kind = Kind::ViaRgba;
    p.format = {kPixelRgb, 24};
    if (ClassifyScaled(tif, p))
        return;
    p.colorSamples = 1;
    p.alphaSample = -1;
    p.alphaAssociated = false;
    // Separate planes are joined by copying whole bytes per sample, so only 8 and 16 bits can go
    // on from here.
    if (!uintSamples || (separate && !wide))
        return;
    switch (p.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        p.minIsWhite = p.photometric == PHOTOMETRIC_MINISWHITE;
        p.colorSamples = 1;
        FindAlphaSample(tif, p);
        if (p.spp == 1 && p.bps == 1) {
            p.kind = Kind::Bilevel;
            p.format = {kPixelBlackWhite, 1};
        } else if (p.spp == 1 && (p.bps == 2 || p.bps == 4 || p.bps == 8 || p.bps == 16)) {
            p.kind = Kind::Gray;
            p.format = {kPixelGray, p.bps == 2 ? 8 : p.bps};
        } else if (wide) {
            // Grey with extra samples: ConvertGray steps over them and blends in the alpha if
            // there is one. At 1, 2 or 4 bits such a page keeps ViaRgba.
            p.kind = Kind::Gray;
            p.format = {kPixelGray, p.bps};
        }
        return;
    case PHOTOMETRIC_PALETTE:
        // The indices are copied or repacked as one continuous run, which an extra sample between
        // them would break; such pages keep ViaRgba.
        if (p.spp == 1 && (p.bps == 1 || p.bps == 2 || p.bps == 4 || p.bps == 8)) {
            p.kind = Kind::Palette;
            p.format = {kPixelPalette, p.bps == 2 ? 4 : p.bps};
        }
        return;
    case PHOTOMETRIC_YCBCR:
        if (p.compression != COMPRESSION_JPEG || p.bps != 8 || p.spp != 3 || separate)
            return;
        // Has to happen before any strip or tile is decoded. The codec then delivers three
        // full-size samples per pixel, which is what the row sizes computed in BandReader::Prepare
        // count on.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        [[fallthrough]];
    case PHOTOMETRIC_RGB:
        if (p.spp >= 3 && (wide || (!separate && p.bps < 8))) {
            p.kind = Kind::Rgb;
            p.colorSamples = 3;
            FindAlphaSample(tif, p);
            p.format = {kPixelRgb, p.bps == 16 ? 48 : 24};
        }
        return;
    case PHOTOMETRIC_SEPARATED:
        // Other ink sets have inks that these bitmaps have no channel for, so they stay with
        // ViaRgba, as do samples that are not 8 or 16 bits.
        if (p.inkSet != INKSET_CMYK || !wide)
            return;
        if (p.spp >= 4) {
            p.kind = Kind::Cmyk;
            p.colorSamples = 4;
            FindAlphaSample(tif, p);
            // 32 bits even for 16-bit inks, because ConvertColor keeps only the high byte of each.
            p.format = {kPixelCmyk, 32};
        } else if (p.spp == 3) {
            p.kind = Kind::Cmy;
            p.colorSamples = 3;
            p.format = {kPixelCmy, 24};
        }
        return;
    default:
        return;
    }
}

PageInfo ReadPageInfo(TIFF* tif) {
    PageInfo p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &p.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &p.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &p.inkSet);
    // Comes after the sample count because the guess needs it: without the tag, 4 samples per
    // pixel are taken as RGB and 1 or 2 as grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric))
        p.photometric = p.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    Classify(tif, p);
    return p;
}

void ApplyTiffResolution(TIFF* tif, HDIB dib) {
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    // Both directions must be present; one alone leaves the bitmap's resolution untouched.
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
        return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // A file without the unit tag counts as inches. With any other unit the two numbers give only
    // a ratio, so nothing is set. As an example in centimetres, 118.11 * 2.54 is about 300 dots
    // per inch.
    if (unit == RESUNIT_INCH)
        readers::SetDpi(dib, x, y);
    else if (unit == RESUNIT_CENTIMETER)
        readers::SetDpi(dib, x * kCmPerInch, y * kCmPerInch);
}

// ---- converting one contiguous row into the bitmap -------------------------------------

std::uint16_t Sample16(const std::uint8_t* row, std::size_t index) {
    std::uint16_t v;
    // Copied rather than read through a cast pointer, which alignment and aliasing rules would not
    // allow. libtiff has already put 16-bit samples into the host's byte order.
    std::memcpy(&v, row + index * 2, 2);
    return v;
}

// Writes the low byte first whatever the host's order, as the bitmap expects.
void Store16(std::uint8_t* out, std::uint16_t v) {
    out[0] = std::uint8_t(v);
    out[1] = std::uint8_t(v >> 8);
}

// A sample composed over white (for inks, over no ink) with its alpha. Associated samples
// are already multiplied by it: white adds only what the alpha leaves uncovered.
std::uint32_t OverWhite(const PageInfo& p, std::uint32_t value, std::uint32_t alpha, std::uint32_t max,
                        bool inks = false) {
    // With max 255, a value of 100 and alpha 128 gives 100 + 127 = 227. The outer minimum catches
    // a sample larger than its alpha: 200 would give 327 and is held at 255. Limiting alpha keeps
    // the subtraction from wrapping.
    if (p.alphaAssociated)
        return inks ? std::min(value, max) : std::min(max, value + (max - std::min(alpha, max)));
    // Inks fade towards 0 instead of max: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    if (inks)
        return (value * alpha + max / 2) / max;
    // Adding max / 2 rounds to the nearest value: black at alpha 128 gives (0 + 255 * 127 + 127) /
    // 255 = 127. With max 65535 the sum reaches at most 4294868992, which still fits in 32 bits.
    return (value * alpha + max * (max - alpha) + max / 2) / max;
}

// Min-is-white samples of any depth are the bitwise complement of min-is-black ones.
void CopyOrInvert(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes, bool invert) {
    std::memcpy(out, in, bytes);
    if (invert)
        InvertBytes(out, bytes);
}

// 1-bit rows are copied as stored; min-is-white pages get the table white, black instead.
void ConvertBilevel(const PageInfo& p, const std::uint8_t* in, std::uint8_t* out) {
    // Counts the partly used last byte, so 10 pixels take 2 bytes. The bitmap's own padding after
    // that is not touched.
    std::memcpy(out, in, (std::size_t(p.width) + 7) / 8);
}

void SetWhiteZeroTable(HDIB dib) {
    DibRgbQuad* table = DIB_ColorTable(dib);
    table[0] = {255, 255, 255, 0};
    table[1] = {0, 0, 0, 0};
}

void ConvertGray(const PageInfo& p, const std::uint8_t* in, std::uint8_t* out) {
    const std::size_t w = p.width;
    if (p.bps == 4 && p.spp == 1) {
        // Adding 1 takes in the half-used last byte of an odd width: 5 pixels take 3 bytes.
        CopyOrInvert(in, out, (w + 1) / 2, p.minIsWhite);
        return;
    }
    if (p.bps == 2) {
        for (std::size_t x = 0; x < w; ++x) {
            // The first pixel sits in the top two bits, so x from 0 to 3 shifts by 6, 4, 2 and 0.
            // The factor 85 is 255 / 3 and spreads the values 0 to 3 over 0, 85, 170 and 255.
            const unsigned v = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
            out[x] = std::uint8_t((p.minIsWhite ? 3 - v : v) * 85);
        }
        return;
    }
    if (p.spp == 1 && p.alphaSample < 0) {
        CopyOrInvert(in, out, w * (p.bps / 8), p.minIsWhite);  // 8 and 16 bits, host order is LE
        return;
    }
    const std::size_t spp = p.spp;
    for (std::size_t x = 0; x < w; ++x) {
        if (p.bps == 8) {
            std::uint32_t v = in[x * spp];
            // Inverted before the alpha is applied, because OverWhite takes the largest value as
            // white.
            if (p.minIsWhite)
                v = 255 - v;
            if (p.alphaSample >= 0)
                v = OverWhite(p, v, in[x * spp + std::size_t(p.alphaSample)], 255);
            out[x] = std::uint8_t(v);
        } else {
            std::uint32_t v = Sample16(in, x * spp);
            if (p.minIsWhite)
                v = 65535 - v;
            if (p.alphaSample >= 0)
                v = OverWhite(p, v, Sample16(in, x * spp + std::size_t(p.alphaSample)), 65535);
            Store16(out + 2 * x, std::uint16_t(v));
        }
    }
}

void ConvertPalette(const PageInfo& p, const std::uint8_t* in, std::uint8_t* out) {
    // At 1, 4 and 8 bits the file and the bitmap pack indices alike, so the row can be copied
    // whole.
    if (p.bps != 2) {
        std::memcpy(out, in, (std::size_t(p.width) * p.bps + 7) / 8);
        return;
    }
    for (std::size_t x = 0; x < p.width; ++x) {
        const unsigned v = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
        // An even pixel assigns the byte and so clears the low half, into which the odd pixel is
        // then merged; x must therefore rise one by one. The byte 0x1B holds the indices 0, 1, 2,
        // 3 and becomes 0x01, 0x23.
        if (x % 2 == 0)
            out[x / 2] = std::uint8_t(v << 4);
        else
            out[x / 2] = std::uint8_t(out[x / 2] | v);
    }
}

// RGB samples of 1, 2 or 4 bits, scaled to 8 bits in blue, green, red order.
void ConvertNarrowRgb(const PageInfo& p, const std::uint8_t* in, std::uint8_t* out) {
    const unsigned max = (1u << p.bps) - 1;
    const std::size_t spp = p.spp;
    for (std::size_t x = 0; x < p.width; ++x)
        for (std::size_t c = 0; c < 3; ++c) {
            // Samples of 1, 2 or 4 bits never cross a byte boundary, so one byte holds the whole
            // sample. At 4 bits and 3 samples per pixel, red of pixel 1 starts at bit 12: byte 1,
            // shift 8 - 4 - 4 = 0.
            const std::size_t bit = (x * spp + c) * p.bps;
            const unsigned v = (in[bit / 8] >> (8 - p.bps - bit % 8)) & max;
            // The largest sample becomes exactly 255; a 4-bit 7 becomes 7 * 255 / 15 = 119.
            out[3 * x + 2 - c] = std::uint8_t(v * 255 / max);
        }
}

// RGB to blue, green, red; CMYK and CMY keep their order.
void ConvertColor(const PageInfo& p, const std::uint8_t* in, std::uint8_t* out) {
    if (p.bps < 8) {
        ConvertNarrowRgb(p, in, out);
        return;
    }
    const std::size_t spp = p.spp, colors = std::size_t(p.colorSamples);
    const bool reverse = p.kind == Kind::Rgb;
    const bool inks = p.kind != Kind::Rgb;  // white is no ink
    for (std::size_t x = 0; x < p.width; ++x) {
        for (std::size_t c = 0; c < colors; ++c) {
            const std::size_t from = x * spp + c;
            // For RGB, red (c = 0) lands at index 2 of its pixel and blue at index 0. The output
            // advances by colors, not spp, which drops alpha and other extra samples.
            const std::size_t to = x * colors + (reverse ? colors - 1 - c : c);
            if (p.bps == 8) {
                std::uint32_t v = in[from];
                if (p.alphaSample >= 0) {
                    const std::uint32_t a = in[x * spp + std::size_t(p.alphaSample)];
                    v = OverWhite(p, v, a, 255, inks);
                }
                out[to] = std::uint8_t(v);
            } else {
                std::uint32_t v = Sample16(in, from);
                // Blending is done at the full 16 bits, before inks are cut down to their high
                // byte below.
                if (p.alphaSample >= 0) {
                    const std::uint32_t a = Sample16(in, x * spp + std::size_t(p.alphaSample));
                    v = OverWhite(p, v, a, 65535, inks);
                }
                if (p.kind == Kind::Rgb)
                    Store16(out + 2 * to, std::uint16_t(v));
                else
                    out[to] = std::uint8_t(v >> 8);
            }
        }
    }
}

void ConvertRow(const PageInfo& p, const std::uint8_t* in, std::uint8_t* out) {
    switch (p.kind) {
    case Kind::Bilevel:
        ConvertBilevel(p, in, out);
        break;
    case Kind::Gray:
        ConvertGray(p, in, out);
        break;
    case Kind::Palette:
        ConvertPalette(p, in, out);
        break;
    case Kind::Scaled:
        readers::ConvertScaledRow(p.scaled, in, p.width, out);
        break;
    // Covers Rgb, Cmyk and Cmy. ViaRgba does not arrive here, because LoadTiffPageUnguarded sends
    // it to ReadViaRgba.
    default:
        ConvertColor(p, in, out);
        break;
    }
}

// Palette entries are 16-bit; files that wrote 8-bit values are recognised by having
// no entry above 255.
void CopyColorMap(TIFF* tif, const PageInfo& p, HDIB dib) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // A missing colour map is no failure: the page still loads, with the table as it was
    // allocated.
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
        return;
    // A 2-bit page fills 4 entries although its bitmap is 4-bit; ConvertPalette produces no index
    // above 3, so the others are not used.
    const std::size_t entries = std::size_t{1} << p.bps;
    bool eightBit = true;
    for (std::size_t i = 0; i < entries; ++i)
        if (red[i] > 255 || green[i] > 255 || blue[i] > 255)
            eightBit = false;
    // Chosen once for the whole map, after every entry has been seen. A 16-bit 65535 becomes 255,
    // while an 8-bit 200 would become 0 if it were shifted.
    const int shift = eightBit ? 0 : 8;
    DibRgbQuad* table = DIB_ColorTable(dib);
    for (std::size_t i = 0; i < entries; ++i)
        table[i] = {std::uint8_t(blue[i] >> shift), std::uint8_t(green[i] >> shift), std::uint8_t(red[i] >> shift), 0};
}

// ---- reading strips and tiles ------------------------------------------------------------

class BandReader {
public:
    BandReader(TIFF* tif, const PageInfo& p) : tif_(tif), p_(p) {}

    // Sizes the buffers; false (with 45 or 41) when the layout cannot be read.
    bool Prepare(const FileBytes& file, ReaderError& error);
    std::uint32_t bandRows() const { return bandRows_; }
    // Decodes rows [y, y + rows) and returns the contiguous scanline of row y + r via Row().
    bool ReadBand(std::uint32_t y, std::uint32_t rows);
    const std::uint8_t* Row(std::uint32_t r);

private:
    bool ReadStrips(std::uint32_t y, std::uint32_t rows);
    bool ReadTiles(std::uint32_t y, std::uint32_t rows);

    TIFF* tif_;
    // Held by reference, so the PageInfo must outlive the reader.
    const PageInfo& p_;
    bool tiled_ = false;
    std::uint32_t planes_ = 1, bandRows_ = 0, tileWidth_ = 0;
    // Bytes in one row of a plane, in one row of a tile, and in one row with all samples
    // interleaved. For contiguous files the first and the last are equal.
    std::size_t planeRowBytes_ = 0, tileRowBytes_ = 0, contigRowBytes_ = 0;
    std::vector<std::vector<std::uint8_t>> bands_;
    std::vector<std::uint8_t> tile_, interleaved_;
};

// Must succeed before ReadBand or Row is called, as it sets every size and buffer they use.
bool BandReader::Prepare(const FileBytes& file, ReaderError& error) {
    tiled_ = TIFFIsTiled(tif_) != 0;
    const bool separate = p_.planar == PLANARCONFIG_SEPARATE && p_.spp > 1;
    planes_ = separate ? p_.spp : 1;
    // A separate plane holds one sample per pixel; a contiguous file counts as one plane holding
    // them all. For 100 pixels of 8-bit RGB that is three planes with 100-byte rows, or one plane
    // with 300-byte rows.
    const std::uint64_t bitsPerPixel = std::uint64_t(p_.bps) * (separate ? 1 : p_.spp);
    planeRowBytes_ = std::size_t((std::uint64_t(p_.width) * bitsPerPixel + 7) / 8);
    contigRowBytes_ = std::size_t((std::uint64_t(p_.width) * p_.bps * p_.spp + 7) / 8);
    if (tiled_) {
        std::uint32_t tileLength = 0;
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth_);
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileLength);
        // A zero size would divide by zero or stop the loops from advancing. A tile row ending
        // inside a byte could not be placed beside its neighbour with memcpy.
        if (tileWidth_ == 0 || tileLength == 0 || (std::uint64_t(tileWidth_) * bitsPerPixel) % 8) {
            error.set(kErrTiff, readers::FileMessage(file, "unusable tile size"));
            return false;
        }
        tileRowBytes_ = std::size_t(std::uint64_t(tileWidth_) * bitsPerPixel / 8);
        bandRows_ = tileLength;
    } else {
        std::uint32_t rowsPerStrip = p_.height;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // libtiff's default for a missing tag is a huge number meaning one strip for the whole
        // image, hence the limit. AllocatePage has already refused a height of 0, so the result is
        // at least 1 and the loop in ReadNatural advances.
        bandRows_ = rowsPerStrip == 0 ? p_.height : std::min(rowsPerStrip, p_.height);
    }
    const std::uint64_t bandBytes = std::uint64_t(planeRowBytes_) * bandRows_ * planes_;
    const std::uint64_t tileBytes = tiled_ ? std::uint64_t(tileRowBytes_) * bandRows_ : 0;
    // Tested before the vectors are sized, because strip and tile sizes are only claims made by
    // the file. A tile band is counted at full tile height even when the page is shorter.
    if (bandBytes + tileBytes > platform::kMaxBlockBytes) {
        error.set(kErrReadingFile, readers::FileMessage(file, "strips or tiles larger than 1 GiB"));
        return false;
    }
    bands_.assign(planes_, std::vector<std::uint8_t>(planeRowBytes_ * bandRows_));
    tile_.resize(std::size_t(tileBytes));
    if (planes_ > 1)
        interleaved_.resize(contigRowBytes_);
    return true;
}

bool BandReader::ReadStrips(std::uint32_t y, std::uint32_t rows) {
    const tmsize_t wanted = tmsize_t(planeRowBytes_ * rows);
    for (std::uint32_t plane = 0; plane < planes_; ++plane) {
        const std::uint32_t strip = TIFFComputeStrip(tif_, y, std::uint16_t(plane));
        // A strip that yields fewer bytes than asked for counts as a failure, so rows left from
        // the previous band are not taken for image data. The last strip is asked only for the
        // rows that remain.
        if (TIFFReadEncodedStrip(tif_, strip, bands_[plane].data(), wanted) < wanted)
            return false;
    }
    return true;
}

bool BandReader::ReadTiles(std::uint32_t y, std::uint32_t rows) {
    const tmsize_t tileBytes = tmsize_t(tile_.size());
    for (std::uint32_t plane = 0; plane < planes_; ++plane) {
        for (std::uint32_t x = 0; x < p_.width; x += tileWidth_) {
            const std::uint32_t tile = TIFFComputeTile(tif_, x, y, 0, std::uint16_t(plane));
            if (TIFFReadEncodedTile(tif_, tile, tile_.data(), tileBytes) < 0)
                return false;
            const std::size_t offset = std::size_t(x / tileWidth_) * tileRowBytes_;
            // The last tile in a row may reach past the page's right edge. With 8-bit grey, width
            // 100 and tiles 64 wide, the second tile goes to offset 64 and min(64, 100 - 64) = 36
            // bytes of each row are kept.
            const std::size_t bytes = std::min(tileRowBytes_, planeRowBytes_ - offset);
            // Stops at the rows wanted rather than the tile's height, which drops the part of a
            // bottom tile below the page.
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(bands_[plane].data() + r * planeRowBytes_ + offset, tile_.data() + r * tileRowBytes_,
                            bytes);
        }
    }
    return true;
}

bool BandReader::ReadBand(std::uint32_t y, std::uint32_t rows) {
    return tiled_ ? ReadTiles(y, rows) : ReadStrips(y, rows);
}

// With separate planes the pointer leads to one shared buffer, so it holds only until the next Row
// call; each row must be converted before the next is fetched. Otherwise it points straight into
// the band and holds until the next ReadBand.
const std::uint8_t* BandReader::Row(std::uint32_t r) {
    if (planes_ == 1)
        return bands_[0].data() + std::size_t(r) * planeRowBytes_;
    const std::size_t sampleBytes = p_.bps / 8;
    for (std::uint32_t plane = 0; plane < planes_; ++plane) {
        const std::uint8_t* from = bands_[plane].data() + std::size_t(r) * planeRowBytes_;
        // Sample `plane` of pixel x goes to slot x * planes_ + plane: green of pixel 2 in an RGB
        // page lands in slot 7.
        for (std::size_t x = 0; x < p_.width; ++x)
            std::memcpy(interleaved_.data() + (x * planes_ + plane) * sampleBytes, from + x * sampleBytes, sampleBytes);
    }
    return interleaved_.data();
}

// ---- the two ways of reading a page ------------------------------------------------------

bool ReadNatural(TIFF* tif, const PageInfo& p, HDIB dib, const TiffFile& tiff, const FileBytes& file,
                 ReaderError& error) {
    BandReader bands(tif, p);
    if (!bands.Prepare(file, error))
        return false;
    if (p.kind == Kind::Palette)
        CopyColorMap(tif, p, dib);
    if (p.kind == Kind::Bilevel && p.minIsWhite)
        SetWhiteZeroTable(dib);
    // Moves by whole bands, so y is always the first row of a strip or tile. The reader depends on
    // this, as it decodes each from its start.
    for (std::uint32_t y = 0; y < p.height; y += bands.bandRows()) {
        const std::uint32_t rows = std::min(bands.bandRows(), p.height - y);
        if (!bands.ReadBand(y, rows)) {
            tiff.Fail(error, file, "cannot decode the image data");
            return false;
        }
        for (std::uint32_t r = 0; r < rows; ++r)
            ConvertRow(p, bands.Row(r), DIB_RowPointer(dib, int(y + r)));
    }
    return true;
}

// TIFFRGBAImage gives premultiplied ABGR; over white that is value + (255 - alpha).
void StoreRgbaRow(const std::uint32_t* in, std::uint32_t width, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t a = TIFFGetA(in[x]), white = 255 - a;
        out[3 * x + 0] = std::uint8_t(std::min<std::uint32_t>(255, TIFFGetB(in[x]) + white));
        out[3 * x + 1] = std::uint8_t(std::min<std::uint32_t>(255, TIFFGetG(in[x]) + white));
        out[3 * x + 2] = std::uint8_t(std::min<std::uint32_t>(255, TIFFGetR(in[x]) + white));
    }
}

bool ReadViaRgba(TIFF* tif, const PageInfo& p, HDIB dib, const TiffFile& tiff, const FileBytes& file,
                 ReaderError& error) {
    char message[1024] = "";
    TIFFRGBAImage image;
    // The 0 asks libtiff not to stop at a decoding error, so this path can still return a page
    // that is partly damaged.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message)) {
        error.set(kErrTiff, readers::FileMessage(file, message[0] ? message : "unsupported TIFF image"));
        return false;
    }
    // Rows in stored order; ApplyOrientation turns them afterwards as for the other path.
    image.req_orientation = image.orientation;
    const std::size_t rowBytes = std::size_t(p.width) * 4;
    // As many rows as fit the buffer target, but no fewer than the minimum: a page 4000 pixels
    // wide needs 16000 bytes per row, so up to 4194 rows fit. The division is valid because
    // AllocatePage has refused a width of 0.
    const std::uint32_t chunk = std::max<std::uint32_t>(
        kMinRgbaChunkRows, std::uint32_t(std::min<std::size_t>(p.height, kMaxRgbaChunkBytes / rowBytes)));
    std::vector<std::uint32_t> raster(std::size_t(p.width) * std::min(chunk, p.height));
    bool ok = true;
    for (std::uint32_t y = 0; y < p.height && ok; y += chunk) {
        const std::uint32_t rows = std::min(chunk, p.height - y);
        image.row_offset = int(y);
        image.col_offset = 0;
        ok = TIFFRGBAImageGet(&image, raster.data(), p.width, rows) != 0;
        for (std::uint32_t r = 0; r < rows && ok; ++r)
            StoreRgbaRow(raster.data() + std::size_t(r) * p.width, p.width, DIB_RowPointer(dib, int(y + r)));
    }
    // A failed chunk ends the loop through `ok` instead of returning, so that this call still
    // releases what TIFFRGBAImageBegin set up.
    TIFFRGBAImageEnd(&image);
    if (!ok)
        tiff.Fail(error, file, "cannot decode the image data");
    return ok;
}

// ---- the reader's entry points -------------------------------------------------------------

bool MatchesTiff(const std::uint8_t* head, std::size_t size) {
    // Only the byte-order mark is tested, not the version number after it, so BigTIFF files match
    // as well.
    return size >= 2 && ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'));
}

int CountTiffPagesUnguarded(const FileBytes& file, ReaderError& error) {
    TiffFile tiff(file);
    if (!tiff.get()) {
        tiff.Fail(error, file, "cannot open the TIFF file");
        return -1;
    }
    const int pages = int(TIFFNumberOfDirectories(tiff.get()));
    if (pages <= 0) {
        tiff.Fail(error, file, "no pages");
        return -1;
    }
    return pages;
}

HDIB LoadTiffPageUnguarded(const FileBytes& file, int page, ReaderError& error) {
    TiffFile tiff(file);
    TIFF* tif = tiff.get();
    if (!tif) {
        tiff.Fail(error, file, "cannot open the TIFF file");
        return nullptr;
    }
    // Opening has already read the first directory, so page 0 usually needs no second read.
    const bool current = page >= 0 && TIFFCurrentDirectory(tif) == tdir_t(page);
    // The range tests stand before the cast, so a negative page never reaches TIFFSetDirectory as
    // a large positive number.
    if (!current && (page < 0 || page >= 65535 || !TIFFSetDirectory(tif, tdir_t(page)))) {
        const int pages = int(TIFFNumberOfDirectories(tif));
        // Tells a page number beyond the end from a directory that exists but cannot be read; only
        // the second takes libtiff's message. A negative page also goes the second way.
        if (page >= pages)
            error.set(kErrReadingFile, readers::PageBeyondEndMessage(file, page, pages));
        else
            tiff.Fail(error, file, "cannot read the page's directory");
        return nullptr;
    }
    const PageInfo p = ReadPageInfo(tif);
    UniqueDib dib(readers::AllocatePage(p.format, p.width, p.height, file, error));
    if (!dib.get())
        return nullptr;
    bool ok;
    {
        // The inner scope ends the lock as soon as the rows are written, before the handle is
        // passed on to the resolution and orientation steps.
        platform::LockedBlock lock(dib.get());
        ok = p.kind == Kind::ViaRgba ? ReadViaRgba(tif, p, dib.get(), tiff, file, error)
                                     : ReadNatural(tif, p, dib.get(), tiff, file, error);
    }
    if (!ok)
        return nullptr;
    ApplyTiffResolution(tif, dib.get());
    // release() gives the bitmap up to ApplyOrientation, so the local owner no longer frees it.
    return ApplyOrientation(dib.release(), p.orientation, error);
}

int CountTiffPages(const FileBytes& file, ReaderError& error) {
    return readers::GuardReaderCall(error, kErrTiff, kTiffException,
                                    [&] { return CountTiffPagesUnguarded(file, error); });
}

// An exception unwinds through the TiffFile, which closes the handle, and GuardReaderCall then
// returns a null bitmap with the error set.
HDIB LoadTiffPage(const FileBytes& file, int page, ReaderError& error) {
    return readers::GuardReaderCall(error, kErrTiff, kTiffException,
                                    [&] { return LoadTiffPageUnguarded(file, page, error); });
}

}  // namespace

// A const object at namespace scope is private to its source file by default; extern makes it
// visible to the table in registry.cpp. The two open-file entries stay null, so this reader offers
// only the in-memory functions.
extern const ImageReader kTiffReader = {"TIFF", MatchesTiff, CountTiffPages, LoadTiffPage};
