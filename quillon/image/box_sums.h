// box_sums.h — window sums of levels and squared levels, row by row.
//
//   BoxSums sums(grey, side)    prepares for windows of side x side pixels (odd side)
//   sums.advance()              moves to the next row (the first call gives row 0)
//   sums.mean(x), sums.sum(x), sums.squares(x), sums.count(x)
//
// Column sums over the window's rows are kept and updated by one added and one dropped row,
// and each row gets prefix sums of them, so a window costs four look-ups whatever its size:
// the same arithmetic as a pair of integral images, without holding one for the page.
// Near the page's edges the window is cut to the page and `count` says how many pixels it
// holds. 32-bit prefixes are used while a window's sum of squares fits (side <= 255); their
// wrap-around cancels in the differences.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/page.h"

namespace quillon {

template <typename Wide>
class BoxSums {
public:
    BoxSums(const Page& grey, int side);
    void advance();
    int row() const { return y_; }

    Wide sum(int x) const { return sumPrefix_[hi(x)] - sumPrefix_[lo(x)]; }
    Wide squares(int x) const { return sqPrefix_[hi(x)] - sqPrefix_[lo(x)]; }
    int count(int x) const { return (hi(x) - lo(x)) * rows_; }

private:
    int lo(int x) const { return x - radius_ < 0 ? 0 : x - radius_; }
    int hi(int x) const { return x + radius_ + 1 > width_ ? width_ : x + radius_ + 1; }
    void addRow(int y, int sign);

    const Page& grey_;
    int width_, height_, radius_;
    int y_ = -1;
    int rows_ = 0;  // rows currently inside the column sums
    std::vector<std::uint32_t> colSum_, colSq_;
    std::vector<Wide> sumPrefix_, sqPrefix_;
};

extern template class BoxSums<std::uint32_t>;
extern template class BoxSums<std::uint64_t>;

}  // namespace quillon
