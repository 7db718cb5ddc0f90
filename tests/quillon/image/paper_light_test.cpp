// The paper light's row kernels in every kernel set the processor runs, against their plain
// arithmetic, on widths around every vector size and with buffers of exactly the size each
// kernel may touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "quillon/image/vector_kernels.h"
#include "tests/quillon/kernel_sets.h"

namespace {

using kernel_sets::kTailWidths;
using kernel_sets::randomBytes;
using kernel_sets::randomWords;
using quillon::KernelSet;
using quillon::kPaperLightKernels;

// The reciprocals of 255 / paper in 16.16 that flattening meets: paper 255 down to 16.
constexpr std::int32_t kLeastReciprocal = 1 << 16;
// This is 1044480, or 15.9375 in 16.16. The largest product in flattening, 255 * 1044480 plus the
// rounding half, is about 266 million and so fits a signed 32-bit lane.
constexpr std::int32_t kGreatestReciprocal = (255 << 16) / 16;

// Draws from 0 up to the width of the range and then shifts by the least value, so both ends can
// occur and nothing falls below 1.0 in 16.16.
std::vector<std::int32_t> randomReciprocals(std::size_t n, unsigned seed) {
    std::vector<std::int32_t> r = randomWords<std::int32_t>(n, kGreatestReciprocal - kLeastReciprocal, seed);
    for (auto& v : r)
        v += kLeastReciprocal;
    return r;
}

TEST(PaperLightKernels, RowsKeepTheBrighterOrTheDarkerLevelInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            // Both rows hold exactly width bytes, and their seeds differ so that neither row is a
            // copy of the other.
            const std::vector<std::uint8_t> a = randomBytes(width, 10 + width), b = randomBytes(width, 20 + width);
            // The kernels work in place on their first argument. Each gets its own copy of a,
            // which itself stays unchanged for the expected values.
            std::vector<std::uint8_t> brighter = a, darker = a;
            kPaperLightKernels[set].brighterRows(brighter.data(), b.data(), width);
            kPaperLightKernels[set].darkerRows(darker.data(), b.data(), width);
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(brighter[x], std::max(a[x], b[x]))
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
                ASSERT_EQ(darker[x], std::min(a[x], b[x])) << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

TEST(PaperLightKernels, ShiftedRowsKeepTheBrighterLevelInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int shift : {1, 2, 4, 8}) {
                // The last pixel reads from[width - 1 + shift], so width + shift bytes are just
                // enough. With width 1 and shift 8, only from[0] and from[8] matter to the result.
                const std::vector<std::uint8_t> from = randomBytes(width + shift, 30 + width);
                std::vector<std::uint8_t> into(width);
                kPaperLightKernels[set].brighterShifted(into.data(), from.data(), shift, width);
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(into[x], std::max(from[x], from[x + shift]))
                        << quillon::kernelSetName(set) << ", " << width << " wide, shift " << shift << ", " << x;
            }
}

// Columns are spread over cells as the flattening spreads them: cell widths from one column
// (too narrow for the eight-column step, which must fall back) to sixteen, weights 0 .. 256.
TEST(PaperLightKernels, CellsAreInterpolatedAcrossInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int cell : {1, 2, 3, 5, 16}) {
                // Rounded up so that a partly filled last cell counts: 17 columns in cells of 5
                // give 4 cells, and column 16 falls in cell 3, the last.
                const int cells = (width + cell - 1) / cell;
                std::vector<std::int32_t> left(width);
                for (int x = 0; x < width; ++x)
                    left[x] = std::min(cells - 1, x / cell);
                // The range includes 256, at which the result is exactly the right-hand
                // reciprocal; 0 gives the left-hand one.
                const std::vector<std::int32_t> weight = randomWords<std::int32_t>(width, 256, 40 + width);
                // Readable eight entries past every left[x], and no further.
                const std::vector<std::int32_t> reciprocals = randomReciprocals(cells + 8, 50 + width + cell);
                std::vector<std::int32_t> out(width);
                kPaperLightKernels[set].interpolateRow(reciprocals.data(), left.data(), weight.data(), width,
                                                       out.data());
                for (int x = 0; x < width; ++x) {
                    // The last cell also needs a right-hand neighbour, which comes from the extra
                    // entries after the cells.
                    const std::int64_t before = reciprocals[left[x]], after = reciprocals[left[x] + 1];
                    // The shift rounds down, also for falling values: a difference of -3 at weight
                    // 128 gives -384 >> 8 = -2, not -1. A kernel that rounded towards zero would
                    // differ here by one.
                    const std::int64_t expected = before + (((after - before) * weight[x]) >> 8);
                    ASSERT_EQ(out[x], expected)
                        << quillon::kernelSetName(set) << ", " << width << " wide, cell " << cell << ", at " << x;
                }
            }
}

TEST(PaperLightKernels, RowsAreFlattenedBetweenTwoRowsOfReciprocalsInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int weight : {0, 1, 128, 255, 256}) {
                // The samples include many 0s and 255s, so black and the clamp at white are both
                // reached.
                const std::vector<std::uint8_t> in = randomBytes(width, 60 + width);
                const std::vector<std::int32_t> upper = randomReciprocals(width, 70 + width),
                                                lower = randomReciprocals(width, 80 + width);
                std::vector<std::uint8_t> out(width);
                // One weight serves the whole row, since it blends between the rows above and
                // below; the blend across columns is interpolateRow's work. Weight 0 takes the
                // upper reciprocals unchanged and 256 the lower ones.
                kPaperLightKernels[set].flattenRow(in.data(), upper.data(), lower.data(), weight, width, out.data());
                for (int x = 0; x < width; ++x) {
                    // Blending comes first and is rounded down by itself, before the sample is
                    // multiplied. Joining the two shifts into one would change some results.
                    const std::int64_t r = upper[x] + (((std::int64_t{lower[x]} - upper[x]) * weight) >> 8);
                    // Adding 1 << 15 rounds to nearest in 16.16, and the minimum keeps bright
                    // samples from wrapping. A sample of 16 at reciprocal 1044480 gives 255, while
                    // 200 at 131072 would give 400 and is held at 255.
                    const std::int64_t expected = std::min<std::int64_t>(255, (in[x] * r + (1 << 15)) >> 16);
                    ASSERT_EQ(out[x], expected)
                        << quillon::kernelSetName(set) << ", " << width << " wide, weight " << weight << ", at " << x;
                }
            }
}

}  // namespace
