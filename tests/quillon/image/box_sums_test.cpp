// Window sums against direct sums: whole rows and parts of rows, windows cut at both edges
// and windows wider than the row, over column sums kept by sliding rows in and out, with
// marked levels unpacked into their count and their sum.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quillon/image/box_sums.h"

namespace {

using quillon::ColumnSums;

struct Span {
    int width, radius, from, to;
};

struct Rows {
    std::vector<std::vector<std::uint8_t>> levels, marks;
};

// Five rows of random levels, each marked at random; levels are zero where unmarked.
Rows randomRows(int width, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    Rows rows;
    for (int r = 0; r < 5; ++r) {
        std::vector<std::uint8_t> l(width), m(width);
        for (int x = 0; x < width; ++x) {
            m[x] = static_cast<std::uint8_t>(level(random) & 1);
            l[x] = static_cast<std::uint8_t>(m[x] ? level(random) : 0);
        }
        rows.levels.push_back(l);
        rows.marks.push_back(m);
    }
    return rows;
}

class WindowSums : public ::testing::TestWithParam<Span> {};

TEST_P(WindowSums, MatchDirectSumsInsideTheSpanAndLeaveTheRest) {
    const Span span = GetParam();
    const Rows rows = randomRows(span.width, span.width * 31u + span.radius);
    const std::vector<std::uint8_t> zeros(span.width, 0);
    ColumnSums levels(span.width), squares(span.width), packed(span.width), packedSquares(span.width);
    for (std::size_t r = 0; r < rows.levels.size(); ++r) {
        quillon::slideLevels(levels, squares, rows.levels[r].data(), zeros.data());
        quillon::slideMarkedLevels(packed, packedSquares, rows.levels[r].data(), rows.marks[r].data(),
                                   zeros.data(), zeros.data(), 0, span.width);
    }
    // The first row leaves again; the others stay.
    quillon::slideLevels(levels, squares, zeros.data(), rows.levels[0].data());
    quillon::slideMarkedLevels(packed, packedSquares, zeros.data(), zeros.data(), rows.levels[0].data(),
                               rows.marks[0].data(), 0, span.width);

    constexpr std::int32_t kUntouched = -7;
    std::vector<std::int32_t> sum(span.width, kUntouched), sq(span.width, kUntouched),
        marked(span.width, kUntouched), markedSq(span.width, kUntouched);
    std::vector<std::uint32_t> scratch;
    quillon::windowSums<2>({&levels, &squares}, span.radius, scratch, {sum.data(), sq.data()}, span.from,
                           span.to);
    quillon::windowSums<2>({&packed, &packedSquares}, span.radius, scratch, {marked.data(), markedSq.data()},
                           span.from, span.to);
    for (int x = 0; x < span.width; ++x) {
        if (x < span.from || x >= span.to) {
            EXPECT_EQ(sum[x], kUntouched) << x;
            EXPECT_EQ(marked[x], kUntouched) << x;
            continue;
        }
        std::int64_t s = 0, q = 0, n = 0;
        for (std::size_t r = 1; r < rows.levels.size(); ++r)
            for (int c = std::max(0, x - span.radius); c <= std::min(span.width - 1, x + span.radius); ++c) {
                s += rows.levels[r][c];
                q += rows.levels[r][c] * rows.levels[r][c];
                n += rows.marks[r][c];
            }
        EXPECT_EQ(sum[x], s) << x;
        EXPECT_EQ(sq[x], q) << x;
        EXPECT_EQ(markedSq[x], q) << x;
        const auto unpacked = static_cast<std::uint32_t>(marked[x]);
        EXPECT_EQ(unpacked >> quillon::kMarkShift, n) << x;
        EXPECT_EQ(unpacked & quillon::kLevelMask, s) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, WindowSums,
                         ::testing::Values(Span{37, 0, 0, 37}, Span{37, 3, 0, 37}, Span{37, 3, 10, 20},
                                           Span{37, 3, 0, 2}, Span{37, 3, 35, 37}, Span{37, 50, 5, 30},
                                           Span{1000, 31, 100, 900}, Span{9, 2, 4, 4}));

}  // namespace
