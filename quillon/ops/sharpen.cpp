// sharpen.cpp — unsharp mask: level + amount x (level - blurred level).
//
// The blur is the 5x5 binomial kernel (1 4 6 4 1)^2 / 256, close to a Gaussian of
// sigma 1, in 16-bit integers: a vertical pass into one row of column sums, then a
// horizontal one that blurs, sharpens and clamps in the same step. Every sum fits in 16
// bits (the largest, 255 x 256 + 128, is 65408) and the amount is applied as a 16-bit
// high-half multiply, so both passes run eight or sixteen samples per instruction; they
// are compiled once per instruction set (vector_kernels.h).
// Rows are sharpened in place, so the originals of the current row and the two above it
// are kept in a ring of three rows. Edges repeat the outermost pixels. Strength 100 is an
// amount of 2.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "quillon/image/vector_kernels.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {
constexpr double kAmountAtFull = 2.0;
constexpr int kAmountOne = 256;  // fixed-point one for the amount
constexpr int kRingRows = 3;     // originals of rows y-2, y-1 and y
// (d x amount) >> 8 computed as (16 d x 16 amount) >> 16: both factors stay within
// 16 bits (|d| <= 255, amount <= 512) and the product's high half is the same floor.
constexpr int kHighHalfScale = 16;

// col[i] = r0 + 4 r1 + 6 r2 + 4 r3 + r4 for every sample of the row.
QUILLON_KERNEL_BODY
void columnSums(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict r1, const std::uint8_t* __restrict r2,
                const std::uint8_t* __restrict r3, const std::uint8_t* __restrict r4, std::uint16_t* __restrict col,
                int samples) {
    for (int i = 0; i < samples; ++i)
        col[i] = static_cast<std::uint16_t>(r0[i] + r4[i] + 4 * (r1[i] + r3[i]) + 6 * r2[i]);
}

// Blurs the column sums across (neighbours `d` samples apart; col[-2d] .. col[samples +
// 2d - 1] are valid) and writes the sharpened original to `out`.
QUILLON_KERNEL_BODY
void sharpenRow(const std::uint16_t* __restrict col, const std::uint8_t* __restrict original,
                std::uint8_t* __restrict out, int samples, int d, int amount) {
    const auto scaledAmount = static_cast<std::int16_t>(amount * kHighHalfScale);
    for (int i = 0; i < samples; ++i) {
        const auto sum = static_cast<std::uint16_t>(col[i - 2 * d] + col[i + 2 * d] + 4 * (col[i - d] + col[i + d]) +
                                                    6 * col[i] + 128);
        const auto blurred = static_cast<std::int16_t>(sum >> 8);
        const auto diff = static_cast<std::int16_t>((original[i] - blurred) * kHighHalfScale);
        const auto delta = static_cast<std::int16_t>((diff * scaledAmount) >> 16);
        const int sharpened = original[i] + delta;
        out[i] = static_cast<std::uint8_t>(sharpened < 0 ? 0 : (sharpened > 255 ? 255 : sharpened));
    }
}

}  // namespace

const KernelTable<SharpenKernels> kSharpenKernels = {{
    {KernelVariants<columnSums>::baseline, KernelVariants<sharpenRow>::baseline},
#if QUILLON_HAVE_AVX2_KERNELS
    {KernelVariants<columnSums>::avx2, KernelVariants<sharpenRow>::avx2},
    // avx512: the avx2 kernels
    {KernelVariants<columnSums>::avx2, KernelVariants<sharpenRow>::avx2},
#endif
}};

namespace {

void sharpenPage(Page& page, int amount) {
    const SharpenKernels& kernels = kSharpenKernels.chosen();
    const int channels = page.bpp / 8;
    const int samples = page.width * channels;
    const int h = page.height;
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(kRingRows) * samples);
    std::vector<std::uint16_t> column(samples + 4 * channels);
    const auto saved = [&](int y) { return ring.data() + static_cast<std::size_t>(y % kRingRows) * samples; };
    // Rows up to the current one are already overwritten in the page: read their originals.
    const auto source = [&](int y, int current) -> const std::uint8_t* {
        y = std::clamp(y, 0, h - 1);
        return y <= current ? saved(y) : page.row(y);
    };
    std::uint16_t* col = column.data() + 2 * channels;
    for (int y = 0; y < h; ++y) {
        std::memcpy(saved(y), page.row(y), samples);
        kernels.columnSums(source(y - 2, y), source(y - 1, y), saved(y), source(y + 1, y), source(y + 2, y), col,
                           samples);
        for (int c = 0; c < channels; ++c) {
            col[-channels + c] = col[-2 * channels + c] = col[c];
            col[samples + c] = col[samples + channels + c] = col[samples - channels + c];
        }
        kernels.sharpenRow(col, saved(y), page.row(y), samples, channels, amount);
    }
}

constexpr auto kSharpenRow =
    numberRow("sharpen", &Settings::sharpen, {0, 100}, 0, "unsharp mask of that strength (grey and colour)");
constexpr const Property* kRows[] = {&kSharpenRow};

int sharpen(Page& page, OpContext& ctx) {
    const double strength = ctx.settings.sharpen;
    if (strength <= 0 || page.bpp == 1)
        return 0;
    const int amount = static_cast<int>(std::lround(strength / 100.0 * kAmountAtFull * kAmountOne));
    sharpenPage(page, amount);
    return 0;
}

}  // namespace

constinit const Operation kSharpen{"sharpen", OpKind::Page, sharpen, kRows};

}  // namespace quillon
