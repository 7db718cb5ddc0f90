// Clarity's row kernels in every kernel set the processor runs, against their plain
// arithmetic: the extremes of a pixel's neighbourhood and of the wider one around it, the
// steps between neighbours, and the marks of a row, whose vector form works on 16-bit
// lanes with its limits cut, checked here in plain ints with limits far outside the levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "quillon/image/vector_kernels.h"
#include "tests/quillon/kernel_sets.h"

namespace {

using kernel_sets::kTailWidths;
using kernel_sets::randomBytes;
using quillon::ClarityLevels;
using quillon::kClarityKernels;
using quillon::kClarityRing;
using quillon::KernelSet;

// Checks five kinds of row work by recomputing each output pixel in scalar code after the kernels
// have filled whole rows. The tests share no state: each walks the kernel sets and the tail
// widths, fills its own buffers, calls its entries of kClarityKernels and compares. The random
// seeds depend on the width and not on the set, so each set is given the same rows and a mismatch
// can be repeated. A failed assertion leaves its test at once, so the message has to carry the
// set, the width and the pixel.
constexpr int kSpan = 2 * quillon::kClarityCoreRadius + 1;

TEST(ClarityKernels, RowExtremesCoverTheNeighbourhoodAcrossInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            // The window for pixel x starts at padded[x] and is centred kClarityCoreRadius further
            // on, so the input carries that many extra bytes at each end. The last window ends
            // exactly at the end of the buffer: width - 1 + kSpan is its size.
            const std::vector<std::uint8_t> padded = randomBytes(width + kSpan - 1, 10 + width);
            std::vector<std::uint8_t> low(width), high(width);
            kClarityKernels[set].rowExtremes(padded.data(), width, low.data(), high.data());
            for (int x = 0; x < width; ++x) {
                const auto first = padded.begin() + x, last = first + kSpan;
                ASSERT_EQ(low[x], *std::min_element(first, last))
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
                ASSERT_EQ(high[x], *std::max_element(first, last))
                    << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

TEST(ClarityKernels, RowStepsAreTheSteepestFromTheLeftOrAboveInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint8_t> row = randomBytes(width, 60 + width),
                                            above = randomBytes(width, 70 + width);
            std::vector<std::uint8_t> steps(width);
            kClarityKernels[set].rowSteps(row.data(), above.data(), width, steps.data());
            for (int x = 0; x < width; ++x) {
                // The first pixel has no left neighbour, so its step comes from the row above
                // alone. The subtraction is done in int, since a difference of bytes may be
                // negative before abs.
                const int up = std::abs(row[x] - above[x]), left = x > 0 ? std::abs(row[x] - row[x - 1]) : 0;
                ASSERT_EQ(steps[x], std::max(up, left)) << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

TEST(ClarityKernels, ColumnExtremesCoverTheNeighbourhoodDownInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            std::vector<std::vector<std::uint8_t>> rows;
            std::vector<const std::uint8_t*> pointers;
            // Only k changes the seed within one width, so the rows of a ring differ from one
            // another and a kernel that skipped a row would be likely to show.
            for (int k = 0; k < kClarityRing; ++k)
                rows.push_back(randomBytes(width, 20 + 7 * width + k));
            // The kernels take an array of row pointers. The bytes stay owned by rows, which must
            // outlive both calls.
            for (const auto& row : rows)
                pointers.push_back(row.data());
            std::vector<std::uint8_t> darkest(width), lightest(width);
            kClarityKernels[set].darkestOf(pointers.data(), width, darkest.data());
            kClarityKernels[set].lightestOf(pointers.data(), width, lightest.data());
            for (int x = 0; x < width; ++x) {
                // The starting values are the neutral ones for minimum and maximum, so the first
                // row always replaces or equals them.
                std::uint8_t low = 255, high = 0;
                for (const auto& row : rows) {
                    low = std::min(low, row[x]);
                    high = std::max(high, row[x]);
                }
                ASSERT_EQ(darkest[x], low) << quillon::kernelSetName(set) << ", " << width << ", " << x;
                ASSERT_EQ(lightest[x], high) << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

// The rule takes four samples: both rows, at reach to the left and to the right of x. If the rows
// already hold maxima over reach pixels either side, those samples cover x - 2 * reach to x + 2 *
// reach without a gap.
TEST(ClarityKernels, WideLightestReachesTwiceAsFarAcrossInEverySet) {
    constexpr int reach = quillon::kClarityCoreRadius;
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            const std::vector<std::uint8_t> upper = randomBytes(width, 110 + width),
                                            lower = randomBytes(width, 120 + width);
            std::vector<std::uint8_t> wide(width);
            kClarityKernels[set].wideLightest(upper.data(), lower.data(), width, wide.data());
            for (int x = 0; x < width; ++x) {
                // Samples past an end are clamped to the end pixel, so the kernel needs no padding
                // here. At width 1 both columns are 0.
                const int left = std::max(0, x - reach), right = std::min(width - 1, x + reach);
                const int lightest = std::max({upper[left], upper[right], lower[left], lower[right]});
                ASSERT_EQ(wide[x], lightest) << quillon::kernelSetName(set) << ", " << width << ", " << x;
            }
        }
}

// Each limit from well below the levels to well above them, and the paper and the crisp and
// steep shares across their whole ranges.
TEST(ClarityKernels, MarksFollowTheirRuleInEverySet) {
    // The percentages stop at 128 because their products must fit signed 16-bit lanes: 128 * 255
    // is 32640, while 129 * 255 would be 32895, past 32767. A limit such as edge 256 lets each
    // level pass as below it, and -1 lets none.
    const ClarityLevels cases[] = {
        // paper, edge, seed, faint, faintCore, crispPercent, firm, steepPercent, paleCore
        {230, 150, 100, 210, 120, 90, 130, 30, 40},  {255, 256, 300, 400, -5, 128, 256, 128, 256},
        {0, -1, -300, 0, 256, 0, -1, 0, -1},         {180, 0, 255, 179, 0, 50, 300, 100, 90},
        {255, 128, 60, 245, 200, 90, 110, 30, -300}, {128, 500, -1, 128, 100, 128, -40, 64, 300},
    };
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const ClarityLevels& levels : cases)
            for (const int width : kTailWidths) {
                // The five rows are drawn independently, so combinations occur that real
                // neighbourhoods would not give, such as a high below its core. The rule must hold
                // for these too.
                const std::vector<std::uint8_t> flat = randomBytes(width, 30 + width),
                                                core = randomBytes(width, 40 + width),
                                                high = randomBytes(width, 50 + width),
                                                wideHigh = randomBytes(width, 90 + width),
                                                steep = randomBytes(width, 80 + width);
                std::vector<std::uint8_t> candidate(width), faintOnly(width), seed(width), paleSeed(width),
                    fadedEdge(width), belowEdge(width);
                kClarityKernels[set].markRow(flat.data(), core.data(), high.data(), wideHigh.data(), steep.data(),
                                             width, levels, candidate.data(), faintOnly.data(), seed.data(),
                                             paleSeed.data(), fadedEdge.data(), belowEdge.data());
                // The trace names the case for all the assertions in the loop below, which then
                // add only x.
                SCOPED_TRACE(std::string(quillon::kernelSetName(set)) + ", paper " + std::to_string(levels.paper) +
                             ", width " + std::to_string(width));
                for (int x = 0; x < width; ++x) {
                    const int v = flat[x], c = core[x], h = high[x], w = wideHigh[x], st = steep[x];
                    // Multiplying out avoids a division by paper - c, which may be zero or
                    // negative. In the first case, with core 30, the right side is 90 * 200 =
                    // 18000, so high must reach 210. With a core lighter than the paper the right
                    // side is zero or less.
                    const bool crisp = 100 * (h - c) >= levels.crispPercent * (levels.paper - c),
                               crispWide = 100 * (w - c) >= levels.crispPercent * (levels.paper - c);
                    // In the first case core 130 and high 220 are just crisp (9000 against 9000),
                    // and halfway to the paper is 180. A level of 160 is therefore faint, and
                    // being at or above the edge of 150 it is also marked in faintOnly.
                    const bool faint = crisp && c >= levels.faintCore && v < levels.faint && 2 * v < c + levels.paper;
                    const bool sharp = 100 * st >= levels.steepPercent * (levels.paper - c);
                    const bool nearSeedOrCrisp = c < levels.seed || crispWide;
                    const bool candidateByRule =
                        ((v < levels.firm || (v < levels.edge && sharp)) && nearSeedOrCrisp) || faint;
                    // A mark is 0 and its absence 255, in all six outputs.
                    ASSERT_EQ(candidate[x], candidateByRule ? 0 : 255) << x;
                    ASSERT_EQ(faintOnly[x], v >= levels.edge && faint ? 0 : 255) << x;
                    ASSERT_EQ(seed[x], v < levels.seed ? 0 : 255) << x;
                    // A level between firm and edge needs crispness in the nearer neighbourhood;
                    // below firm the wider one is enough. Both ways need a steep step.
                    const bool paleSeedByRule =
                        (v < levels.edge && sharp && crisp) || (v < levels.firm && sharp && crispWide);
                    ASSERT_EQ(paleSeed[x], paleSeedByRule ? 0 : 255) << x;
                    // Halfway itself counts here, unlike in faint, where the comparison is strict:
                    // with core 130 and paper 230 a level of 180 can be a faded edge but is not
                    // faint.
                    ASSERT_EQ(fadedEdge[x], 2 * v <= c + levels.paper && crispWide && c > levels.paleCore ? 0 : 255)
                        << x;
                    ASSERT_EQ(belowEdge[x], v < levels.edge ? 0 : 255) << x;
                }
            }
}

}  // namespace
