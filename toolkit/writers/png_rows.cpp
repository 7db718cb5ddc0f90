// png_rows.cpp — PngRows: file-form rows and the Up filter.
#include "toolkit/writers/png_rows.h"

#include <cstring>

namespace {

// Keeps the bits of the last byte that hold pixels; packed rows end inside a byte.
std::uint8_t maskOfLastByte(int width, int bits) {
    // Widened before multiplying so that a large width cannot overflow an int. Ten 1-bit pixels
    // use 2 bits of the second byte, which gives the mask 0xC0.
    const int used = static_cast<int>((static_cast<long long>(width) * bits) % 8);
    return used == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - used));
}

// The two rows must not overlap, since target's first byte is written before source's first is
// read.
void swapRedAndBlue(const std::uint8_t* source, std::uint8_t* target, int width) {
    for (int x = 0; x < width; ++x) {
        target[3 * x] = source[3 * x + 2];
        target[3 * x + 1] = source[3 * x + 1];
        target[3 * x + 2] = source[3 * x];
    }
}

}  // namespace

// The initialisers lean on one another in the order the class declares its members: converted_
// reads flip_ and lastByteMask_, and above_ points into zeros_. Reordering the members would read
// values not yet set.
PngRows::PngRows(const WriteForm& form, PngFilter filter)
    : form_(form),
      filter_(filter),
      rowBytes_((static_cast<std::size_t>(form.width) * form.bits + 7) / 8),
      lastByteMask_(maskOfLastByte(form.width, form.bits)),
      flip_(form.kind == WriteKind::Bilevel && form.whiteIsZero),
      converted_(form.kind == WriteKind::Rgb || flip_ || lastByteMask_ != 0xFF),
      zeros_(rowBytes_, 0),
      above_(zeros_.data()) {
    if (!converted_)
        return;
    buffers_[0].resize(rowBytes_);
    buffers_[1].resize(rowBytes_);
}

const std::uint8_t* PngRows::fileRow(int y) {
    const std::uint8_t* source = DIB_RowPointer(form_.dib, y);
    if (!converted_)
        return source;
    // Odd and even rows alternate between the buffers, so making this row leaves the one above_
    // points to intact.
    std::uint8_t* row = buffers_[y & 1].data();
    if (form_.kind == WriteKind::Rgb) {
        swapRedAndBlue(source, row, form_.width);
        return row;
    }
    if (flip_)
        for (std::size_t i = 0; i < rowBytes_; ++i)
            row[i] = static_cast<std::uint8_t>(~source[i]);
    else
        std::memcpy(row, source, rowBytes_);
    // Needs a width of at least one pixel, or the index would wrap below zero.
    row[rowBytes_ - 1] &= lastByteMask_;
    return row;
}

// Each call moves one row down without checking the height, so the caller must stop after
// form.height calls.
void PngRows::next(std::uint8_t* target) {
    const std::uint8_t* row = fileRow(y_++);
    target[0] = static_cast<std::uint8_t>(filter_);
    std::uint8_t* out = target + 1;
    if (filter_ == PngFilter::None) {
        std::memcpy(out, row, rowBytes_);
    } else {
        // The difference wraps modulo 256: 3 under 5 is stored as 254, and a reader's addition
        // wraps back to 3.
        for (std::size_t i = 0; i < rowBytes_; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - above_[i]);
    }
    // Only the pointer is kept, so the bitmap or buffer behind it must stay unchanged until the
    // next call has used it.
    above_ = row;
}
