// box_sums.h — window sums over a page, one row at a time.
//
//   ColumnSums cols(width)              per-column sums of a quantity over the window's rows
//   cols.add(values) / cols.remove(values)   a row entering or leaving the window
//   windowSums(cols, radius, scratch, out)   out[x] = sum over columns x - r .. x + r (cut at
//                                            the edges) of the column sums
//   windowColumns(width, radius, out)   how many columns each x's window holds
//
// Column sums are updated by one entering and one leaving row, and each row's window sums
// are differences of its prefix sums, so a window costs the same whatever its side: the
// arithmetic of an integral image without holding one for the page. Prefix sums are kept
// in 32 bits and may wrap; differences are exact as long as a window's true sum fits its
// output type, which callers ensure by the window sides they allow.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon {

struct ColumnSums {
    explicit ColumnSums(int width) : sum(width, 0) {}
    std::vector<std::uint32_t> sum;
};

// A row of values in and out of the window: value(x) for every column.
template <typename Value>
void addRow(ColumnSums& cols, Value value) {
    std::uint32_t* s = cols.sum.data();
    const int n = static_cast<int>(cols.sum.size());
    for (int x = 0; x < n; ++x)
        s[x] += value(x);
}
template <typename Value>
void removeRow(ColumnSums& cols, Value value) {
    std::uint32_t* s = cols.sum.data();
    const int n = static_cast<int>(cols.sum.size());
    for (int x = 0; x < n; ++x)
        s[x] -= value(x);
}

// `scratch` holds width + 1 entries; `out` width entries.
void windowSums(const ColumnSums& cols, int radius, std::vector<std::uint32_t>& scratch,
                std::int32_t* out);
// The same in 64 bits, for windows whose sums can pass 2^31.
void windowSums64(const ColumnSums& cols, int radius, std::vector<std::uint64_t>& scratch,
                  double* out);
void windowColumns(int width, int radius, std::int32_t* out);

}  // namespace quillon
