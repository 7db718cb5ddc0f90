// jpeg_decode.cpp — JPEG data to a bitmap with libjpeg, for JPEG files and JPEG inside others.
//
//   JpegDecode(data, size, error)   grey -> 8-bit grey; YCbCr, RGB -> 24-bit RGB;
//                                   CMYK, YCCK -> CMYK (Adobe's inverted samples turned back)
//
// libjpeg reports fatal errors through error_exit, which here longjmps back into
// RunDecode; that function keeps no object with a destructor alive across libjpeg calls,
// so the jump skips nothing. Warnings that mean the data is truncated or corrupt (premature
// end of file, bad entropy codes, lost restart markers) are treated as errors too: libjpeg
// would otherwise fill the rest of the page with grey and call it success. Other warnings,
// such as stray bytes between markers, are ignored and the page decodes.
//
// Guards against hostile files: the bitmap size is checked before anything large is
// allocated, libjpeg's own memory (the whole-image coefficient buffer of progressive files)
// is capped, and a file with an absurd number of progressive scans is refused.
//
// Resolution comes from the JFIF density (dots per inch or per centimetre); when the file
// has no JFIF density, from the EXIF XResolution, YResolution and ResolutionUnit tags.
#include "toolkit/readers/jpeg_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/memory.h"
#include "toolkit/dib_layout.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/reader_support.h"

namespace {

constexpr long kMaxLibjpegMemory = 1L << 30;
constexpr int kMaxProgressiveScans = 1000;
constexpr int kMaxRowsPerRead = 16;
constexpr int kExifHeaderBytes = 6;
constexpr std::uint16_t kExifTagXResolution = 282;
constexpr std::uint16_t kExifTagYResolution = 283;
constexpr std::uint16_t kExifTagResolutionUnit = 296;
constexpr std::uint16_t kExifTypeShort = 3;
constexpr std::uint16_t kExifTypeRational = 5;
constexpr double kCmPerInch = 2.54;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct Session {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    HDIB dib;
    bool locked;  // released by JpegDecode: a longjmp must not skip an unlock
    bool invertCmyk;
    ReaderError* error;
};

[[noreturn]] void FailWithMessage(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnErrorExit(j_common_ptr cinfo) { FailWithMessage(cinfo); }

bool IsCorruptionWarning(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

// Level -1 is a warning, higher levels are trace messages; nothing is printed.
void OnEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    if (IsCorruptionWarning(cinfo->err->msg_code))
        FailWithMessage(cinfo);
    cinfo->err->num_warnings++;
}

void OnOutputMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number <= kMaxProgressiveScans)
        return;
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "JPEG file has more than %d scans", kMaxProgressiveScans);
    std::longjmp(errors->jump, 1);
}

double ExifRational(const std::uint8_t* tiff, std::size_t size, std::uint32_t offset, bool le) {
    if (offset > size || size - offset < 8)
        return 0;
    const std::uint32_t num = le ? readers::ReadLE32(tiff + offset) : readers::ReadBE32(tiff + offset);
    const std::uint32_t den = le ? readers::ReadLE32(tiff + offset + 4) : readers::ReadBE32(tiff + offset + 4);
    return den ? double(num) / double(den) : 0;
}

// XResolution, YResolution and ResolutionUnit from IFD0 of an EXIF block, in dots per inch.
bool ExifResolution(const std::uint8_t* data, std::size_t size, double& xDpi, double& yDpi) {
    if (size < kExifHeaderBytes + 8 || std::memcmp(data, "Exif\0\0", kExifHeaderBytes) != 0)
        return false;
    const std::uint8_t* tiff = data + kExifHeaderBytes;
    const std::size_t tiffSize = size - kExifHeaderBytes;
    const bool le = tiff[0] == 'I' && tiff[1] == 'I';
    if (!le && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return false;
    auto u16 = [&](std::size_t at) { return le ? readers::ReadLE16(tiff + at) : readers::ReadBE16(tiff + at); };
    auto u32 = [&](std::size_t at) { return le ? readers::ReadLE32(tiff + at) : readers::ReadBE32(tiff + at); };
    const std::uint32_t ifd = u32(4);
    if (ifd > tiffSize || tiffSize - ifd < 2)
        return false;
    const std::size_t entries = u16(ifd);
    double x = 0, y = 0;
    int unit = 2;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + i * 12;
        if (at + 12 > tiffSize)
            break;
        const std::uint16_t tag = u16(at), type = u16(at + 2);
        if ((tag == kExifTagXResolution || tag == kExifTagYResolution) && type == kExifTypeRational) {
            (tag == kExifTagXResolution ? x : y) = ExifRational(tiff, tiffSize, u32(at + 8), le);
        } else if (tag == kExifTagResolutionUnit && type == kExifTypeShort) {
            unit = u16(at + 8);
        }
    }
    if (x <= 0 || y <= 0 || (unit != 2 && unit != 3))
        return false;
    const double scale = unit == 3 ? kCmPerInch : 1.0;
    xDpi = x * scale;
    yDpi = y * scale;
    return true;
}

void ApplyResolution(Session& s) {
    const jpeg_decompress_struct& c = s.cinfo;
    if (c.saw_JFIF_marker && (c.density_unit == 1 || c.density_unit == 2) && c.X_density && c.Y_density) {
        const double scale = c.density_unit == 2 ? kCmPerInch : 1.0;
        readers::SetDpi(s.dib, c.X_density * scale, c.Y_density * scale);
        return;
    }
    for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next) {
        double x = 0, y = 0;
        if (m->marker == JPEG_APP0 + 1 && ExifResolution(m->data, m->data_length, x, y)) {
            readers::SetDpi(s.dib, x, y);
            return;
        }
    }
}

// Chooses the output colour space and the bitmap format; false for a space we cannot show.
bool ChooseOutput(Session& s, DibFormat& format) {
    jpeg_decompress_struct& c = s.cinfo;
    switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
        c.out_color_space = JCS_GRAYSCALE;
        format = {kPixelGray, 8};
        return true;
    case JCS_YCbCr:
    case JCS_RGB:
        c.out_color_space = JCS_EXT_BGR;
        format = {kPixelRgb, 24};
        return true;
    case JCS_CMYK:
    case JCS_YCCK:
        c.out_color_space = JCS_CMYK;
        s.invertCmyk = c.saw_Adobe_marker;
        format = {kPixelCmyk, 32};
        return true;
    default:
        return false;
    }
}

void InvertRows(std::uint8_t* const* rows, int count, std::size_t bytes) {
    for (int r = 0; r < count; ++r)
        InvertBytes(rows[r], bytes);
}

// Every libjpeg call happens here, under the setjmp; false when libjpeg gave up.
bool RunDecode(Session& s, const std::uint8_t* data, std::size_t size) {
    jpeg_decompress_struct& c = s.cinfo;
    if (setjmp(s.errors.jump))
        return false;
    jpeg_create_decompress(&c);
    c.mem->max_memory_to_use = kMaxLibjpegMemory;
    c.progress = &s.progress;
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&c, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&c, TRUE);
    DibFormat format{kPixelGray, 8};
    if (!ChooseOutput(s, format)) {
        std::snprintf(s.errors.message, sizeof s.errors.message, "unsupported JPEG colour space with %d components",
                      c.num_components);
        return false;
    }
    jpeg_calc_output_dimensions(&c);
    s.dib = readers::AllocatePage(format, c.output_width, c.output_height, FileBytes{}, *s.error);
    if (!s.dib)
        return false;
    ApplyResolution(s);
    jpeg_start_decompress(&c);
    s.locked = platform::GlobalLock(s.dib) != nullptr;
    const std::size_t rowBytes = std::size_t(c.output_width) * std::size_t(c.output_components);
    std::uint8_t* rows[kMaxRowsPerRead];
    while (c.output_scanline < c.output_height) {
        const int first = int(c.output_scanline);
        const int count = std::min<int>(kMaxRowsPerRead, int(c.output_height) - first);
        for (int r = 0; r < count; ++r)
            rows[r] = DIB_RowPointer(s.dib, first + r);
        const int read = int(jpeg_read_scanlines(&c, rows, JDIMENSION(count)));
        if (read <= 0) {
            std::snprintf(s.errors.message, sizeof s.errors.message, "JPEG data ends early");
            return false;
        }
        if (s.invertCmyk)
            InvertRows(rows, read, rowBytes);
    }
    return true;
}

}  // namespace

HDIB JpegDecode(const std::uint8_t* data, std::size_t size, ReaderError& error) {
    if (!data || size == 0) {
        error.set(kErrReadingFile, "no JPEG data");
        return nullptr;
    }
    Session s{};
    s.error = &error;
    s.cinfo.err = jpeg_std_error(&s.errors.pub);
    s.errors.pub.error_exit = OnErrorExit;
    s.errors.pub.emit_message = OnEmitMessage;
    s.errors.pub.output_message = OnOutputMessage;
    s.progress.progress_monitor = OnProgress;
    const bool ok = readers::GuardReaderCall(error, kErrReadingFile, "exception decoding JPEG",
                                             [&] { return RunDecode(s, data, size); });
    jpeg_destroy_decompress(&s.cinfo);
    if (s.locked)
        platform::GlobalUnlock(s.dib);
    if (ok)
        return s.dib;
    DIB_Free(s.dib);
    error.set(kErrReadingFile, s.errors.message[0] ? s.errors.message : "cannot decode JPEG data");
    return nullptr;
}
