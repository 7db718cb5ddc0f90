// box_sums.h — window sums over a page, one row at a time.
//
//   ColumnSums cols(width)              per-column sums of a quantity over the window's rows
//   slideLevels(sum, squares, in, out)  a row of levels enters the window and another
//                                       leaves it: column sums of levels and their squares
//   windowSums(cols, radius, scratch, out, from, to)   out[k][x] = sum over columns
//                                       x - r .. x + r (cut at the edges) of cols[k]'s
//                                       column sums, for x in from .. to - 1 and two
//                                       quantities at once
//   windowSums64(cols, radius, scratch, out) the same in 64 bits, one quantity
//   windowColumns(width, radius, out)   how many columns each x's window holds
//
// Column sums are updated by one entering and one leaving row, and each row's window sums
// are differences of its prefix sums, so a window costs the same whatever its side: the
// arithmetic of an integral image without holding one for the page. A row of zeros stands
// for the rows above and below the page, so the update is always the same one pass. Prefix
// sums are kept in 32 bits and may wrap; differences are exact as long as a window's true
// sum fits its output type, which callers ensure by the window sides they allow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon {

struct ColumnSums {
    explicit ColumnSums(int width) : sum(width, 0) {}
    std::vector<std::uint32_t> sum;
};

void slideLevels(ColumnSums& sum, ColumnSums& squares, const std::uint8_t* entering, const std::uint8_t* leaving);

// `scratch` is resized as needed; each out[k] holds the columns' width entries, of which
// those outside from .. to - 1 are left as they were.
template <std::size_t N>
void windowSums(const std::array<const ColumnSums*, N>& cols, int radius, std::vector<std::uint32_t>& scratch,
                const std::array<std::int32_t*, N>& out, int from, int to);
// The same in 64 bits, for windows whose sums can pass 2^31.
void windowSums64(const ColumnSums& cols, int radius, std::vector<std::uint64_t>& scratch, double* out);
void windowColumns(int width, int radius, std::int32_t* out);

}  // namespace quillon
