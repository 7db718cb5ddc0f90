// box_sums.cpp — see box_sums.h.
#include "quillon/image/box_sums.h"

namespace quillon {

template <typename Wide>
BoxSums<Wide>::BoxSums(const Page& grey, int side)
    : grey_(grey), width_(grey.width), height_(grey.height), radius_(side / 2),
      colSum_(grey.width, 0), colSq_(grey.width, 0), sumPrefix_(grey.width + 1, 0),
      sqPrefix_(grey.width + 1, 0) {
    for (int y = 0; y < radius_ && y < height_; ++y)
        addRow(y, +1);
}

template <typename Wide>
void BoxSums<Wide>::addRow(int y, int sign) {
    const std::uint8_t* row = grey_.row(y);
    std::uint32_t* s = colSum_.data();
    std::uint32_t* q = colSq_.data();
    if (sign > 0) {
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t v = row[x];
            s[x] += v;
            q[x] += v * v;
        }
    } else {
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t v = row[x];
            s[x] -= v;
            q[x] -= v * v;
        }
    }
    rows_ += sign;
}

template <typename Wide>
void BoxSums<Wide>::advance() {
    ++y_;
    const int enter = y_ + radius_;
    const int leave = y_ - radius_ - 1;
    if (enter < height_)
        addRow(enter, +1);
    if (leave >= 0)
        addRow(leave, -1);
    Wide s = 0, q = 0;
    for (int x = 0; x < width_; ++x) {
        s += colSum_[x];
        q += colSq_[x];
        sumPrefix_[x + 1] = s;
        sqPrefix_[x + 1] = q;
    }
}

template class BoxSums<std::uint32_t>;
template class BoxSums<std::uint64_t>;

}  // namespace quillon
