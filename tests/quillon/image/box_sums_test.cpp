// Window sums against direct sums: whole rows and parts of rows, windows cut at both edges
// and windows wider than the row, over column sums kept by sliding rows in and out, with
// marked levels unpacked into their count and their sum. Then each step's kernel in every
// kernel set the processor runs, against its plain arithmetic in 32 bits that wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "quillon/image/box_sums.h"
#include "quillon/image/vector_kernels.h"
#include "tests/quillon/kernel_sets.h"

namespace {

using kernel_sets::kTailWidths;
using kernel_sets::randomBytes;
using kernel_sets::randomWords;
using quillon::ColumnSums;
using quillon::KernelSet;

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

// Column sums start anywhere in 32 bits, so that updates wrap as they may on long pages.
TEST(BoxSumKernels, SlidingAddsTheEnteringRowAndTakesTheLeavingOneInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint8_t> in = randomBytes(width, 10 + width), out = randomBytes(width, 20 + width);
            const std::vector<std::uint32_t> sum = randomWords<std::uint32_t>(width, UINT32_MAX, 30 + width),
                                             squares = randomWords<std::uint32_t>(width, UINT32_MAX, 40 + width);
            std::vector<std::uint32_t> s = sum, q = squares;
            quillon::kBoxSumKernels[set].slideLevels(s.data(), q.data(), in.data(), out.data(), width);
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(s[x], sum[x] + in[x] - out[x]) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                ASSERT_EQ(q[x], squares[x] + std::uint32_t{in[x]} * in[x] - std::uint32_t{out[x]} * out[x])
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

TEST(BoxSumKernels, SlidingMarkedLevelsChangesOnlyTheColumnsAskedInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint8_t> levelsIn = randomBytes(width, 50 + width),
                                            levelsOut = randomBytes(width, 60 + width);
            std::vector<std::uint8_t> marksIn = randomBytes(width, 70 + width), marksOut = randomBytes(width, 80 + width);
            for (auto* marks : {&marksIn, &marksOut})
                for (auto& m : *marks)
                    m &= 1;
            const std::vector<std::uint32_t> packed = randomWords<std::uint32_t>(width, UINT32_MAX, 90 + width),
                                             squares = randomWords<std::uint32_t>(width, UINT32_MAX, 100 + width);
            const int from = width / 3, to = width - width / 4;
            std::vector<std::uint32_t> p = packed, q = squares;
            quillon::kBoxSumKernels[set].slideMarkedLevels(p.data(), q.data(), levelsIn.data(), marksIn.data(),
                                                           levelsOut.data(), marksOut.data(), from, to);
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= from && x < to;
                const std::uint32_t entering = std::uint32_t{marksIn[x]} << quillon::kMarkShift | levelsIn[x];
                const std::uint32_t leaving = std::uint32_t{marksOut[x]} << quillon::kMarkShift | levelsOut[x];
                const std::uint32_t squared =
                    std::uint32_t{levelsIn[x]} * levelsIn[x] - std::uint32_t{levelsOut[x]} * levelsOut[x];
                ASSERT_EQ(p[x], inside ? packed[x] + entering - leaving : packed[x])
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
                ASSERT_EQ(q[x], inside ? squares[x] + squared : squares[x])
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

TEST(BoxSumKernels, PrefixSumsRunAndWrapInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint32_t> cols = randomWords<std::uint32_t>(width, UINT32_MAX, 110 + width);
            std::vector<std::uint32_t> prefix(width + 1, 7);
            quillon::kBoxSumKernels[set].prefixSums(cols.data(), width, prefix.data());
            std::uint32_t running = 0;
            ASSERT_EQ(prefix[0], 0u) << quillon::kernelSetName(set);
            for (int x = 0; x < width; ++x) {
                running += cols[x];
                ASSERT_EQ(prefix[x + 1], running) << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

// Prefix sums that start at the leftmost column the windows reach, as windowSums keeps
// them; columns outside from .. to - 1 stay as they were.
TEST(BoxSumKernels, DifferencesAreWindowSumsCutAtTheEdgesInEverySet) {
    constexpr std::int32_t kUntouched = -7;
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int radius : {0, 1, 5, 31, 600})
                for (const auto& [from, to] : {std::pair{0, width}, std::pair{width / 3, width - width / 4}}) {
                    const int base = std::max(0, from - radius), end = std::min(width, to + radius);
                    const std::vector<std::uint32_t> prefix =
                        randomWords<std::uint32_t>(end - base + 1, UINT32_MAX, 120 + width + radius);
                    std::vector<std::int32_t> out(width, kUntouched);
                    quillon::kBoxSumKernels[set].differences(prefix.data(), base, width, radius, from, to, out.data());
                    for (int x = 0; x < width; ++x) {
                        const std::int32_t expected =
                            x < from || x >= to ? kUntouched
                                                : static_cast<std::int32_t>(prefix[std::min(width, x + radius + 1) - base] -
                                                                            prefix[std::max(0, x - radius) - base]);
                        ASSERT_EQ(out[x], expected) << quillon::kernelSetName(set) << ", " << width << " wide, radius "
                                                    << radius << ", " << from << ".." << to << ", at " << x;
                    }
                }
}

}  // namespace
