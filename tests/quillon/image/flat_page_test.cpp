// The restored page's row kernels in every kernel set the processor runs, against their
// plain arithmetic, on widths around every vector size and at the ends of the shares' range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "quillon/image/vector_kernels.h"
#include "tests/quillon/kernel_sets.h"

namespace {

using kernel_sets::kTailWidths;
using kernel_sets::randomBytes;
using quillon::KernelSet;
using quillon::kFlatPageKernels;

// Tests three kernels that work together on a page: column sums of three rows, the restoring step
// that reads those sums, and the lightest of three rows. Each is run over the kernel sets and tail
// widths and compared with scalar arithmetic, the restoring step through restoredByRule. The
// restoring test builds its sums with columnsOf and not with the kernel, so a fault in one kernel
// does not spread to the other's test. Shares are in 256ths: 0 leaves a step out and 256 applies
// it whole.
constexpr int kShares[] = {0, 1, 77, 128, 192, 255, 256};

// Column sums of three random rows, with the one sum either side that the kernels read.
std::vector<std::uint16_t> columnsOf(int width, unsigned seed) {
    const std::vector<std::uint8_t> a = randomBytes(width + 2, seed), b = randomBytes(width + 2, seed + 1),
                                    c = randomBytes(width + 2, seed + 2);
    // A sum reaches at most 4 * 255 = 1020, too large for a byte.
    std::vector<std::uint16_t> col(width + 2);
    for (int x = 0; x < width + 2; ++x)
        col[x] = static_cast<std::uint16_t>(a[x] + 2 * b[x] + c[x]);
    return col;
}

// The restoring kernel's arithmetic in plain ints (right shifts of negative numbers round
// down, as the kernel's do).
int restoredByRule(const std::uint16_t* col, int x, int level, int deepen, int smooth) {
    // The weights 1, 2, 1 across, on sums already weighted 1, 2, 1 down, add up to 16; adding 8
    // before the shift rounds to nearest.
    const int mean = (col[x - 1] + 2 * col[x] + col[x + 1] + 8) >> 4;
    // Only a level darker than the mean is deepened. With mean 100, level 60 and both shares 128,
    // it drops by 20 to 40, and smoothing then brings it back by 30 to 70.
    const int deeper = level - ((std::max(0, mean - level) * deepen) >> 8);
    // The clamp comes last because deeper may be negative on the way. Level 20 under mean 200 with
    // deepen 256 gives -160, and smooth 128 lifts that to 20; clamping first would give 100.
    return std::clamp(deeper + (((mean - deeper) * smooth) >> 8), 0, 255);
}

TEST(FlatPageKernels, ColumnSumsWeighTheRowTwiceInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint8_t> above = randomBytes(width, 1 + width), row = randomBytes(width, 2 + width),
                                            below = randomBytes(width, 3 + width);
            std::vector<std::uint16_t> col(width);
            kFlatPageKernels[set].columnSums(above.data(), row.data(), below.data(), width, col.data());
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(col[x], above[x] + 2 * row[x] + below[x])
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
        }
}

TEST(FlatPageKernels, RowsDeepenAndSmoothByTheirSharesInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int deepen : kShares)
                for (const int smooth : kShares) {
                    // The rows depend on the width alone, so all pairs of shares are tried on the
                    // same pixels.
                    const std::vector<std::uint16_t> col = columnsOf(width, 10 + width);
                    const std::vector<std::uint8_t> row = randomBytes(width, 20 + width);
                    std::vector<std::uint8_t> restored(width);
                    // The pointer skips the extra sum on the left, so that index -1 at the first
                    // pixel and index width at the last stay inside the buffer.
                    kFlatPageKernels[set].restoreRow(col.data() + 1, row.data(), width, deepen, smooth,
                                                     restored.data());
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(restored[x], restoredByRule(col.data() + 1, x, row[x], deepen, smooth))
                            << quillon::kernelSetName(set) << ", " << width << ", " << x << ", deepen " << deepen
                            << ", smooth " << smooth;
                }
}

TEST(FlatPageKernels, TheLightestOfThreeRowsInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            // Each output depends on its own column alone, so the rows carry no padding.
            const std::vector<std::uint8_t> a = randomBytes(width, 30 + width), b = randomBytes(width, 31 + width),
                                            c = randomBytes(width, 32 + width);
            std::vector<std::uint8_t> out(width);
            kFlatPageKernels[set].lightestOfThree(a.data(), b.data(), c.data(), width, out.data());
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(out[x], std::max({a[x], b[x], c[x]}))
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
        }
}

}  // namespace
