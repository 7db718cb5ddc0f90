// gif.cpp — the GIF reader (giflib): the file's first image, as an 8-bit palette bitmap.
//
//   kGifReader   signature "GIF"
//
// The page is the logical screen. The first image is placed on it at its offset; what it
// does not cover, and its transparent pixels, are white: the transparent index (from the
// graphic control extension before the image) gets white in the table, and an uncovered
// screen takes that index, or a free or white table entry when there is none. Interlaced
// images are written to their rows by the four GIF passes. Local colour tables win over
// the global one; a file with neither gets a grey ramp. Image data that stops early (a
// file cut short, or one without its closing blocks, which giflib reports as a failed
// read) keeps the rows it gave; the rest of the page is white.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/reader_support.h"
#include "toolkit/unique_dib.h"

namespace {

constexpr int kPaletteEntries = 256;

struct GifSource {
    const FileBytes* file;
    std::size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* s = static_cast<GifSource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(count, 0)), s->file->size - s->position);
    std::memcpy(out, s->file->data + s->position, n);
    s->position += n;
    return int(n);
}

class GifFile {
public:
    explicit GifFile(GifSource& source) { gif_ = DGifOpen(&source, ReadFromMemory, &openError_); }
    ~GifFile() {
        if (gif_)
            DGifCloseFile(gif_, nullptr);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    GifFileType* get() const { return gif_; }
    int errorCode() const { return gif_ ? gif_->Error : openError_; }

private:
    GifFileType* gif_ = nullptr;
    int openError_ = 0;
};

bool Fail(const GifFile& gif, const FileBytes& file, ReaderError& error) {
    const char* text = GifErrorString(gif.errorCode());
    error.set(kErrReadingFile, readers::FileMessage(file, text ? text : "cannot read the GIF file"));
    return false;
}

// Skips extensions up to the first image; notes the transparent index on the way.
bool FindFirstImage(const GifFile& gif, int& transparent, const FileBytes& file, ReaderError& error) {
    GifFileType* g = gif.get();
    transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(g, &type) == GIF_ERROR)
            return Fail(gif, file, error);
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(g) != GIF_ERROR || Fail(gif, file, error);
        if (type == TERMINATE_RECORD_TYPE) {
            error.set(kErrReadingFile, readers::FileMessage(file, "the GIF file holds no image"));
            return false;
        }
        if (type != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(g, &code, &block) == GIF_ERROR)
            return Fail(gif, file, error);
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
        }
        while (block) {
            if (DGifGetExtensionNext(g, &block) == GIF_ERROR)
                return Fail(gif, file, error);
        }
    }
}

// Fills the table; returns the index that stands for white (the background).
int FillTable(const ColorMapObject* map, int transparent, bool needBackground, DibRgbQuad* table) {
    const int count = map ? std::min(map->ColorCount, kPaletteEntries) : 0;
    for (int i = 0; i < kPaletteEntries; ++i) {
        table[i] = {0, 0, 0, 0};
        if (i < count)
            table[i] = {map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
    }
    if (transparent >= 0 && transparent < kPaletteEntries) {
        table[transparent] = {255, 255, 255, 0};
        return transparent;
    }
    if (!needBackground)
        return 0;
    if (count < kPaletteEntries) {
        table[count] = {255, 255, 255, 0};
        return count;
    }
    int best = 0, bestSum = -1;
    for (int i = 0; i < count; ++i) {
        const int sum = table[i].red + table[i].green + table[i].blue;
        if (sum > bestSum) {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

// Rows of the image in the order they are stored: interlaced files come in four passes.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            order.push_back(y);
    return order;
}

// A file without any colour table: a grey ramp over as many entries as its largest index
// needs (two for 0 and 1, four up to 3, ...), black to white.
void FillGreyRamp(const std::vector<std::uint8_t>& used, DibRgbQuad* table) {
    int top = 0;
    for (int i = 0; i < kPaletteEntries; ++i)
        if (used[std::size_t(i)])
            top = i;
    int entries = 2;
    while (entries <= top)
        entries *= 2;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const auto level = std::uint8_t(i < entries ? i * 255 / (entries - 1) : 0);
        table[i] = {level, level, level, 0};
    }
}

// Decodes the image's rows into the bitmap at its offset. Data that stops early keeps the
// rows and the part of a row it gave, as browsers show such files; `decoded` marks the
// rows that hold data.
void DecodeRows(GifFileType* g, HDIB dib, std::vector<std::uint8_t>& decoded, std::vector<std::uint8_t>& used) {
    const GifImageDesc& desc = g->Image;
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    for (int y : StoredRowOrder(desc.Height, desc.Interlace)) {
        std::fill(line.begin(), line.end(), GifPixelType{0});
        const bool ok = DGifGetLine(g, line.data(), desc.Width) != GIF_ERROR;
        std::memcpy(DIB_RowPointer(dib, desc.Top + y) + desc.Left, line.data(), line.size());
        decoded[std::size_t(desc.Top + y)] = 1;
        for (GifPixelType index : line)
            used[index] = 1;
        if (!ok)
            return;
    }
}

// Every pixel the image did not give (outside it, or rows its data never reached) white.
void FillUncovered(const GifImageDesc& desc, int width, int height, const std::vector<std::uint8_t>& decoded,
                   std::uint8_t background, HDIB dib) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DIB_RowPointer(dib, y);
        if (!decoded[std::size_t(y)]) {
            std::memset(row, background, std::size_t(width));
            continue;
        }
        std::memset(row, background, std::size_t(desc.Left));
        std::memset(row + desc.Left + desc.Width, background, std::size_t(width - desc.Left - desc.Width));
    }
}

HDIB LoadGifPageUnguarded(const FileBytes& file, int page, ReaderError& error) {
    if (!readers::CheckSinglePage(file, page, error))
        return nullptr;
    GifSource source{&file, 0};
    GifFile gif(source);
    GifFileType* g = gif.get();
    int transparent = NO_TRANSPARENT_COLOR;
    if (!g || !FindFirstImage(gif, transparent, file, error)) {
        Fail(gif, file, error);
        return nullptr;
    }
    const GifImageDesc& desc = g->Image;
    if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0) {
        error.set(kErrReadingFile, readers::FileMessage(file, "invalid GIF image size"));
        return nullptr;
    }
    const int width = std::max(g->SWidth, desc.Left + desc.Width);
    const int height = std::max(g->SHeight, desc.Top + desc.Height);
    UniqueDib dib(readers::AllocatePage({kPixelPalette, 8}, width, height, file, error));
    if (!dib.get())
        return nullptr;
    platform::LockedBlock lock(dib.get());
    std::vector<std::uint8_t> decoded(std::size_t(height), 0), used(kPaletteEntries, 0);
    DecodeRows(g, dib.get(), decoded, used);
    const bool covered = desc.Left == 0 && desc.Top == 0 && desc.Width == width && desc.Height == height &&
                         std::all_of(decoded.begin(), decoded.end(), [](std::uint8_t d) { return d != 0; });
    DibRgbQuad* table = DIB_ColorTable(dib.get());
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : g->SColorMap;
    int background = 0;
    if (map) {
        background = FillTable(map, transparent, !covered, table);
    } else {
        FillGreyRamp(used, table);
        background = transparent >= 0 && transparent < kPaletteEntries ? transparent : kPaletteEntries - 1;
        table[background] = {255, 255, 255, 0};
    }
    FillUncovered(desc, width, height, decoded, std::uint8_t(background), dib.get());
    return dib.release();
}

bool MatchesGif(const std::uint8_t* head, std::size_t size) {
    return size >= 3 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F';
}

int CountGifPages(const FileBytes& file, ReaderError& error) { return MatchesGif(file.data, file.size) ? 1 : -1; }

HDIB LoadGifPage(const FileBytes& file, int page, ReaderError& error) {
    return readers::GuardReaderCall(error, kErrReadingFile, "exception reading GIF",
                                    [&] { return LoadGifPageUnguarded(file, page, error); });
}

}  // namespace

extern const ImageReader kGifReader = {"GIF", MatchesGif, CountGifPages, LoadGifPage};
