// reader_support.cpp — the pieces every image reader shares (see reader_support.h).
#include "toolkit/readers/reader_support.h"

#include <cstdio>

#include "platform/memory.h"

namespace readers {

namespace {

// Gives the readers one way to turn sizes, resolutions and failures found in a file into bitmap
// calls and error texts. AllocatePage is the gate every claimed size passes: it tests the range,
// has BitmapBytes work out the bytes needed, and only then asks for memory. The header setters
// work on a bitmap that already exists and do nothing when its handle cannot be locked.
constexpr std::uint64_t kInfoHeaderBytes = sizeof(DibInfoHeader);
constexpr std::uint64_t kMaskBytes = 12;

DibInfoHeader* LockHeader(HDIB dib) { return static_cast<DibInfoHeader*>(platform::GlobalLock(dib)); }

}  // namespace

std::string FileMessage(const FileBytes& file, const std::string& what) {
    if (!file.name || !*file.name)
        return what;
    return std::string(file.name) + ": " + what;
}

std::uint64_t BitmapBytes(const DibFormat& format, std::uint64_t width, std::uint64_t height) {
    const std::uint64_t depth = std::uint64_t(format.depth);
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, and (240 + 31) /
    // 32 * 4 gives 32 bytes.
    const std::uint64_t rowBytes = (width * depth + 31) / 32 * 4;
    std::uint64_t extra = 0;
    if (depth <= 8)
        extra = (std::uint64_t{1} << depth) * sizeof(DibRgbQuad);
    else if (format.type == kPixelRgb && (depth == 16 || depth == 32))
        extra = kMaskBytes;
    return kInfoHeaderBytes + extra + rowBytes * height;
}

HDIB AllocatePage(const DibFormat& format, std::int64_t width, std::int64_t height, const FileBytes& file,
                  ReaderError& error) {
    // Tested while the sizes are still 64-bit, because the casts to int below would otherwise cut
    // them silently.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
        error.set(kErrReadingFile,
                  FileMessage(file, "invalid image size " + std::to_string(width) + " x " + std::to_string(height)));
        return nullptr;
    }
    if (BitmapBytes(format, std::uint64_t(width), std::uint64_t(height)) > platform::kMaxBlockBytes) {
        char what[160];
        std::snprintf(what, sizeof what, "image of %lld x %lld pixels at %d bits is larger than 1 GiB",
                      static_cast<long long>(width), static_cast<long long>(height), format.depth);
        error.set(kErrReadingFile, FileMessage(file, what));
        return nullptr;
    }
    HDIB dib = DIB_AllocateFormat(format, int(width), int(height));
    if (!dib)
        error.set(kErrNoMemory, "DIB_Allocate");
    return dib;
}

void MakeTopDown(HDIB dib) {
    if (DibInfoHeader* header = LockHeader(dib)) {
        // A negative height means top-down; the test keeps a second call from turning it back.
        if (header->biHeight > 0)
            header->biHeight = -header->biHeight;
        platform::GlobalUnlock(dib);
    }
}

void SetPelsPerMeter(HDIB dib, std::int32_t x, std::int32_t y) {
    if (DibInfoHeader* header = LockHeader(dib)) {
        // Negative values from a file become 0, which in a bitmap header means no stated
        // resolution.
        header->biXPelsPerMeter = x > 0 ? x : 0;
        header->biYPelsPerMeter = y > 0 ? y : 0;
        platform::GlobalUnlock(dib);
    }
}

void SetDpi(HDIB dib, double xDpi, double yDpi) {
    // Not-a-number fails these comparisons too, so the bitmap then keeps the resolution it had.
    if (xDpi > 0 && yDpi > 0 && xDpi < 1e6 && yDpi < 1e6)
        DIB_SetResolution(dib, xDpi, yDpi);
}

std::string PageBeyondEndMessage(const FileBytes& file, int page, int pages) {
    return FileMessage(file,
                       "there is no page " + std::to_string(page) + " (pages 0 to " + std::to_string(pages - 1) + ")");
}

bool CheckSinglePage(const FileBytes& file, int page, ReaderError& error) {
    if (page == 0)
        return true;
    error.set(kErrReadingFile, PageBeyondEndMessage(file, page, 1));
    return false;
}

}  // namespace readers
