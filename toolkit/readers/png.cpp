// png.cpp — the PNG reader (libpng): one page, in the pixel type the file stores.
//
//   kPngReader   signature 89 "PNG"
//
//   grey 1 -> black and white    grey 2 -> 8-bit grey     grey 4, 8 -> grey of that depth
//   grey 16 -> 16-bit grey        RGB 8 -> 24-bit          RGB 16 -> 48-bit
//   palette 1, 4, 8 -> palette of that depth, palette 2 -> 8-bit palette
// Alpha channels and tRNS transparency are composed over white by libpng's background
// transform, so rows go straight from libpng into the bitmap, interlaced or not. A palette
// with tRNS keeps its indices: each entry is composed over white instead.
//
// libpng reports errors by longjmp to the setjmp in RunPng, which keeps no object with a
// destructor alive across libpng calls. Bombs: the bitmap size is checked before it is
// allocated, ancillary chunks (compressed text, ICC profiles) are capped in size, and a
// chunk before the image data that claims more bytes than the file holds is refused before
// libpng sees it (libpng allocates some chunks whole, at the size they claim).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/memory.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/reader_support.h"

namespace {

constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;
constexpr std::size_t kPngSignatureBytes = 8;
constexpr std::size_t kChunkHeadBytes = 8;    // length and type, which libpng reads first
constexpr std::size_t kChunkFrameBytes = 12;  // length, type and CRC around the data

struct PngSession {
    png_structp png;
    png_infop info;
    const FileBytes* file;
    std::size_t position;
    char message[256];
    HDIB dib;
    bool locked;  // released by LoadPngPage: a longjmp must not skip an unlock
    png_bytep* rows;
    ReaderError* error;
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    if (count > s->file->size - s->position)
        png_error(png, "file ends early");
    std::memcpy(out, s->file->data + s->position, count);
    s->position += count;
}

// Palette entries composed over white with their tRNS alpha; the rest of the table black.
void CopyPalette(PngSession& s, int depth) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(s.png, s.info, &palette, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_get_tRNS(s.png, s.info, &alpha, &alphaCount, nullptr);
    DibRgbQuad* table = DIB_ColorTable(s.dib);
    const int entries = 1 << depth;
    for (int i = 0; i < entries; ++i) {
        DibRgbQuad q{0, 0, 0, 0};
        if (i < count) {
            const unsigned a = alpha && i < alphaCount ? alpha[i] : 255;
            auto over = [a](unsigned v) { return std::uint8_t((v * a + 255 * (255 - a) + 127) / 255); };
            q = {over(palette[i].blue), over(palette[i].green), over(palette[i].red), 0};
        }
        table[i] = q;
    }
}

// Sets libpng's transforms and picks the bitmap format.
DibFormat ChooseTransforms(PngSession& s) {
    png_structp png = s.png;
    const int colorType = png_get_color_type(png, s.info);
    const int depth = png_get_bit_depth(png, s.info);
    const bool trns = png_get_valid(png, s.info, PNG_INFO_tRNS) != 0;
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (depth == 16)
        png_set_swap(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        if (depth == 2)
            png_set_packing(png);
        return {kPixelPalette, depth == 2 ? 8 : depth};
    }
    const bool gray = (colorType & PNG_COLOR_MASK_COLOR) == 0;
    if (alpha || trns) {
        png_color_16 white{};
        const png_uint_16 level = depth == 16 ? 65535 : 255;
        white.red = white.green = white.blue = white.gray = level;
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (trns)
            png_set_tRNS_to_alpha(png);
        png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    } else if (gray && depth == 2) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (gray) {
        if (depth == 1 && !trns)
            return {kPixelBlackWhite, 1};
        if (depth == 4 && !trns)
            return {kPixelGray, 4};
        return {kPixelGray, depth == 16 ? 16 : 8};
    }
    png_set_bgr(png);
    return {kPixelRgb, depth == 16 ? 48 : 24};
}

void ApplyPngResolution(PngSession& s) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(s.png, s.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x <= INT32_MAX && y <= INT32_MAX)
        readers::SetPelsPerMeter(s.dib, std::int32_t(x), std::int32_t(y));
}

// Every libpng call after creation happens here, under the setjmp.
bool RunPng(PngSession& s) {
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_read_fn(s.png, &s, ReadFromMemory);
    png_set_chunk_malloc_max(s.png, kMaxChunkBytes);
    png_read_info(s.png, s.info);
    const DibFormat format = ChooseTransforms(s);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    s.dib = readers::AllocatePage(format, width, height, *s.file, *s.error);
    if (!s.dib)
        return false;
    if (png_get_rowbytes(s.png, s.info) > std::size_t(DIB_RowBytes(s.dib))) {
        std::snprintf(s.message, sizeof s.message, "unexpected PNG row size");
        return false;
    }
    s.locked = platform::GlobalLock(s.dib) != nullptr;
    if (format.type == kPixelPalette)
        CopyPalette(s, format.depth);
    s.rows = static_cast<png_bytep*>(png_malloc(s.png, sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y)
        s.rows[y] = DIB_RowPointer(s.dib, int(y));
    png_read_image(s.png, s.rows);
    ApplyPngResolution(s);
    return true;
}

// Every chunk up to the first IDAT lies within the file. The image data itself is read a
// piece at a time, so a cut-off IDAT is libpng's to report.
bool ChunksBeforeDataFitTheFile(const FileBytes& file) {
    std::size_t position = kPngSignatureBytes;
    while (file.size - position >= kChunkHeadBytes) {
        const std::uint32_t length = readers::ReadBE32(file.data + position);
        if (std::memcmp(file.data + position + 4, "IDAT", 4) == 0)
            return true;
        const std::size_t left = file.size - position;
        if (left < kChunkFrameBytes || length > left - kChunkFrameBytes)
            return false;
        position += kChunkFrameBytes + length;
    }
    return true;
}

bool MatchesPng(const std::uint8_t* head, std::size_t size) {
    return size >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
}

int CountPngPages(const FileBytes& file, ReaderError& error) { return MatchesPng(file.data, file.size) ? 1 : -1; }

HDIB LoadPngPageUnguarded(const FileBytes& file, int page, ReaderError& error) {
    if (!readers::CheckSinglePage(file, page, error))
        return nullptr;
    if (file.size < kPngSignatureBytes || png_sig_cmp(file.data, 0, kPngSignatureBytes) != 0) {
        error.set(kErrReadingFile, readers::FileMessage(file, "not a PNG file"));
        return nullptr;
    }
    if (!ChunksBeforeDataFitTheFile(file)) {
        error.set(kErrReadingFile, readers::FileMessage(file, "a PNG chunk runs past the end of the file"));
        return nullptr;
    }
    PngSession s{};
    s.file = &file;
    s.error = &error;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnPngError, OnPngWarning);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    const bool ok = s.info && RunPng(s);
    if (s.rows)
        png_free(s.png, s.rows);
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    if (s.locked)
        platform::GlobalUnlock(s.dib);
    if (ok)
        return s.dib;
    DIB_Free(s.dib);
    error.set(kErrReadingFile, readers::FileMessage(file, s.message[0] ? s.message : "cannot read the PNG file"));
    return nullptr;
}

HDIB LoadPngPage(const FileBytes& file, int page, ReaderError& error) {
    return readers::GuardReaderCall(error, kErrReadingFile, "exception reading PNG",
                                    [&] { return LoadPngPageUnguarded(file, page, error); });
}

}  // namespace

extern const ImageReader kPngReader = {"PNG", MatchesPng, CountPngPages, LoadPngPage};
