// Window sums against a direct count: whole rows and parts of rows, windows cut at both
// edges and windows wider than the row, and column sums kept by sliding rows through.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quillon/image/box_sums.h"

namespace {

using quillon::ColumnSums;

// Adds the columns one by one, with the window cut at both ends of the row: x = 1 with radius 3
// takes columns 0 .. 4.
std::int32_t directSum(const ColumnSums& cols, int x, int radius) {
    const int w = static_cast<int>(cols.sum.size());
    std::int64_t s = 0;
    for (int c = std::max(0, x - radius); c <= std::min(w - 1, x + radius); ++c)
        s += cols.sum[c];
    return static_cast<std::int32_t>(s);
}

// The half-open range from .. to holds the positions to be written; equal values mean none.
struct Span {
    int width, radius, from, to;
};

class WindowSums : public ::testing::TestWithParam<Span> {};

TEST_P(WindowSums, MatchDirectSumsInsideTheSpanAndLeaveTheRest) {
    const Span span = GetParam();
    std::mt19937 random(span.width * 31 + span.radius);
    std::uniform_int_distribution<int> level(0, 255);
    ColumnSums a(span.width), b(span.width), c(span.width);
    std::vector<std::uint8_t> rowA(span.width), rowB(span.width), zeros(span.width, 0);
    for (int row = 0; row < 5; ++row) {
        for (int x = 0; x < span.width; ++x) {
            rowA[x] = static_cast<std::uint8_t>(level(random));
            // Only the lowest bit is kept, so these rows hold marks of 0 or 1.
            rowB[x] = static_cast<std::uint8_t>(level(random) & 1);
        }
        // A row of zeros takes the place of the leaving row, so the sums only grow while the
        // window fills.
        quillon::slideLevels(a, b, rowA.data(), zeros.data());
        quillon::slideCounts(c, rowB.data(), zeros.data());
    }
    quillon::slideLevels(a, b, zeros.data(), rowA.data());  // the last row leaves again
    // The sums are never negative, so a position that still holds -7 was not written.
    constexpr std::int32_t kUntouched = -7;
    std::vector<std::int32_t> outA(span.width, kUntouched), outB(span.width, kUntouched),
        outC(span.width, kUntouched);
    // Handed over empty, so windowSums has to size it itself.
    std::vector<std::uint32_t> scratch;
    quillon::windowSums<3>({&a, &b, &c}, span.radius, scratch, {outA.data(), outB.data(), outC.data()},
                           span.from, span.to);
    for (int x = 0; x < span.width; ++x) {
        const bool inside = x >= span.from && x < span.to;
        EXPECT_EQ(outA[x], inside ? directSum(a, x, span.radius) : kUntouched) << x;
        EXPECT_EQ(outB[x], inside ? directSum(b, x, span.radius) : kUntouched) << x;
        EXPECT_EQ(outC[x], inside ? directSum(c, x, span.radius) : kUntouched) << x;
    }
}

// Radius 0 returns each column itself; radius 50 on 37 columns returns the whole row's sum at
// every position. The short spans touch either end of the row, and the last one is empty and must
// write nothing.
INSTANTIATE_TEST_SUITE_P(Spans, WindowSums,
                         ::testing::Values(Span{37, 0, 0, 37}, Span{37, 3, 0, 37}, Span{37, 3, 10, 20},
                                           Span{37, 3, 0, 2}, Span{37, 3, 35, 37}, Span{37, 50, 5, 30},
                                           Span{1000, 60, 100, 900}, Span{9, 2, 4, 4}));

}  // namespace
