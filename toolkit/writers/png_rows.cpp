// png_rows.cpp — PngRows: file-form rows and the Up filter.
#include "toolkit/writers/png_rows.h"

#include <cstring>
#include <utility>

namespace {

// Keeps the bits of the last byte that hold pixels; packed rows end inside a byte.
std::uint8_t maskOfLastByte(int width, int bits) {
    const int used = static_cast<int>((static_cast<long long>(width) * bits) % 8);
    return used == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - used));
}

}  // namespace

PngRows::PngRows(const WriteForm& form, PngFilter filter)
    : form_(form),
      filter_(filter),
      rowBytes_((static_cast<std::size_t>(form.width) * form.bits + 7) / 8),
      lastByteMask_(maskOfLastByte(form.width, form.bits)),
      current_(rowBytes_),
      above_(rowBytes_, 0),
      filtered_(rowBytes_ + 1) {}

void PngRows::fileRow(const std::uint8_t* source, std::uint8_t* target) const {
    if (form_.kind == WriteKind::Rgb) {
        for (int x = 0; x < form_.width; ++x) {
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
        return;
    }
    const bool flip = form_.kind == WriteKind::Bilevel && form_.whiteIsZero;
    for (std::size_t i = 0; i < rowBytes_; ++i)
        target[i] = flip ? static_cast<std::uint8_t>(~source[i]) : source[i];
    target[rowBytes_ - 1] &= lastByteMask_;
}

const std::uint8_t* PngRows::next() {
    fileRow(DIB_RowPointer(form_.dib, y_++), current_.data());
    std::uint8_t* out = filtered_.data();
    out[0] = static_cast<std::uint8_t>(filter_);
    if (filter_ == PngFilter::None) {
        std::memcpy(out + 1, current_.data(), rowBytes_);
        return out;
    }
    for (std::size_t i = 0; i < rowBytes_; ++i)
        out[i + 1] = static_cast<std::uint8_t>(current_[i] - above_[i]);
    std::swap(current_, above_);
    return out;
}
