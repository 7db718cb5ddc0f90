// The vectorized pixel loops (sharpen, luminance, tone curves, level counts) against the
// plain arithmetic they stand for, on widths that cover whole vector blocks and every tail:
// the operations through the kernel set this run chose, and the kernels of every set the
// processor runs one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quillon/image/histogram.h"
#include "quillon/image/tone_curve.h"
#include "quillon/image/vector_kernels.h"
#include "tests/fixtures/engine_pages.h"
#include "tests/quillon/kernel_sets.h"

namespace {

// Put before the options of each test that calls runOps, so that only the operation under test is
// meant to change the samples. The space at the end separates it from what the test appends.
const std::string kPlain =
    "intelligent_contrast_enabled=0 intelligent_brightness_enabled=0 CBinarize.Do_Adv_Clarity.Bool=0 "
    "blank.detect=0 ";

using kernel_sets::kTailWidths;
using kernel_sets::randomBytes;
using quillon::KernelSet;

// Widths 1 to 3 are narrower than the five-sample blur, so one sample can need its edge repeated
// on both sides. The others lie around 16, 32, 48 and 64.
const int kWidths[] = {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100};

// The set that every operation of this run calls, printed so that the log says which it
// was: the baseline when QUILLON_NO_AVX2 is set, at most avx2 when QUILLON_NO_AVX512 is,
// else the widest the processor runs.
TEST(KernelSets, TheEnvironmentChoosesTheSetForTheWholeRun) {
    const std::vector<KernelSet> runnable = quillon::runnableKernelSets();
    std::string names;
    for (const KernelSet set : runnable)
        names += std::string(" ") + quillon::kernelSetName(set);
    std::printf("vector kernels: %s chosen; runnable:%s\n", quillon::kernelSetName(quillon::chosenKernelSet()),
                names.c_str());
    // An assertion rather than an expectation, because front() and back() below are undefined on
    // an empty vector.
    ASSERT_FALSE(runnable.empty());
    EXPECT_EQ(runnable.front(), KernelSet::baseline);
    EXPECT_TRUE(std::is_sorted(runnable.begin(), runnable.end()));
    // The sets are in ascending order, so the last one is the widest. The checks below only ever
    // narrow this choice.
    KernelSet expected = runnable.back();
    // Only the presence of the variable counts, whatever its value. The second condition keeps a
    // narrower set from being raised to avx2 on a processor without avx512.
    if (std::getenv("QUILLON_NO_AVX512") && expected == KernelSet::avx512)
        expected = KernelSet::avx2;
    // Comes last so that it wins when both variables are set: the expected set is then the
    // baseline.
    if (std::getenv("QUILLON_NO_AVX2"))
        expected = KernelSet::baseline;
    EXPECT_EQ(quillon::chosenKernelSet(), expected);
}

// Random samples, a quarter of them pinned to 0 or 255 so that clamping is exercised.
pages::Image noisy(int width, int height, int bpp, unsigned seed) {
    // Only the samples are filled, not the row padding. The low three bits of each draw choose
    // between 0, 255 and a random level, and that level is taken from bits 8 to 15, so it does not
    // depend on the choice.
    pages::Image img(width, height, bpp);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * bpp / 8; ++i) {
            const unsigned r = rng();
            img.row(y)[i] = static_cast<std::uint8_t>(r % 8 == 0 ? 0 : (r % 8 == 1 ? 255 : (r >> 8) & 0xff));
        }
    return img;
}

// Unsharp mask with the 5x5 binomial blur, edges repeated, written out sample by sample.
pages::Image sharpenedByFormula(const pages::Image& in, int strength) {
    // One channel for grey and three for colour; 1 bpp would give 0 and is not supported here.
    const int channels = in.bpp / 8;
    // The amount is in 1/256 steps, with twice the difference at full strength: 100 gives 512, 50
    // gives 256, 37 gives 189 and 1 gives 5.
    const int amount = static_cast<int>(std::lround(strength / 100.0 * 2.0 * 256));
    // These add up to 16, so the products over rows and columns add up to 256, and the blur
    // divides by a shift of 8.
    const int weight[5] = {1, 4, 6, 4, 1};
    // Starting from a copy brings over the size and the row padding, which matters because the
    // test compares the whole data buffers.
    pages::Image out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        // Clamping the coordinates repeats the edge pixel. On a page one row high
                        // all five rows of the blur are row 0, weighted 16 in total.
                        const int sy = std::clamp(y + dy, 0, in.height - 1);
                        const int sx = std::clamp(x + dx, 0, in.width - 1);
                        sum += weight[dy + 2] * weight[dx + 2] * in.row(sy)[sx * channels + c];
                    }
                const int v = in.row(y)[x * channels + c];
                // Rounded to nearest, so a flat area blurs to its own level and is left unchanged
                // by sharpening.
                const int blurred = (sum + 128) >> 8;
                // The shift rounds down, so small differences are not symmetric. With amount 5, a
                // sample of 100 over a blur of 101 becomes 99, because -5 >> 8 is -1, while over a
                // blur of 99 it stays 100. The vector code must match this exactly.
                out.row(y)[x * channels + c] =
                    static_cast<std::uint8_t>(std::clamp(v + (((v - blurred) * amount) >> 8), 0, 255));
            }
    return out;
}

TEST(PixelKernels, SharpenEqualsTheUnsharpMaskFormula) {
    unsigned seed = 1;
    for (const int bpp : {8, 24})
        for (const int width : kWidths)
            for (const int height : {1, 2, 3, 6})
                for (const int strength : {1, 37, 50, 100}) {
                    // A new seed for each combination, so no two cases share the same random
                    // stream. Heights 1, 2 and 3 are below the five rows of the blur and need both
                    // edges repeated at once.
                    const pages::Image in = noisy(width, height, bpp, seed++);
                    const pages::Image out = pages::runOps(in, kPlain + "sharpen=" + std::to_string(strength));
                    ASSERT_EQ(out.data, sharpenedByFormula(in, strength).data)
                        << bpp << " bpp, " << width << "x" << height << ", strength " << strength;
                }
}

TEST(PixelKernels, GreyFromColourIsTheRoundedWeightedSum) {
    for (const int width : kWidths) {
        pages::Image in = noisy(width, 3, 24, 100 + width);
        // The last row is made pure white, the largest possible sum: 255 * 256 + 128 still shifts
        // down to 255, without overflowing to 256.
        std::fill(in.row(2), in.row(2) + 3 * width, 255);
        const pages::Image out = pages::runOps(in, kPlain + "output=gray");
        // Checked before any pixel is read, since the loops below take the result as one byte per
        // pixel.
        ASSERT_EQ(out.bpp, 8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = in.row(y) + 3 * x;
                const int expected = (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8;
                ASSERT_EQ(out.grey(x, y), expected) << width << " wide, at " << x << "," << y;
            }
        // The last column is the one most likely to be handled by a tail loop.
        EXPECT_EQ(out.grey(width - 1, 2), 255) << "white stays white";
    }
}

TEST(PixelKernels, DropoutKeepsTheChannelOfEveryPixel) {
    const struct {
        const char* colour;
        int channel;
    } cases[] = {{"blue", 0}, {"green", 1}, {"red", 2}};
    for (const auto& c : cases)
        for (const int width : kWidths) {
            // The three channels are drawn independently, so taking the wrong one shows up at once
            // in almost every row.
            const pages::Image in = noisy(width, 2, 24, 400 + width);
            const pages::Image out = pages::runOps(in, kPlain + "dropout=" + c.colour);
            ASSERT_EQ(out.bpp, 8);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(out.grey(x, y), in.row(y)[3 * x + c.channel]) << c.colour << ", " << width << " wide";
        }
}

// Row padding is left alone: a kernel that ran past a row's samples would change it.
TEST(PixelKernels, ToneCurveMapsEverySampleThroughTheTableInEverySet) {
    // Any fixed value would do as long as it is written before the kernel runs and looked for
    // afterwards.
    constexpr std::uint8_t kPadding = 0x5a;
    quillon::ToneCurve curve;
    // The table is random and not a smooth curve, so a lookup that is off by one entry or uses the
    // wrong part of the table is very unlikely to give the right level.
    std::mt19937 rng(7);
    for (auto& level : curve.level)
        level = static_cast<std::uint8_t>(rng());
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int bpp : {8, 24})
            for (const int width : kTailWidths) {
                quillon::Page page = pages::toPage(noisy(width, 4, bpp, 200 + width));
                // A pixel of colour counts as three samples, all mapped through the same table.
                // Four rows hold all 256 levels from 64 samples per row upwards; a grey page one
                // pixel wide gets only levels 0 to 3.
                const int samples = width * bpp / 8;
                // Every level somewhere on the page, so every sub-table and index is used.
                for (int i = 0; i < 256 && i < 4 * samples; ++i)
                    page.row(i / samples)[i % samples] = static_cast<std::uint8_t>(i);
                for (int y = 0; y < page.height; ++y)
                    std::memset(page.row(y) + samples, kPadding, page.stride - samples);
                // The kernel maps the page in place, so the input is saved here, after the ramp of
                // levels and the padding have been written. Taken earlier, it would not match what
                // the kernel reads.
                const pages::Image before = pages::toImage(page);
                quillon::kToneKernels[set].mapPage(page, curve.level.data());
                for (int y = 0; y < page.height; ++y) {
                    for (int i = 0; i < samples; ++i)
                        ASSERT_EQ(page.row(y)[i], curve.level[before.row(y)[i]])
                            << quillon::kernelSetName(set) << ", " << bpp << " bpp, " << width << " wide, " << y << ","
                            << i;
                    // Runs over the padding alone, and not at all where the stride equals the
                    // number of samples.
                    for (int i = samples; i < page.stride; ++i)
                        ASSERT_EQ(page.row(y)[i], kPadding) << quillon::kernelSetName(set) << ", " << width << " wide";
                }
            }
}

TEST(PixelKernels, LevelCountsOfASmallPageAreExact) {
    for (const int bpp : {8, 24})
        for (const int width : kWidths) {
            // The page is small enough that no step is expected: every pixel must be counted once,
            // although the call below names no step.
            const pages::Image img = noisy(width, 5, bpp, 300 + width);
            std::vector<std::uint64_t> expected(256);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Evaluated from left to right, x * bpp / 8 is x for grey and 3 * x for
                    // colour.
                    const std::uint8_t* p = img.row(y) + x * bpp / 8;
                    ++expected[bpp == 8 ? p[0] : (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8];
                }
            const quillon::Histogram hist = quillon::levelHistogram(pages::toPage(img));
            ASSERT_EQ(std::vector<std::uint64_t>(hist.count.begin(), hist.count.end()), expected)
                << bpp << " bpp, " << width << " wide";
        }
}

TEST(PixelKernels, LevelCountsOfALargePageSampleEveryLevelInProportion) {
    // 2000 x 1000 is sampled every other row and column; the left quarter is ink.
    pages::Image img(2000, 1000, 8);
    // The ink ends at column 500, an even one, so sampling every other column divides it exactly:
    // 250 of the 1000 sampled columns are ink.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = x < 500 ? 20 : 230;
    const quillon::Histogram hist = quillon::levelHistogram(pages::toPage(img));
    // The counts are of sampled pixels and are not scaled back up to the page: 500000 in total, of
    // which 125000 are ink and 375000 paper.
    EXPECT_EQ(hist.total(), 1000u * 500u);
    EXPECT_EQ(hist.count[20], 250u * 500u);
    EXPECT_EQ(hist.count[230], 750u * 500u);
}

TEST(GreyKernels, LuminanceIsTheRoundedWeightedSumInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            // Exactly three bytes per pixel, so a kernel that loads four bytes for the last pixel
            // reads past the end.
            const std::vector<std::uint8_t> bgr = randomBytes(3 * static_cast<std::size_t>(width), 500 + width);
            std::vector<std::uint8_t> out(width);
            quillon::kGreyKernels[set].luminanceRow(bgr.data(), out.data(), width);
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &bgr[3 * static_cast<std::size_t>(x)];
                ASSERT_EQ(out[x], (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8)
                    << quillon::kernelSetName(set) << ", " << width << " wide, at " << x;
            }
        }
}

TEST(GreyKernels, ChannelRowTakesEveryThirdByteInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (int channel = 0; channel < 3; ++channel) {
                const std::vector<std::uint8_t> bgr = randomBytes(3 * static_cast<std::size_t>(width), 600 + width);
                std::vector<std::uint8_t> out(width);
                // The pointer is moved to the channel, so the kernel itself only steps by three.
                // For channel 2 the last sample wanted is also the last byte of the buffer; a
                // kernel must not read a whole triple from there.
                quillon::kGreyKernels[set].channelRow(bgr.data() + channel, out.data(), width);
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(out[x], bgr[3 * static_cast<std::size_t>(x) + channel])
                        << quillon::kernelSetName(set) << ", " << width << " wide, channel " << channel;
            }
}

// The packed row is exactly (width + 7) / 8 bytes, so a kernel that wrote past it would be
// caught by a sanitizer; the bits past the last pixel are white.
TEST(GreyKernels, PackedRowsAreBlackAtOrBelowTheThresholdInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths)
            for (const int threshold : {0, 1, 127, 128, 200, 254, 255}) {
                const std::vector<std::uint8_t> levels = randomBytes(width, 600 + width);
                // Filled with a mix of ones and zeros, so that a byte the kernel fails to write
                // does not pass for all white or all black.
                std::vector<std::uint8_t> bits((width + 7) / 8, 0x5a);
                quillon::kGreyKernels[set].packRow(levels.data(), width, threshold, bits.data());
                for (int x = 0; x < 8 * static_cast<int>(bits.size()); ++x) {
                    // The width is tested first, which keeps levels[x] from being read past its
                    // end. At width 9 the row has two bytes, and bits 9 to 15 must be white.
                    // Threshold 255 makes every pixel black; threshold 0 only those of level 0.
                    const bool white = x >= width || levels[x] > threshold;
                    // The leftmost pixel is the highest bit and white is 1: pixel 10 is bit 5 of
                    // byte 1.
                    ASSERT_EQ((bits[x >> 3] >> (7 - (x & 7))) & 1, white ? 1 : 0)
                        << quillon::kernelSetName(set) << ", " << width << " wide, threshold " << threshold << ", "
                        << x;
                }
            }
}

TEST(SharpenKernels, ColumnSumsWeighFiveRowsOneFourSixFourOneInEverySet) {
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int width : kTailWidths) {
            std::vector<std::vector<std::uint8_t>> rows;
            // Five different rows, so that exchanging two of them or their weights changes the
            // sums.
            for (unsigned r = 0; r < 5; ++r)
                rows.push_back(randomBytes(width, 700 + 5 * width + r));
            // The weights add up to 16, so the largest sum is 16 * 255 = 4080, well within 16
            // bits.
            std::vector<std::uint16_t> col(width);
            quillon::kSharpenKernels[set].columnSums(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                                     rows[4].data(), col.data(), width);
            for (int i = 0; i < width; ++i)
                ASSERT_EQ(col[i], rows[0][i] + 4 * rows[1][i] + 6 * rows[2][i] + 4 * rows[3][i] + rows[4][i])
                    << quillon::kernelSetName(set) << ", " << width << " wide, at " << i;
        }
}

// Column sums of up to 16 x 255 on both sides of the row, neighbours one sample apart (grey)
// or three (colour); amounts from none to the strongest.
TEST(SharpenKernels, RowsAreTheOriginalPlusTheAmountTimesItsDifferenceFromTheBlurInEverySet) {
    constexpr int kLargestColumnSum = 16 * 255;
    for (const KernelSet set : quillon::runnableKernelSets())
        for (const int samples : kTailWidths)
            for (const int d : {1, 3})
                for (const int amount : {0, 1, 128, 256, 512}) {
                    const std::vector<std::uint16_t> padded = kernel_sets::randomWords<std::uint16_t>(
                        samples + 4 * d, kLargestColumnSum, 800 + samples + d + amount);
                    // Leaves 2 * d entries before the row and as many after it. The first sample
                    // reads back to padded[0] and the last one forward to the final entry, so the
                    // kernel may use the whole buffer but nothing beyond it.
                    const std::uint16_t* col = padded.data() + 2 * d;
                    // Drawn apart from the column sums, so a sample can differ from its blur by
                    // more than in a real picture, and both ends of the clamp are reached.
                    const std::vector<std::uint8_t> original = randomBytes(samples, 900 + samples + amount);
                    std::vector<std::uint8_t> out(samples);
                    quillon::kSharpenKernels[set].sharpenRow(col, original.data(), out.data(), samples, d, amount);
                    for (int i = 0; i < samples; ++i) {
                        // At most 16 * 4080 = 65280, and with the 128 for rounding 65408, which
                        // fits an unsigned 16-bit lane but not a signed one.
                        const int sum = col[i - 2 * d] + 4 * col[i - d] + 6 * col[i] + 4 * col[i + d] + col[i + 2 * d];
                        const int blurred = (sum + 128) >> 8;
                        const int v = original[i];
                        // At amount 512 the product can reach 255 * 512 = 130560 in either
                        // direction, more than 16 bits hold, so a kernel with narrow lanes has to
                        // widen it or split the multiplication. Amount 0 must return the original.
                        ASSERT_EQ(out[i], std::clamp(v + (((v - blurred) * amount) >> 8), 0, 255))
                            << quillon::kernelSetName(set) << ", " << samples << " samples, d " << d << ", amount "
                            << amount << ", at " << i;
                    }
                }
}

}  // namespace
