// png_rows.h — a page's rows as a PNG file holds them, filtered, from the top down.
//
//   PngRows rows(form, filter)   reads the bitmap of a prepared form (write_form.h), which
//                                must stay locked while the rows are taken
//   rows.next()                  the next row: its filter byte, then rowBytes() bytes
//   rows.filteredBytes()         1 + rowBytes(): what next() hands out per row
//
// The file form of a row: blue-green-red turned to red-green-blue, bilevel pixels with 0
// black (flipped when the table runs white then black), and the bits past the last pixel
// of a packed row cleared, so that equal pictures give equal files. The Up filter stores
// each byte less the byte above it (the first row takes a row of zeros as its upper one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/writers/png_plan.h"
#include "toolkit/writers/write_form.h"

class PngRows {
public:
    PngRows(const WriteForm& form, PngFilter filter);

    const std::uint8_t* next();
    std::size_t rowBytes() const { return rowBytes_; }
    std::size_t filteredBytes() const { return rowBytes_ + 1; }

private:
    void fileRow(const std::uint8_t* source, std::uint8_t* target) const;

    const WriteForm& form_;
    PngFilter filter_;
    std::size_t rowBytes_;
    std::uint8_t lastByteMask_;
    int y_ = 0;
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> above_;
    std::vector<std::uint8_t> filtered_;
};
