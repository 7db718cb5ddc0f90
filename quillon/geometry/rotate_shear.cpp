// rotate_shear.cpp — 1-bit rotation as three shears, each a shift of whole rows.
//
//   rotateBitsByShears(page, angle, paperWhite)
//
// A rotation by a is the product of a horizontal shear by -tan(a/2), a vertical shear by
// sin(a) and the same horizontal shear again. Each shear moves every row (or every column)
// by a whole number of pixels, rounded to the nearest, so the page stays exactly two-level
// and every output pixel is a source pixel or paper, as with sampling.
//
// A horizontal shear shifts each packed row by its bit offset: the row is staged between
// paper bytes, and each output byte is two staged bytes joined at one bit position
// (joinShifted). The vertical shear is the same row shift done on the page turned a
// quarter (the fast transposes of turn.cpp), then turned back. The intermediate pages are
// wider than the page by the first shear's reach on each side, so that the corners the
// last shear brings in are not lost.
#include "quillon/geometry/rotate_shear.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "quillon/geometry/turn.h"
#include "quillon/image/bit_rows.h"

namespace quillon::geometry {

namespace {

constexpr int kGuardBytes = 2;  // paper bytes beyond the furthest shift on each side of a staged row

struct RowShifter {
    std::uint8_t fill;
    int pad;  // paper bytes staged on each side of the source row
    std::vector<std::uint8_t> staged;

    RowShifter(int sourceBits, int outBits, int maxShift, std::uint8_t fillByte)
        : fill(fillByte),
          pad((std::abs(maxShift) + std::max(0, outBits - sourceBits)) / 8 + kGuardBytes),
          staged(static_cast<std::size_t>((sourceBits + 7) / 8 + 2 * pad), fillByte) {}

    // out bit i = source bit i - shift, paper where that is outside the source's
    // `sourceBits`; `out` may be `source`. Writes (outBits + 7) / 8 bytes.
    void shift(const std::uint8_t* source, int sourceBits, int shift, std::uint8_t* out, int outBits) {
        const int sourceBytes = (sourceBits + 7) / 8;
        std::uint8_t* row = staged.data() + pad;
        std::memcpy(row, source, sourceBytes);
        if (sourceBits & 7) {
            const auto tail = static_cast<std::uint8_t>(0xFF >> (sourceBits & 7));
            row[sourceBytes - 1] = static_cast<std::uint8_t>((row[sourceBytes - 1] & ~tail) | (fill & tail));
        }
        const int first = 8 * pad - shift;  // staged bit of output bit 0
        const std::uint8_t* from = staged.data() + (first >> 3);
        const int bit = first & 7;
        const int outBytes = (outBits + 7) / 8;
        if (bit == 0)
            std::memcpy(out, from, outBytes);
        else
            joinShifted(from, bit, outBytes, out);
    }
};

int nearest(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

Page rotateBitsByShears(const Page& page, double angle, bool paperWhite) {
    const double a = angle * std::numbers::pi / 180.0;
    const double alpha = -std::tan(a / 2), beta = std::sin(a);
    const double cx = (page.width - 1) / 2.0, cy = (page.height - 1) / 2.0;
    const std::uint8_t fill = paperWhite ? 0xFF : 0x00;
    const int margin = static_cast<int>(std::ceil(std::abs(alpha) * (page.height / 2.0))) + 1;
    const int wide = page.width + 2 * margin;

    // First shear: the page into a wider one, margin columns of paper each side.
    Page sheared = makePage(wide, page.height, 1, page.xDpi, page.yDpi);
    if (!sheared.pixels)
        return Page{};
    RowShifter widen(page.width, wide, 2 * margin, fill);
    for (int y = 0; y < page.height; ++y)
        widen.shift(page.row(y), page.width, margin - nearest(alpha * (y - cy)), sheared.row(y), wide);

    // Second shear, along columns: the rows of the quarter-turned page. Turned clockwise,
    // row x holds column x bottom first, so moving the column up by d moves the row right.
    Page turned = turnPage(sheared, 90);
    if (!turned.pixels)
        return Page{};
    const int reach = static_cast<int>(std::ceil(std::abs(beta) * (wide / 2.0))) + 1;
    RowShifter along(page.height, page.height, reach, fill);
    for (int x = 0; x < wide; ++x)
        along.shift(turned.row(x), page.height, nearest(beta * (x - margin - cx)), turned.row(x), page.height);
    sheared = turnPage(turned, 270);
    if (!sheared.pixels)
        return Page{};

    // Third shear: back to the page's width.
    Page out = makePage(page.width, page.height, 1, page.xDpi, page.yDpi);
    if (!out.pixels)
        return out;
    const int usedBytes = (page.width + 7) / 8;
    RowShifter narrow(wide, page.width, 2 * margin, fill);
    for (int y = 0; y < page.height; ++y) {
        std::uint8_t* row = out.row(y);
        narrow.shift(sheared.row(y), wide, -margin - nearest(alpha * (y - cy)), row, page.width);
        if (page.width & 7) {
            const auto tail = static_cast<std::uint8_t>(0xFF >> (page.width & 7));
            row[usedBytes - 1] = static_cast<std::uint8_t>((row[usedBytes - 1] & ~tail) | (fill & tail));
        }
        std::memset(row + usedBytes, fill, out.stride - usedBytes);
    }
    return out;
}

}  // namespace quillon::geometry
