// png_writer.cpp — DIB_SavePng: the file frame, and the two ways of packing the rows.
//
//   packWhole      libdeflate: every filtered row in one buffer, compressed in one call
//                  (libdeflate has no streaming); for bilevel and text pages, which
//                  compress well, so the second buffer stays small in practice
//   packStreamed   zlib's run-length coder, row by row, IDAT by IDAT; for photographs and
//                  grainy scans, the large outputs, so no whole-page buffer is held
//
// png_plan.h says which page takes which. Both make one zlib stream, as PNG asks; the
// file is the same for the same picture whatever the machine or the number of jobs.
#include "toolkit/writers/png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/memory.h"
#include "toolkit/trace.h"
#include "toolkit/writers/png_chunks.h"
#include "toolkit/writers/png_plan.h"
#include "toolkit/writers/png_rows.h"
#include "toolkit/writers/write_form.h"

namespace {

constexpr int kColorGray = 0, kColorRgb = 2, kColorPalette = 3;
constexpr int kZlibLevelForRle = 1;  // zlib needs a level; its run-length coder ignores it
constexpr int kZlibWindowBits = 15;
constexpr int kZlibMemoryLevel = 8;
constexpr std::uint8_t kUnitMetre = 1;

void writeHeader(PngChunks& out, const WriteForm& form) {
    std::uint8_t header[13] = {};
    StoreNumber(header, static_cast<std::uint32_t>(form.width));
    StoreNumber(header + 4, static_cast<std::uint32_t>(form.height));
    header[8] = static_cast<std::uint8_t>(form.kind == WriteKind::Rgb ? 8 : form.bits);
    header[9] = form.kind == WriteKind::Rgb ? kColorRgb : form.kind == WriteKind::Palette ? kColorPalette : kColorGray;
    out.chunk("IHDR", header, sizeof header);

    if (form.kind == WriteKind::Palette) {
        std::uint8_t colors[3 * 256];
        const std::size_t count = form.palette.size();
        for (std::size_t i = 0; i < count; ++i) {
            colors[3 * i] = form.palette[i].red;
            colors[3 * i + 1] = form.palette[i].green;
            colors[3 * i + 2] = form.palette[i].blue;
        }
        out.chunk("PLTE", colors, 3 * count);
    }
    if (form.xPelsPerMeter > 0 && form.yPelsPerMeter > 0) {
        std::uint8_t physical[9];
        StoreNumber(physical, static_cast<std::uint32_t>(form.xPelsPerMeter));
        StoreNumber(physical + 4, static_cast<std::uint32_t>(form.yPelsPerMeter));
        physical[8] = kUnitMetre;
        out.chunk("pHYs", physical, sizeof physical);
    }
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// False when memory ran short; the caller words the failure.
bool packWhole(const WriteForm& form, const PngPlan& plan, PngChunks& out) {
    PngRows rows(form, plan.filter);
    const std::size_t size = rows.filteredBytes() * static_cast<std::size_t>(form.height);
    std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[size]);
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(plan.level));
    if (!filtered || !compressor)
        return false;
    for (int y = 0; y < form.height; ++y)
        rows.next(filtered.get() + static_cast<std::size_t>(y) * rows.filteredBytes());

    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    std::unique_ptr<std::uint8_t[]> packed(new (std::nothrow) std::uint8_t[bound]);
    if (!packed)
        return false;
    const std::size_t packedSize =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), size, packed.get(), bound);
    if (packedSize == 0)
        return false;
    out.imageData(packed.get(), packedSize);
    return true;
}

// Runs deflate on what it was given, handing each full buffer to an IDAT chunk; finishing,
// runs it to the end of the stream and hands over the rest too.
bool drain(z_stream& stream, int flush, std::uint8_t* buffer, PngChunks& out) {
    while (true) {
        const int status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR)
            return false;
        const bool ended = status == Z_STREAM_END;
        if (stream.avail_out == 0 || ended) {
            out.imageData(buffer, kIdatChunkBytes - stream.avail_out);
            stream.next_out = buffer;
            stream.avail_out = kIdatChunkBytes;
        }
        if (ended)
            return true;
        if (flush == Z_NO_FLUSH && stream.avail_in == 0)
            return true;
    }
}

bool packStreamed(const WriteForm& form, const PngPlan& plan, PngChunks& out) {
    z_stream stream{};
    if (deflateInit2(&stream, kZlibLevelForRle, Z_DEFLATED, kZlibWindowBits, kZlibMemoryLevel, Z_RLE) != Z_OK)
        return false;
    PngRows rows(form, plan.filter);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kIdatChunkBytes]);
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[rows.filteredBytes()]);
    bool packed = buffer && row;
    if (packed) {
        stream.next_out = buffer.get();
        stream.avail_out = kIdatChunkBytes;
        for (int y = 0; packed && y < form.height; ++y) {
            rows.next(row.get());
            stream.next_in = row.get();
            stream.avail_in = static_cast<uInt>(rows.filteredBytes());
            packed = drain(stream, Z_NO_FLUSH, buffer.get(), out);
        }
        packed = packed && drain(stream, Z_FINISH, buffer.get(), out);
    }
    deflateEnd(&stream);
    return packed;
}

bool packRows(const WriteForm& form, PngChunks& out) {
    const PngPlan plan = ChoosePngPlan(form);
    platform::LockedBlock lock(form.dib);
    if (!lock)
        return false;
    return plan.coder == PngCoder::Libdeflate ? packWhole(form, plan, out) : packStreamed(form, plan, out);
}

int saveForm(const WriteForm& form, AtomicFile& file) {
    WriteError error;
    if (!file.open(error))
        return RecordWriteFailure(error);
    FILE* stream = fdopen(file.releaseDescriptor(), "wb");
    if (!stream)
        return RecordWriteFailure({kErrWriteFile, file.finalPath()});

    PngChunks out(stream);
    writeHeader(out, form);
    const bool packed = packRows(form, out);
    out.chunk("IEND", nullptr, 0);
    const bool closed = std::fclose(stream) == 0;

    if (!packed)
        return RecordWriteFailure({kErrPngFile, file.finalPath() + ": not enough memory to compress the image"});
    if (!out.ok() || !closed)
        return RecordWriteFailure({kErrWriteFile, file.finalPath()});
    if (!file.commit(error))
        return RecordWriteFailure(error);
    return 1;
}

}  // namespace

int DIB_SavePng(HDIB dib, const char* path, int flags) {
    Toolkit_Trace("DIB_SavePng(0x%p, '%s')\n", static_cast<void*>(dib), path ? path : "");
    if (!path || !*path)
        return RecordWriteFailure({kErrWriteFile, "DIB_SavePng: no file name"});
    WriteForm form;
    WriteError error;
    if (!PrepareForWriting(dib, form, error))
        return RecordWriteFailure(error);
    AtomicFile file(path, (flags & kSaveOverwrite) != 0);
    return saveForm(form, file);
}
