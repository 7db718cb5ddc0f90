// png_rows.h — a page's rows as a PNG file holds them, filtered, from the top down.
//
//   PngRows rows(form, filter)   reads the bitmap of a prepared form (write_form.h), which
//                                must stay locked while the rows are taken
//   rows.next(target)            writes the next row to `target`: its filter byte, then
//                                rowBytes() bytes (filteredBytes() in all)
//
// The file form of a row: blue-green-red turned to red-green-blue, bilevel pixels with 0
// black (flipped when the table runs white then black), and the bits past the last pixel
// of a packed row cleared, so that equal pictures give equal files. Rows that need none of
// this are read where the bitmap holds them; the others are made in one of two buffers,
// the row above staying in the other. The Up filter stores each byte less the byte above
// it (the first row takes a row of zeros as its upper one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/writers/png_plan.h"
#include "toolkit/writers/write_form.h"

class PngRows {
public:
    PngRows(const WriteForm& form, PngFilter filter);

    void next(std::uint8_t* target);
    std::size_t rowBytes() const { return rowBytes_; }
    std::size_t filteredBytes() const { return rowBytes_ + 1; }

private:
    const std::uint8_t* fileRow(int y);

    const WriteForm& form_;
    PngFilter filter_;
    std::size_t rowBytes_;
    std::uint8_t lastByteMask_;
    bool flip_;
    bool converted_;  // rows are made in the buffers, not read in place
    int y_ = 0;
    std::vector<std::uint8_t> buffers_[2];
    std::vector<std::uint8_t> zeros_;
    const std::uint8_t* above_;
};
