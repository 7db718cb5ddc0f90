// Window sums against direct sums: whole rows and parts of rows, windows cut at both edges
// and windows wider than the row, over column sums kept by sliding rows in and out. Then
// each step's kernel in every kernel set the processor runs, against its plain arithmetic
// in 32 bits that wrap.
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

// A request for window sums at columns from .. to - 1 of a row `width` wide. Each window takes
// `radius` columns on either side of its centre, less whatever falls off the row.
struct Span {
    int width, radius, from, to;
};

// Five rows of random levels.
std::vector<std::vector<std::uint8_t>> randomRows(int width, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<std::vector<std::uint8_t>> rows;
    for (int r = 0; r < 5; ++r) {
        std::vector<std::uint8_t> l(width);
        for (auto& v : l)
            v = static_cast<std::uint8_t>(level(random));
        rows.push_back(l);
    }
    return rows;
}

class WindowSums : public ::testing::TestWithParam<Span> {};

// Builds column sums over the last four of five rows, asks for the span's window sums in one call,
// then adds up the same pixels directly. Columns outside the span must come back as they went in.
TEST_P(WindowSums, MatchDirectSumsInsideTheSpanAndLeaveTheRest) {
    const Span span = GetParam();
    // Seeded by width and radius but not by the span, so the three cases 37 wide with radius 3 all
    // sum the same rows (seed 1150).
    const auto rows = randomRows(span.width, span.width * 31u + span.radius);
    // Fills the slot of the missing row: nothing leaves while the rows enter, and nothing enters
    // when the first row leaves.
    const std::vector<std::uint8_t> zeros(span.width, 0);
    ColumnSums levels(span.width), squares(span.width);
    for (const auto& row : rows)
        quillon::slideLevels(levels, squares, row.data(), zeros.data());
    // The first row leaves again; the others stay.
    quillon::slideLevels(levels, squares, zeros.data(), rows[0].data());

    // No sum of levels or squares is negative, so a column still at -7 was not written.
    constexpr std::int32_t kUntouched = -7;
    std::vector<std::int32_t> sum(span.width, kUntouched), sq(span.width, kUntouched);
    std::vector<std::uint32_t> scratch;
    // `scratch` goes in empty, so giving it room is left to the call.
    quillon::windowSums<2>({&levels, &squares}, span.radius, scratch, {sum.data(), sq.data()}, span.from, span.to);
    for (int x = 0; x < span.width; ++x) {
        if (x < span.from || x >= span.to) {
            EXPECT_EQ(sum[x], kUntouched) << x;
            EXPECT_EQ(sq[x], kUntouched) << x;
            continue;
        }
        std::int64_t s = 0, q = 0;
        // Starts at 1 because row 0 has left the column sums. Windows are cut, not padded: with
        // radius 3 in a row of 37, column 0 sums columns 0..3 and column 36 sums 33..36.
        for (std::size_t r = 1; r < rows.size(); ++r)
            for (int c = std::max(0, x - span.radius); c <= std::min(span.width - 1, x + span.radius); ++c) {
                s += rows[r][c];
                q += rows[r][c] * rows[r][c];
            }
        EXPECT_EQ(sum[x], s) << x;
        EXPECT_EQ(sq[x], q) << x;
    }
}

// In turn: windows of one column, a whole row, a span inside it, one at each edge, windows that
// all cover the whole row (radius 50 on 37 columns), a long row, and an empty span that must write
// nothing.
INSTANTIATE_TEST_SUITE_P(Spans, WindowSums,
                         ::testing::Values(Span{37, 0, 0, 37}, Span{37, 3, 0, 37}, Span{37, 3, 10, 20},
                                           Span{37, 3, 0, 2}, Span{37, 3, 35, 37}, Span{37, 50, 5, 30},
                                           Span{1000, 31, 100, 900}, Span{9, 2, 4, 4}));

// Column sums start anywhere in 32 bits, so that updates wrap as they may on long pages.
TEST(BoxSumKernels, SlidingAddsTheEnteringRowAndTakesTheLeavingOneInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint8_t> in = randomBytes(width, 10 + width), out = randomBytes(width, 20 + width);
            // Drawn apart from the rows, so a sum may be smaller than what leaves it and must
            // wrap.
            const std::vector<std::uint32_t> sum = randomWords<std::uint32_t>(width, UINT32_MAX, 30 + width),
                                             squares = randomWords<std::uint32_t>(width, UINT32_MAX, 40 + width);
            // The kernel updates in place, so the starting sums are kept for working out the
            // expected values.
            std::vector<std::uint32_t> s = sum, q = squares;
            quillon::kBoxSumKernels[set].slideLevels(s.data(), q.data(), in.data(), out.data(), width);
            for (int x = 0; x < width; ++x) {
                // Unsigned arithmetic modulo 2^32: a sum of 5 with 0 entering and 10 leaving
                // becomes 4294967291. A kernel that saturated would fail here.
                ASSERT_EQ(s[x], sum[x] + in[x] - out[x]) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                ASSERT_EQ(q[x], squares[x] + std::uint32_t{in[x]} * in[x] - std::uint32_t{out[x]} * out[x])
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

TEST(BoxSumKernels, PrefixSumsRunAndWrapInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint32_t> cols = randomWords<std::uint32_t>(width, UINT32_MAX, 110 + width);
            // One entry more than there are columns. The fill of 7 makes the leading zero
            // something the kernel has to write itself.
            std::vector<std::uint32_t> prefix(width + 1, 7);
            quillon::kBoxSumKernels[set].prefixSums(cols.data(), width, prefix.data());
            std::uint32_t running = 0;
            ASSERT_EQ(prefix[0], 0u) << quillon::kernelSetName(set);
            for (int x = 0; x < width; ++x) {
                // Wraps like the kernel: columns 4294967295 and 2 give running sums 4294967295 and
                // 1.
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
                    // Entry i of the prefix sums belongs to column base + i. With width 37, radius
                    // 5 and span 12..28, base is 7 and end is 33, so 27 entries are needed; the
                    // last column, 27, reads entry 33 - 7 = 26, the final one.
                    const int base = std::max(0, from - radius), end = std::min(width, to + radius);
                    // Random words do instead of true running sums, as the kernel's result is just
                    // the difference of two entries, wrapped to 32 bits.
                    const std::vector<std::uint32_t> prefix =
                        randomWords<std::uint32_t>(end - base + 1, UINT32_MAX, 120 + width + radius);
                    std::vector<std::int32_t> out(width, kUntouched);
                    quillon::kBoxSumKernels[set].differences(prefix.data(), base, width, radius, from, to, out.data());
                    for (int x = 0; x < width; ++x) {
                        // The sum before column x + radius + 1 less the sum before x - radius,
                        // each cut to the row. In the example above, column 12 takes entry 11 less
                        // entry 0, which covers the 11 columns 7..17.
                        const std::int32_t expected =
                            x < from || x >= to
                                ? kUntouched
                                : static_cast<std::int32_t>(prefix[std::min(width, x + radius + 1) - base] -
                                                            prefix[std::max(0, x - radius) - base]);
                        ASSERT_EQ(out[x], expected) << quillon::kernelSetName(set) << ", " << width << " wide, radius "
                                                    << radius << ", " << from << ".." << to << ", at " << x;
                    }
                }
}

}  // namespace
