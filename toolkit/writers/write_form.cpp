// write_form.cpp — PrepareForWriting: the file form of a bitmap, converting when needed.
#include "toolkit/writers/write_form.h"

#include "platform/memory.h"
#include "toolkit/error_state.h"

namespace {

bool isBlack(const DibRgbQuad& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
bool isWhite(const DibRgbQuad& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

// The count is tested first, so a missing table, which chooseKind passes with a count of 0, is
// never read.
bool isGrayRamp(const DibRgbQuad* table, int count) {
    if (count != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (table[i].red != i || table[i].green != i || table[i].blue != i)
            return false;
    return true;
}

// Depth and table decide the form; called with the block locked.
void chooseKind(HDIB dib, WriteForm& form) {
    const int depth = DIB_Depth(dib);
    const DibRgbQuad* table = DIB_ColorTable(dib);
    // A count of 0 stands for a missing table and makes each table test below fail before it reads
    // an entry.
    const int count = table ? DIB_ColorCount(dib) : 0;
    form.bits = depth;
    if (depth == 24) {
        form.kind = WriteKind::Rgb;
        return;
    }
    // Both colours must match exactly: a table of black and (254, 254, 254) falls through to the
    // palette form.
    if (depth == 1 && count == 2 && isBlack(table[0]) && isWhite(table[1])) {
        form.kind = WriteKind::Bilevel;
        return;
    }
    if (depth == 1 && count == 2 && isWhite(table[0]) && isBlack(table[1])) {
        form.kind = WriteKind::Bilevel;
        form.whiteIsZero = true;
        return;
    }
    if (depth == 8 && isGrayRamp(table, count)) {
        form.kind = WriteKind::Gray;
        return;
    }
    form.kind = WriteKind::Palette;
    // Sized by depth, not by the table: an 8-bit bitmap with 16 colours gets 256 entries, 16
    // copied and 240 left black, so any pixel value has an entry.
    form.palette.assign(std::size_t{1} << depth, DibRgbQuad{0, 0, 0, 0});
    for (int i = 0; i < count && i < static_cast<int>(form.palette.size()); ++i)
        form.palette[i] = table[i];
}

bool writableAsIs(HDIB dib) {
    const int depth = DIB_Depth(dib);
    // Depth alone does not settle it, since 24-bit pixels of another type must still be converted
    // to RGB.
    if (depth == 24)
        return DIB_PixelType(dib) == kPixelRgb;
    return depth == 1 || depth == 8;
}

}  // namespace

// Expects a fresh form, because whiteIsZero is set here but never cleared. On success form.dib is
// either the caller's bitmap, which must outlive the form, or a copy the form owns.
bool PrepareForWriting(HDIB source, WriteForm& form, WriteError& error) {
    if (!source)
        return error.set(kErrNoBitmap, "the writer");
    form.dib = source;
    if (!writableAsIs(source)) {
        const bool gray = DIB_PixelType(source) == kPixelGray;
        form.converted_.reset(DIB_ConvertToFormat(source, gray ? kPixelGray : kPixelRgb, gray ? 8 : 24));
        // The conversion has recorded why it failed; this record only adds a trace line.
        if (!form.converted_)
            return error.set(kErrNoMemory, "DIB_ConvertToFormat");
        form.dib = form.converted_.get();
    }

    // Locked after any conversion, so the header and table read below belong to the bitmap that
    // will be written.
    platform::LockedBlock lock(form.dib);
    if (!lock)
        return error.set(kErrNoMemory, "GlobalLock");
    const auto* header = static_cast<const DibInfoHeader*>(lock.data());
    form.width = DIB_Width(form.dib);
    form.height = DIB_Height(form.dib);
    // Zero and negative resolutions both become 0, the mark for unknown.
    form.xPelsPerMeter = header->biXPelsPerMeter > 0 ? header->biXPelsPerMeter : 0;
    form.yPelsPerMeter = header->biYPelsPerMeter > 0 ? header->biYPelsPerMeter : 0;
    form.xDpi = DIB_XResolution(form.dib);
    form.yDpi = DIB_YResolution(form.dib);
    if (form.width <= 0 || form.height <= 0)
        return error.set(kErrEmptyImage, std::to_string(form.width) + " x " + std::to_string(form.height) + " pixels");
    chooseKind(form.dib, form);
    return true;
}

// The fixed 0 lets a writer record the failure and return in one statement.
int RecordWriteFailure(const WriteError& error) {
    RecordToolkitError(error.code, error.text.c_str());
    return 0;
}
