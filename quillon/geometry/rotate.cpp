// rotate.cpp — rotation about the page centre, same size, by inverse mapping.
//
//   rotatePage(page, angle, paper)
//
// Each output row walks the source along a straight line in 32.32 fixed point. The row is
// split once, by solving the linear bounds, into the part that maps outside the source
// (paper), the part whose 2x2 neighbourhood lies fully inside (the fast loop, no bounds
// checks), and the thin borders in between (clamped reads). The fast loop is a rotate
// kernel (vector_kernels.h): with AVX2 it blends two colour pixels or eight grey ones a
// round, exactly as the plain loop does. 1-bit pages are turned by shears of whole rows
// (rotate_shear.cpp) up to kMaxShearAngle, and beyond it read the nearest source bit;
// either way they stay exactly two-level.
#include "quillon/geometry/rotate.h"
#include "quillon/geometry/rotate_shear.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "quillon/image/vector_kernels.h"
#if QUILLON_HAVE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace quillon {
namespace geometry {

namespace {

constexpr int kFractionBits = 32;
constexpr std::int64_t kOne = std::int64_t{1} << kFractionBits;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Range [first, last) of i in [0, n) with lo <= start + i * step < hi.
std::pair<int, int> linearRange(std::int64_t start, std::int64_t step, std::int64_t lo, std::int64_t hi, int n) {
    std::int64_t first = 0, last = n;
    if (step == 0) {
        if (start < lo || start >= hi)
            return {0, 0};
    } else if (step > 0) {
        first = -floorDiv(start - lo, step);  // ceil((lo - start) / step)
        last = -floorDiv(start - hi, step);   // ceil((hi - start) / step)
    } else {
        const std::int64_t down = -step;
        first = floorDiv(start - hi, down) + 1;
        last = floorDiv(start - lo, down) + 1;
    }
    first = std::clamp<std::int64_t>(first, 0, n);
    last = std::clamp<std::int64_t>(last, 0, n);
    if (first >= last)
        return {0, 0};
    return {static_cast<int>(first), static_cast<int>(last)};
}

std::pair<int, int> intersect(std::pair<int, int> a, std::pair<int, int> b) {
    const int first = std::max(a.first, b.first), last = std::min(a.second, b.second);
    return first < last ? std::pair{first, last} : std::pair{0, 0};
}

struct Walk {
    std::int64_t x, y, dx, dy;  // source position of the row's first pixel and its step
};

struct Mapping {
    double c, s, cx, cy;
    Walk row(int y) const {
        const double sx = cx - c * cx - s * (y - cy);
        const double sy = cy - s * cx + c * (y - cy);
        return {std::llround(sx * kOne), std::llround(sy * kOne), std::llround(c * kOne), std::llround(s * kOne)};
    }
};

inline int blend(int p00, int p01, int p10, int p11, int fx, int fy) {
    const int top = p00 * 256 + (p01 - p00) * fx;
    const int bottom = p10 * 256 + (p11 - p10) * fx;
    return (top * 256 + (bottom - top) * fy + 32768) >> 16;
}

template <int Channels>
void fillPixels(std::uint8_t* row, int first, int last, const PaperColour& paper) {
    if constexpr (Channels == 1) {
        std::memset(row + first, paper.bgr[0], last - first);
    } else {
        for (int i = first; i < last; ++i)
            std::memcpy(row + 3 * i, paper.bgr.data(), 3);
    }
}

// Bilinear with every coordinate clamped to the source: for the edge pixels only.
template <int Channels>
void clampedPixels(const Page& src, const Walk& w, int first, int last, std::uint8_t* out) {
    const std::int64_t maxX = std::int64_t{src.width - 1} << kFractionBits;
    const std::int64_t maxY = std::int64_t{src.height - 1} << kFractionBits;
    for (int i = first; i < last; ++i) {
        const std::int64_t sx = std::clamp(w.x + i * w.dx, std::int64_t{0}, maxX);
        const std::int64_t sy = std::clamp(w.y + i * w.dy, std::int64_t{0}, maxY);
        const int x0 = static_cast<int>(sx >> kFractionBits), y0 = static_cast<int>(sy >> kFractionBits);
        const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
        const int fx = static_cast<int>((sx >> (kFractionBits - 8)) & 255);
        const int fy = static_cast<int>((sy >> (kFractionBits - 8)) & 255);
        const std::uint8_t* r0 = src.row(y0);
        const std::uint8_t* r1 = src.row(y1);
        for (int c = 0; c < Channels; ++c)
            out[Channels * i + c] = static_cast<std::uint8_t>(blend(
                r0[Channels * x0 + c], r0[Channels * x1 + c], r1[Channels * x0 + c], r1[Channels * x1 + c], fx, fy));
    }
}

// Bilinear along a walk whose whole 2x2 neighbourhoods lie inside the source.
template <int Channels>
void fastRun(const std::uint8_t* source, std::size_t stride, std::int64_t sx, std::int64_t sy, std::int64_t dx,
             std::int64_t dy, int count, std::uint8_t* out) {
    for (int i = 0; i < count; ++i, sx += dx, sy += dy) {
        const std::size_t x0 = static_cast<std::size_t>(sx >> kFractionBits);
        const std::size_t y0 = static_cast<std::size_t>(sy >> kFractionBits);
        const int fx = static_cast<int>((sx >> (kFractionBits - 8)) & 255);
        const int fy = static_cast<int>((sy >> (kFractionBits - 8)) & 255);
        const std::uint8_t* p = source + y0 * stride + Channels * x0;
        for (int c = 0; c < Channels; ++c)
            out[Channels * i + c] = static_cast<std::uint8_t>(
                blend(p[c], p[Channels + c], p[stride + c], p[stride + Channels + c], fx, fy));
    }
}

#if QUILLON_HAVE_AVX2_KERNELS
// One 32-bit lane per weight pair (256 - f, f) or per weight, four lanes for each of two pixels.
QUILLON_AVX2_KERNEL inline __m256i perPixel(std::uint32_t a, std::uint32_t b) {
    return _mm256_setr_epi32(a, a, a, a, b, b, b, b);
}

// Two pixels a round: each pixel's two neighbours in a row are loaded as eight bytes and
// paired by channel into 16-bit words, so one multiply-add gives every channel's
// across-blend p00 (256 - fx) + p01 fx, the scalar form's `top` exactly; the blend down is
// done in 32-bit lanes with the same rounding. Each pixel is stored as four bytes, the
// fourth overwritten by the next pixel, so the loop stops two pixels short of the end.
QUILLON_AVX2_KERNEL void colourRunAvx2(const std::uint8_t* source, std::size_t stride, std::int64_t sx, std::int64_t sy,
                                       std::int64_t dx, std::int64_t dy, int count, std::uint8_t* out) {
    const __m128i pairUp = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 7, 8, 11, 9, 12, 10, 13, 14, 15);
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                              0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i half = _mm256_set1_epi32(32768);
    int i = 0;
    for (; i + 2 < count; i += 2) {
        const std::int64_t sxb = sx + dx, syb = sy + dy;
        const std::uint8_t* pa = source + static_cast<std::size_t>(sy >> kFractionBits) * stride +
                                 3 * static_cast<std::size_t>(sx >> kFractionBits);
        const std::uint8_t* pb = source + static_cast<std::size_t>(syb >> kFractionBits) * stride +
                                 3 * static_cast<std::size_t>(sxb >> kFractionBits);
        const auto fxa = static_cast<std::uint32_t>((sx >> (kFractionBits - 8)) & 255);
        const auto fya = static_cast<std::uint32_t>((sy >> (kFractionBits - 8)) & 255);
        const auto fxb = static_cast<std::uint32_t>((sxb >> (kFractionBits - 8)) & 255);
        const auto fyb = static_cast<std::uint32_t>((syb >> (kFractionBits - 8)) & 255);
        const __m128i top = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb)));
        const __m128i bottom = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa + stride)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + stride)));
        const __m256i across = perPixel((fxa << 16) | (256 - fxa), (fxb << 16) | (256 - fxb));
        const __m256i upper = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(top, pairUp)), across);
        const __m256i lower = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(bottom, pairUp)), across);
        const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(upper, perPixel(256 - fya, 256 - fyb)),
                                             _mm256_mullo_epi32(lower, perPixel(fya, fyb)));
        const __m256i levels = _mm256_shuffle_epi8(_mm256_srli_epi32(_mm256_add_epi32(sum, half), 16), lowBytes);
        const auto a = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(levels));
        const auto b = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(levels, 1)));
        std::memcpy(out + 3 * i, &a, 4);
        std::memcpy(out + 3 * i + 3, &b, 4);
        sx = sxb + dx;
        sy = syb + dy;
    }
    fastRun<3>(source, stride, sx, sy, dx, dy, count - i, out + 3 * i);
}

// Eight pixels a round: the walk's 32.32 positions are kept in 64-bit lanes, their whole and
// fraction parts split out as 32-bit lanes, and each pixel's pair of neighbours in a row
// gathered as one 32-bit load. The blend is the scalar form's, lane by lane.
QUILLON_AVX2_KERNEL inline void wholeAndFraction(__m256i first, __m256i second, __m256i& whole, __m256i& fraction) {
    const __m256i split = _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6);  // high halves, then low halves
    const __m256i a = _mm256_permutevar8x32_epi32(first, split), b = _mm256_permutevar8x32_epi32(second, split);
    whole = _mm256_permute2x128_si256(a, b, 0x20);
    fraction = _mm256_srli_epi32(_mm256_permute2x128_si256(a, b, 0x31), kFractionBits - 8);
}

QUILLON_AVX2_KERNEL void greyRunAvx2(const std::uint8_t* source, std::size_t stride, std::int64_t sx, std::int64_t sy,
                                     std::int64_t dx, std::int64_t dy, int count, std::uint8_t* out) {
    __m256i x = _mm256_setr_epi64x(sx, sx + dx, sx + 2 * dx, sx + 3 * dx);
    __m256i y = _mm256_setr_epi64x(sy, sy + dy, sy + 2 * dy, sy + 3 * dy);
    const __m256i fourX = _mm256_set1_epi64x(4 * dx), fourY = _mm256_set1_epi64x(4 * dy);
    const __m256i rowBytes = _mm256_set1_epi32(static_cast<int>(stride));
    const __m256i byteMask = _mm256_set1_epi32(0xFF), half = _mm256_set1_epi32(32768);
    const __m256i firstBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto* below = reinterpret_cast<const int*>(source + stride);
    const auto* above = reinterpret_cast<const int*>(source);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i x2 = _mm256_add_epi64(x, fourX), y2 = _mm256_add_epi64(y, fourY);
        __m256i x0, fx, y0, fy;
        wholeAndFraction(x, x2, x0, fx);
        wholeAndFraction(y, y2, y0, fy);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y0, rowBytes), x0);
        const __m256i top = _mm256_i32gather_epi32(above, at, 1), bottom = _mm256_i32gather_epi32(below, at, 1);
        const __m256i p00 = _mm256_and_si256(top, byteMask),
                      p01 = _mm256_and_si256(_mm256_srli_epi32(top, 8), byteMask);
        const __m256i p10 = _mm256_and_si256(bottom, byteMask);
        const __m256i p11 = _mm256_and_si256(_mm256_srli_epi32(bottom, 8), byteMask);
        const __m256i upper =
            _mm256_add_epi32(_mm256_slli_epi32(p00, 8), _mm256_mullo_epi32(_mm256_sub_epi32(p01, p00), fx));
        const __m256i lower =
            _mm256_add_epi32(_mm256_slli_epi32(p10, 8), _mm256_mullo_epi32(_mm256_sub_epi32(p11, p10), fx));
        const __m256i sum =
            _mm256_add_epi32(_mm256_slli_epi32(upper, 8), _mm256_mullo_epi32(_mm256_sub_epi32(lower, upper), fy));
        const __m256i levels = _mm256_shuffle_epi8(_mm256_srli_epi32(_mm256_add_epi32(sum, half), 16), firstBytes);
        const __m256i packed = _mm256_permutevar8x32_epi32(levels, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
        x = _mm256_add_epi64(x2, fourX);
        y = _mm256_add_epi64(y2, fourY);
    }
    fastRun<1>(source, stride, sx + i * dx, sy + i * dy, dx, dy, count - i, out + i);
}
#endif

// The fast run of a row. The kernels read past a neighbourhood (two bytes on colour
// pages, a pixel more on grey ones), so they take the part whose neighbourhoods end that
// far short of the source's right edge; the grey kernel addresses the page in 32 bits.
template <int Channels>
void fastPixels(const Page& src, const Walk& w, std::pair<int, int> fast, std::uint8_t* out) {
    constexpr int kSpare = Channels == 1 ? 3 : 2;  // neighbourhoods' left column below width - kSpare
    constexpr std::size_t kGreyKernelBytes = std::size_t{1} << 31;
    const std::uint8_t* base = src.pixels.get();
    auto plain = [&](int first, int last) {
        fastRun<Channels>(base, src.stride, w.x + first * w.dx, w.y + first * w.dy, w.dx, w.dy, last - first,
                          out + Channels * first);
    };
    const bool kernelFits = src.width > kSpare && (Channels == 3 || src.bytes() < kGreyKernelBytes);
    const std::int64_t spareX = std::int64_t{src.width - kSpare} << kFractionBits;
    auto safe = intersect(fast, linearRange(w.x, w.dx, 0, spareX, kernelFits ? fast.second : 0));
    if (safe.first >= safe.second)
        safe = {fast.second, fast.second};
    plain(fast.first, safe.first);
    const RotateKernels& kernels = kRotateKernels.chosen();
    (Channels == 1 ? kernels.greyRun : kernels.colourRun)(base, src.stride, w.x + safe.first * w.dx,
                                                          w.y + safe.first * w.dy, w.dx, w.dy, safe.second - safe.first,
                                                          out + Channels * safe.first);
    plain(safe.second, fast.second);
}

template <int Channels>
void rotateBilinear(const Page& src, const Mapping& map, const PaperColour& paper, Page& dst) {
    const std::int64_t coverX = std::int64_t{src.width} << kFractionBits;
    const std::int64_t coverY = std::int64_t{src.height} << kFractionBits;
    const std::int64_t innerX = std::int64_t{src.width - 1} << kFractionBits;
    const std::int64_t innerY = std::int64_t{src.height - 1} << kFractionBits;
    const std::int64_t half = kOne / 2;
    for (int y = 0; y < dst.height; ++y) {
        const Walk w = map.row(y);
        std::uint8_t* out = dst.row(y);
        // Covered: the nearest source pixel exists. Fast: the whole 2x2 block exists.
        const auto cover = intersect(linearRange(w.x, w.dx, -half, coverX - half, dst.width),
                                     linearRange(w.y, w.dy, -half, coverY - half, dst.width));
        auto fast =
            intersect(linearRange(w.x, w.dx, 0, innerX, dst.width), linearRange(w.y, w.dy, 0, innerY, dst.width));
        if (fast.first >= fast.second)
            fast = {cover.second, cover.second};
        std::memset(out + Channels * dst.width, 0, dst.stride - Channels * dst.width);
        if (cover.first >= cover.second) {
            fillPixels<Channels>(out, 0, dst.width, paper);
            continue;
        }
        fillPixels<Channels>(out, 0, cover.first, paper);
        clampedPixels<Channels>(src, w, cover.first, std::max(cover.first, fast.first), out);
        fastPixels<Channels>(src, w, fast, out);
        clampedPixels<Channels>(src, w, std::max(fast.second, cover.first), cover.second, out);
        fillPixels<Channels>(out, cover.second, dst.width, paper);
    }
}

void rotateNearestBits(const Page& src, const Mapping& map, const PaperColour& paper, Page& dst) {
    const std::int64_t coverX = std::int64_t{src.width} << kFractionBits;
    const std::int64_t coverY = std::int64_t{src.height} << kFractionBits;
    const std::size_t stride = src.stride;
    const std::uint8_t* base = src.pixels.get();
    const int paperBit = paper.bgr[0] >= 128 ? 1 : 0;
    const std::uint8_t fillByte = paperBit ? 0xFF : 0x00;
    for (int y = 0; y < dst.height; ++y) {
        Walk w = map.row(y);
        w.x += kOne / 2;  // rounding to the nearest pixel becomes a plain shift
        w.y += kOne / 2;
        std::uint8_t* out = dst.row(y);
        std::memset(out, fillByte, dst.stride);
        const auto cover =
            intersect(linearRange(w.x, w.dx, 0, coverX, dst.width), linearRange(w.y, w.dy, 0, coverY, dst.width));
        std::int64_t sx = w.x + cover.first * w.dx, sy = w.y + cover.first * w.dy;
        for (int i = cover.first; i < cover.second; ++i, sx += w.dx, sy += w.dy) {
            const std::size_t x0 = static_cast<std::size_t>(sx >> kFractionBits);
            const std::size_t y0 = static_cast<std::size_t>(sy >> kFractionBits);
            const int bit = (base[y0 * stride + (x0 >> 3)] >> (7 - (x0 & 7))) & 1;
            if (bit != paperBit)
                out[i >> 3] ^= static_cast<std::uint8_t>(0x80 >> (i & 7));
        }
    }
}

}  // namespace
}  // namespace geometry

const KernelTable<RotateKernels> kRotateKernels = {{
    {geometry::fastRun<3>, geometry::fastRun<1>},
#if QUILLON_HAVE_AVX2_KERNELS
    {geometry::colourRunAvx2, geometry::greyRunAvx2},
    // avx512: the avx2 kernels
    {geometry::colourRunAvx2, geometry::greyRunAvx2},
#endif
}};

namespace geometry {

Page rotatePage(const Page& page, double angle, const PaperColour& paper) {
    if (page.bpp == 1 && std::abs(angle) <= kMaxShearAngle)
        return rotateBitsByShears(page, angle, paper.bgr[0] >= 128);
    Page out = makePage(page.width, page.height, page.bpp, page.xDpi, page.yDpi);
    if (!out.pixels)
        return out;
    const double a = angle * std::numbers::pi / 180.0;
    const Mapping map{std::cos(a), std::sin(a), (page.width - 1) / 2.0, (page.height - 1) / 2.0};
    switch (page.bpp) {
    case 1:
        rotateNearestBits(page, map, paper, out);
        break;
    case 8:
        rotateBilinear<1>(page, map, paper, out);
        break;
    default:
        rotateBilinear<3>(page, map, paper, out);
        break;
    }
    return out;
}

}  // namespace geometry
}  // namespace quillon
