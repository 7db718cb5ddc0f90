// tiff_writer.cpp — TiffOutput_* and DIB_SaveTiff with libtiff.
//
// Each output has its own error handler (TIFFOpenOptions), so messages from pages written
// on other threads, or from the readers, never mix with this file's.
#include "toolkit/writers/tiff_writer.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "toolkit/trace.h"
#include "toolkit/writers/write_form.h"

// One TIFF file being written, from TiffOutput_Open through any number of TiffOutput_AddPage calls
// to TiffOutput_Close or TiffOutput_Discard, either of which frees it. libtiff's handlers hold its
// address, so it must stay in place while tiff is open. Destroying it does not close tiff; that
// has to be done first. The AtomicFile member then removes the temporary file unless it was
// committed. message is never cleared, so one libtiff error on any page also makes
// TiffOutput_Close refuse the file.
struct TiffOutput {
    TiffOutput(const char* path, bool overwrite) : file(path, overwrite) {}
    AtomicFile file;
    TIFF* tiff = nullptr;
    int pages = 0;
    std::string message;
};

namespace {

// Keeps the first message only, because later ones are often just consequences of it. Text beyond
// 255 characters is cut. Returning 1 tells libtiff the message is dealt with, so its global
// handler is not called as well.
int onTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* out = static_cast<TiffOutput*>(user);
    if (out->message.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        out->message = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;
}

// Drops warnings: they must not land in message, where TiffOutput_Close would take them for a
// failure.
int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

constexpr int kErrTiffFile = 41;  // "TIFF error: %s"
constexpr int kColourDeflateLevel = 1;

// Records libtiff's own message when it gave one, else what the writer was doing.
int fail(TiffOutput* out, const std::string& what) {
    const std::string& reason = out->message.empty() ? what : out->message;
    return RecordWriteFailure({kErrTiffFile, out->file.finalPath() + ": " + reason});
}

void setColorMap(TIFF* tiff, const WriteForm& form) {
    const std::size_t count = form.palette.size();
    // libtiff copies 1 << BITSPERSAMPLE entries from each array, so that field must be set before
    // this call and the palette must hold that many colours.
    std::vector<std::uint16_t> red(count), green(count), blue(count);
    for (std::size_t i = 0; i < count; ++i) {
        // TIFF colour maps are 16 bits wide; 257 spreads a byte over the full range, so 255
        // becomes 65535 and 128 becomes 32896.
        red[i] = static_cast<std::uint16_t>(form.palette[i].red * 257);
        green[i] = static_cast<std::uint16_t>(form.palette[i].green * 257);
        blue[i] = static_cast<std::uint16_t>(form.palette[i].blue * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// Colour pages pack both faster and smaller with Deflate than with LZW (libtiff deflates
// with libdeflate); on grey pages LZW is still the smaller and about as fast.
void setCompression(TIFF* tiff, const WriteForm& form) {
    if (form.kind != WriteKind::Rgb) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        return;
    }
    // Must come before the next line: the quality setting belongs to the Deflate codec, and
    // libtiff knows it only once that codec is chosen.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, kColourDeflateLevel);
}

// Describes the page about to be written. It has to run before writeRows, and again for each page,
// since libtiff starts every new directory with default fields. The order inside matters too: size
// and sample layout first, then compression, then what depends on them.
void setPageFields(TIFF* tiff, const WriteForm& form) {
    const bool rgb = form.kind == WriteKind::Rgb;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(form.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(form.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(rgb ? 8 : form.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(rgb ? 3 : 1));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);

    switch (form.kind) {
    case WriteKind::Bilevel:
        // Matches fileRow, which delivers bilevel rows with white as 0.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // The whole page is one strip, so the Group 4 coder, which codes each row against the one
        // above, never has to start afresh partway down.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(form.height));
        break;
    case WriteKind::Gray:
    case WriteKind::Palette:
    case WriteKind::Rgb:
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     form.kind == WriteKind::Gray      ? PHOTOMETRIC_MINISBLACK
                     : form.kind == WriteKind::Palette ? PHOTOMETRIC_PALETTE
                                                       : PHOTOMETRIC_RGB);
        // Goes before the predictor, a field that the LZW and Deflate codecs add when they are
        // selected.
        setCompression(tiff, form);
        // The predictor helps on 8-bit samples; on packed 1-bit palettes it only costs.
        if (form.bits >= 8)
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Passing 0 asks libtiff for its own choice, which it works out from the scanline size;
        // width, bits and samples must therefore be set already.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        if (form.kind == WriteKind::Palette)
            setColorMap(tiff, form);
        break;
    }
    // Both values must be positive, or the page carries no resolution at all.
    if (form.xDpi > 0 && form.yDpi > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, form.xDpi);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, form.yDpi);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

// One row in the file's form: bilevel bits flipped to white-is-zero, blue-green-red
// turned to red-green-blue, everything else as the bitmap holds it.
void fileRow(const WriteForm& form, const std::uint8_t* source, std::uint8_t* target) {
    if (form.kind == WriteKind::Rgb) {
        for (int x = 0; x < form.width; ++x) {
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
        return;
    }
    const std::size_t bytes = (static_cast<std::size_t>(form.width) * form.bits + 7) / 8;
    // The opposite test to the one in PngRows: there 0 must mean black, here 0 must mean white, so
    // the bits turn when the bitmap has white as 1.
    const bool flip = form.kind == WriteKind::Bilevel && !form.whiteIsZero;
    for (std::size_t i = 0; i < bytes; ++i)
        target[i] = flip ? ~source[i] : source[i];
}

bool writeRows(TIFF* tiff, const WriteForm& form) {
    // Held for the whole loop, because the row pointers lead into the locked bitmap.
    platform::LockedBlock lock(form.dib);
    if (!lock)
        return false;
    // The scanline size follows from the fields set by setPageFields. Rows go through this scratch
    // buffer even when unchanged, because libtiff's predictor may difference the data it is given
    // in place, which would otherwise alter the caller's bitmap.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)) + 4);
    for (int y = 0; y < form.height; ++y) {
        fileRow(form, DIB_RowPointer(form.dib, y), row.data());
        // Rows go strictly from the top down, as a compressed strip can only be written in
        // sequence.
        if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            return false;
    }
    return true;
}

}  // namespace

TiffOutput* TiffOutput_Open(const char* path, int flags) {
    Toolkit_Trace("TiffOutput_Open('%s')\n", path ? path : "");
    if (!path || !*path) {
        RecordWriteFailure({kErrWriteFile, "TiffOutput_Open: no file name"});
        return nullptr;
    }
    // Allocated on the heap so that the address given to the handlers below stays valid after this
    // function returns.
    auto out = std::make_unique<TiffOutput>(path, (flags & kSaveOverwrite) != 0);
    WriteError error;
    if (!out->file.open(error)) {
        RecordWriteFailure(error);
        return nullptr;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onTiffError, out.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, onTiffWarning, out.get());
    // From here libtiff owns the descriptor, and TIFFClose closes it; AtomicFile keeps only the
    // paths, for the rename or removal.
    out->tiff = TIFFFdOpenExt(out->file.releaseDescriptor(), out->file.temporaryPath().c_str(), "w", options);
    // libtiff has copied the handlers by now, so the options need not outlive the call.
    TIFFOpenOptionsFree(options);
    if (!out->tiff) {
        fail(out.get(), "cannot start the file");
        return nullptr;
    }
    return out.release();
}

int TiffOutput_AddPage(TiffOutput* out, HDIB dib) {
    Toolkit_Trace("TiffOutput_AddPage(0x%p)\n", static_cast<void*>(dib));
    if (!out || !out->tiff)
        return RecordWriteFailure({kErrWriteFile, "TiffOutput_AddPage: no file"});
    WriteForm form;
    WriteError error;
    // A bitmap refused here has not touched the TIFF, so earlier pages stand and the caller may
    // still add others.
    if (!PrepareForWriting(dib, form, error))
        return RecordWriteFailure(error);
    setPageFields(out->tiff, form);
    if (!writeRows(out->tiff, form))
        return fail(out, "cannot write the rows");
    // Ends this page's directory and starts an empty one for the next call.
    if (!TIFFWriteDirectory(out->tiff))
        return fail(out, "cannot write the page");
    // Counted only after rows and directory are both written.
    ++out->pages;
    return 1;
}

int TiffOutput_PageCount(const TiffOutput* out) { return out ? out->pages : 0; }

// Takes ownership whatever the result: out is freed on success and failure alike, and the caller
// must not use or discard it afterwards.
int TiffOutput_Close(TiffOutput* out) {
    if (!out)
        return RecordWriteFailure({kErrWriteFile, "TiffOutput_Close: no file"});
    std::unique_ptr<TiffOutput> owned(out);
    // A file without pages is never committed; owned's destructor removes the temporary file once
    // fail has read its path.
    if (owned->pages == 0) {
        TIFFClose(owned->tiff);
        return fail(out, "no page was written");
    }
    // TIFFClose flushes; a failure shows as a message from the handler.
    TIFFClose(owned->tiff);
    owned->tiff = nullptr;
    // Catches errors from earlier pages as well as from closing. If page 1 went in and page 2
    // raised a libtiff error, nothing appears under the final name.
    if (!owned->message.empty())
        return fail(out, "cannot finish the file");
    WriteError error;
    // Comes after TIFFClose, so the rename sees the file with everything libtiff had buffered.
    if (!owned->file.commit(error))
        return RecordWriteFailure(error);
    return 1;
}

void TiffOutput_Discard(TiffOutput* out) {
    if (!out)
        return;
    // Closing comes before the delete, since libtiff may still report errors into out while it
    // flushes.
    if (out->tiff)
        TIFFClose(out->tiff);
    delete out;
}

// A failed page leaves out with this function, which must discard it; TiffOutput_Close needs no
// such step because it frees out itself.
int DIB_SaveTiff(HDIB dib, const char* path, int flags) {
    TiffOutput* out = TiffOutput_Open(path, flags);
    if (!out)
        return 0;
    if (!TiffOutput_AddPage(out, dib)) {
        TiffOutput_Discard(out);
        return 0;
    }
    return TiffOutput_Close(out);
}
