// sharpen.cpp — unsharp mask: level + amount x (level - blurred level).
//
// The blur is the 5x5 binomial kernel (1 4 6 4 1)^2 / 256, close to a Gaussian of
// sigma 1, in 16-bit integers: a vertical pass into one row of sums, then a horizontal
// one. Rows are sharpened in place, so the two rows above the current one are kept in
// a small ring as they were before sharpening. Edges repeat the outermost pixels.
// Strength 100 is an amount of 2.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "quillon/ops/ops.h"

namespace quillon {
namespace {
constexpr double kAmountAtFull = 2.0;
constexpr int kAmountOne = 256;  // fixed-point one for the amount

void sharpenPage(Page& page, int amount) {
    const int channels = page.bpp / 8;
    const int samples = page.width * channels;
    const int h = page.height;
    // Originals of rows y-2 and y-1 (already overwritten in the page), in a ring of three.
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(3) * samples);
    std::vector<std::uint16_t> column(samples + 4 * channels);
    std::vector<std::uint8_t> original(samples);
    const auto saved = [&](int y) { return ring.data() + static_cast<std::size_t>((y + 3) % 3) * samples; };
    const auto source = [&](int y, int current) -> const std::uint8_t* {
        y = std::clamp(y, 0, h - 1);
        return y < current ? saved(y) : (y == current ? original.data() : page.row(y));
    };
    for (int y = 0; y < h; ++y) {
        std::memcpy(original.data(), page.row(y), samples);
        const std::uint8_t *r0 = source(y - 2, y), *r1 = source(y - 1, y), *r3 = source(y + 1, y),
                           *r4 = source(y + 2, y);
        const std::uint8_t* r2 = original.data();
        std::uint16_t* col = column.data() + 2 * channels;
        for (int i = 0; i < samples; ++i)
            col[i] = static_cast<std::uint16_t>(r0[i] + 4 * r1[i] + 6 * r2[i] + 4 * r3[i] + r4[i]);
        for (int c = 0; c < channels; ++c) {
            col[-channels + c] = col[-2 * channels + c] = col[c];
            col[samples + c] = col[samples + channels + c] = col[samples - channels + c];
        }
        std::uint8_t* out = page.row(y);
        const int d = channels;
        for (int i = 0; i < samples; ++i) {
            const int blurred =
                (col[i - 2 * d] + 4 * col[i - d] + 6 * col[i] + 4 * col[i + d] + col[i + 2 * d] + 128) >> 8;
            const int v = r2[i];
            const int sharpened = v + (((v - blurred) * amount) >> 8);
            out[i] = static_cast<std::uint8_t>(std::clamp(sharpened, 0, 255));
        }
        std::memcpy(saved(y), original.data(), samples);
    }
}
}  // namespace

int sharpen(Page& page, OpContext& ctx) {
    const double strength = ctx.settings.sharpen;
    if (strength <= 0 || page.bpp == 1)
        return 0;
    const int amount = static_cast<int>(std::lround(strength / 100.0 * kAmountAtFull * kAmountOne));
    sharpenPage(page, amount);
    return 0;
}

}  // namespace quillon
