// page_exchange.cpp — see page_exchange.h.
#include "quillon/page_exchange.h"

#include <cstring>
#include <new>

namespace quillon {
namespace {
// Checks a caller's image record, copies its rows into a Page, and later moves the Page's pixels
// out to a record without copying them. checkInput has to pass first, because pageFromImage reads
// every row on the strength of its limits and null checks. releaseImage undoes handOver.
constexpr std::int64_t kMaxSide = 1000000;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 31;
constexpr int kMaxDpi = 100000;

int bytesNeeded(const QuillonImage& in) {
    // Rounds up to whole bytes: 10 pixels at 1 bit need (10 + 7) / 8 = 2 bytes, though the Page's
    // padded row takes 4.
    return static_cast<int>((static_cast<std::int64_t>(in.bpp) * in.width + 7) / 8);
}
}  // namespace

int checkInput(const QuillonImage& in) {
    if (in.bpp != 1 && in.bpp != 8 && in.bpp != 24)
        return QUILLON_ERR_DEPTH;
    if (in.samplesPerPixel != (in.bpp == 24 ? 3 : 1))
        return QUILLON_ERR_SAMPLES;
    // The 64-bit product matters: 50000 x 50000 passes both side limits but exceeds 2^31 pixels.
    if (in.width <= 0 || in.height <= 0 || in.width > kMaxSide || in.height > kMaxSide ||
        static_cast<std::int64_t>(in.width) * in.height > kMaxPixels)
        return QUILLON_ERR_SIZE;
    if (in.xDpi < 0 || in.yDpi < 0 || in.xDpi > kMaxDpi || in.yDpi > kMaxDpi)
        return QUILLON_ERR_DPI;
    if (in.bytesPerRow < bytesNeeded(in) || !in.rows)
        return QUILLON_ERR_ROWS;
    for (int y = 0; y < in.height; ++y)
        if (!in.rows[y])
            return QUILLON_ERR_ROWS;
    return QUILLON_OK;
}

int pageFromImage(const QuillonImage& in, Page& page) {
    page = makePage(in.width, in.height, in.bpp, in.xDpi, in.yDpi);
    if (!page.pixels)
        return QUILLON_ERR_MEMORY;
    const std::size_t used = static_cast<std::size_t>(bytesNeeded(in));
    for (int y = 0; y < in.height; ++y) {
        std::uint8_t* row = page.row(y);
        std::memcpy(row, in.rows[y], used);
        // makePage leaves the pixels uninitialised, so the padding is cleared here.
        std::memset(row + used, 0, page.stride - used);
    }
    return QUILLON_OK;
}

int handOver(Page& page, QuillonImage& out) {
    auto* rows = new (std::nothrow) unsigned char*[static_cast<std::size_t>(page.height)];
    if (!rows)
        return QUILLON_ERR_MEMORY;
    for (int y = 0; y < page.height; ++y)
        rows[y] = page.row(y);
    out = QuillonImage{};
    out.rows = rows;
    out.height = page.height;
    out.width = page.width;
    out.bytesPerRow = page.stride;
    out.samplesPerPixel = page.bpp == 24 ? 3 : 1;
    out.bpp = page.bpp;
    out.xDpi = page.xDpi;
    out.yDpi = page.yDpi;
    // Gives up ownership without freeing, since out.rows now points into this block.
    page.pixels.release();
    page = Page{};
    return QUILLON_OK;
}

void releaseImage(QuillonImage& out) {
    if (out.rows) {
        if (out.height > 0)
            delete[] out.rows[0];
        delete[] out.rows;
    }
    out = QuillonImage{};
}

}  // namespace quillon
