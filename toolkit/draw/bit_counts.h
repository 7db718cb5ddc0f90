// bit_counts.h — set pixels of a 1-bit page over boxes of rows and columns.
//
//   BitColumnCounts(width, columns)   counts for rows of `width` pixels and these boxes
//   AddRow(row)                       adds a packed row, most significant bit first
//   TakeBoxCounts(counts)             each box's set pixels over those rows, then starts again
//   TakeBoxPixels(narrow, wide, out)  the same, each looked up in its width's table
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace draw {

// A box of source indices along one axis.
struct Span {
    int first;  // first source index
    int count;  // source indices in the box, at least 1
};

// Column counts kept as bit planes: for each 64-column word, plane p holds bit p of every
// column's count. Each row's word is added into the planes by carry-save addition, a few
// logical operations per 64 pixels, and the set pixels of a box of columns are the
// weighted population counts of the planes inside it.
class BitColumnCounts {
public:
    static constexpr int kMaxPlanes = 8;
    static constexpr int kMaxRows = (1 << kMaxPlanes) - 1;

    BitColumnCounts(int width, const std::vector<Span>& columns);

    // The columns of the narrowest box; the others have one more.
    int NarrowestBox() const { return narrowest_; }

    // Adds one row of (width + 7) / 8 bytes, which must stay readable until the next take.
    // At most kMaxRows rows between takes.
    void AddRow(const std::uint8_t* row);

    // Writes the set pixels of each box of columns, in the rows added, to counts[i], and
    // clears the counts for the next rows.
    void TakeBoxCounts(std::uint32_t* counts);

    // As TakeBoxCounts, but writes levels[set pixels] instead, from `narrowLevels` for the
    // boxes of the fewest columns and from `wideLevels` for the others. Boxes of columns
    // are as wide as the scale rounded down or up, so there are no more than two widths.
    void TakeBoxPixels(const std::uint32_t* narrowLevels, const std::uint32_t* wideLevels, std::uint32_t* pixels);

    // A column at which a box starts or ends: its word, and the mask of the columns of
    // that word before it.
    struct Border {
        std::uint32_t word;
        std::uint64_t before;
    };

private:
    void Run(const std::uint32_t* narrowLevels, const std::uint32_t* wideLevels, std::uint32_t* out);

    std::size_t bytes_;
    std::size_t words_;
    std::vector<const std::uint8_t*> rows_;  // added since the last take
    std::vector<std::uint64_t> planes_;      // kMaxPlanes per word
    std::vector<std::uint32_t> before_;      // set pixels before each word
    std::vector<Border> borders_;            // in column order, each once
    std::size_t boxes_;
    std::vector<std::uint32_t> boxBorders_;  // per box: its first border, then its end's;
                                             // empty when box i lies between borders i and i + 1
    std::vector<std::uint32_t> setBefore_;   // set pixels before each border
    int narrowest_ = 0;
    std::vector<std::uint8_t> wide_;  // per box, 1 if wider than the narrowest
};

}  // namespace draw
