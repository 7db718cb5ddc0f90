// png_writer.cpp — DIB_SavePng with libpng.
//
// libpng reports errors by longjmp, so everything it may jump over lives outside the
// function that calls setjmp: the form, the file and the row source are made before, and
// the jump only abandons the libpng structures, which the caller destroys.
#include "toolkit/writers/png_writer.h"

#include <png.h>

#include <cstdio>
#include <string>

#include "platform/memory.h"
#include "toolkit/trace.h"
#include "toolkit/writers/write_form.h"

namespace {

struct PngMessage {
    char text[256] = "";
};

void onPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(sink->text, sizeof sink->text, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void setHeader(png_structp png, png_infop info, const WriteForm& form) {
    int colorType = PNG_COLOR_TYPE_GRAY;
    if (form.kind == WriteKind::Palette) colorType = PNG_COLOR_TYPE_PALETTE;
    if (form.kind == WriteKind::Rgb) colorType = PNG_COLOR_TYPE_RGB;
    const int bitDepth = form.kind == WriteKind::Rgb ? 8 : form.bits;
    png_set_IHDR(png, info, form.width, form.height, bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    if (form.kind == WriteKind::Palette) {
        png_color colors[256];
        const int count = static_cast<int>(form.palette.size());
        for (int i = 0; i < count; ++i)
            colors[i] = {form.palette[i].red, form.palette[i].green, form.palette[i].blue};
        png_set_PLTE(png, info, colors, count);
    }
    if (form.xPelsPerMeter > 0 && form.yPelsPerMeter > 0)
        png_set_pHYs(png, info, form.xPelsPerMeter, form.yPelsPerMeter, PNG_RESOLUTION_METER);
}

// Writes the whole image; false after a libpng error (message in the error sink).
bool writeImage(png_structp png, png_infop info, const WriteForm& form, FILE* file) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    setHeader(png, info, form);
    png_write_info(png, info);
    if (form.kind == WriteKind::Rgb) png_set_bgr(png);
    if (form.kind == WriteKind::Bilevel && form.whiteIsZero) png_set_invert_mono(png);
    // Rows by their address from the top: a bitmap may be stored bottom-up or top-down.
    for (int y = 0; y < form.height; ++y) png_write_row(png, DIB_RowPointer(form.dib, y));
    png_write_end(png, info);
    return true;
}

int saveForm(const WriteForm& form, AtomicFile& file) {
    WriteError error;
    if (!file.open(error)) return RecordWriteFailure(error);
    FILE* stream = fdopen(file.releaseDescriptor(), "wb");
    if (!stream) return RecordWriteFailure({kErrWriteFile, file.finalPath()});

    PngMessage message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onPngError,
                                              onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        platform::LockedBlock lock(form.dib);
        written = lock && writeImage(png, info, form, stream);
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(stream) == 0;

    if (!written) return RecordWriteFailure({kErrPngFile, file.finalPath() + ": " + message.text});
    if (!closed) return RecordWriteFailure({kErrWriteFile, file.finalPath()});
    if (!file.commit(error)) return RecordWriteFailure(error);
    return 1;
}

}  // namespace

int DIB_SavePng(HDIB dib, const char* path, int flags) {
    Toolkit_Trace("DIB_SavePng(0x%p, '%s')\n", static_cast<void*>(dib), path ? path : "");
    if (!path || !*path) return RecordWriteFailure({kErrWriteFile, "DIB_SavePng: no file name"});
    WriteForm form;
    WriteError error;
    if (!PrepareForWriting(dib, form, error)) return RecordWriteFailure(error);
    AtomicFile file(path, (flags & kSaveOverwrite) != 0);
    return saveForm(form, file);
}
