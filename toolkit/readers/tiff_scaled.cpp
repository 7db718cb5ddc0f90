// tiff_scaled.cpp — TIFF samples scaled to 8 bits (see tiff_scaled.h).
//
//   IsScaledLayout(layout)
//   ConvertScaledRow(layout, in, width, out)
//
// Each sample is taken to a fraction of its range: unsigned integers of any depth up to 32
// bits by their largest value, signed ones from zero to their largest (negative values are
// black), floating point between the range given (SMinSampleValue and SMaxSampleValue, or
// 0 to 1). Samples whose depth is a whole number of bytes are in host order (libtiff swaps
// them); other depths are packed from the highest bit. L*a*b* goes to XYZ under the D50
// white, the white both CIE and ICC L*a*b* in TIFF refer to, and to sRGB through the
// Bradford-adapted matrix.
#include "toolkit/readers/tiff_scaled.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace readers {
namespace {

constexpr int kMaxIntegerBits = 32;
constexpr double kLabWhiteX = 0.9642, kLabWhiteZ = 0.8249;
constexpr double kLabAbScale16 = 256.0;  // 16-bit a* and b* hold 1/256 steps
constexpr double kD50ToSrgb[3][3] = {
    {3.1338561, -1.6168667, -0.4906146}, {-0.9787684, 1.9161415, 0.0334540}, {0.0719453, -0.2289914, 1.4052427}};

std::uint64_t RawSample(const ScaledLayout& l, const std::uint8_t* row, std::size_t index) {
    if (l.bits % 8 == 0) {
        const std::size_t bytes = std::size_t(l.bits) / 8;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint64_t(row[index * bytes + i]) << (8 * i);
        return v;
    }
    std::uint64_t v = 0;
    const std::size_t first = index * std::size_t(l.bits);
    for (std::size_t bit = first; bit < first + std::size_t(l.bits); ++bit)
        v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
    return v;
}

std::int64_t SignExtended(std::uint64_t raw, int bits) {
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    return std::int64_t(raw ^ sign) - std::int64_t(sign);
}

double Clamped(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// A sample as a fraction of its range, 0 to 1.
double Fraction(const ScaledLayout& l, const std::uint8_t* row, std::size_t index) {
    const std::uint64_t raw = RawSample(l, row, index);
    if (l.floatingPoint) {
        double v;
        if (l.bits == 32) {
            float f;
            const auto bits32 = std::uint32_t(raw);
            std::memcpy(&f, &bits32, sizeof f);
            v = f;
        } else {
            std::memcpy(&v, &raw, sizeof v);
        }
        return Clamped((v - l.floatMin) / (l.floatMax - l.floatMin));
    }
    if (l.signedIntegers)
        return Clamped(double(SignExtended(raw, l.bits)) / double((std::uint64_t{1} << (l.bits - 1)) - 1));
    return double(raw) / double((std::uint64_t{1} << l.bits) - 1);
}

double LabInverse(double t) {
    constexpr double kDelta = 6.0 / 29.0;
    return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0);
}

double SrgbEncoded(double linear) {
    const double c = Clamped(linear);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// L*a*b* of one pixel as sRGB fractions, red first.
void LabToRgb(const ScaledLayout& l, const std::uint8_t* row, std::size_t pixel, double rgb[3]) {
    const std::size_t first = pixel * std::size_t(l.samplesPerPixel);
    const double lightness = double(RawSample(l, row, first)) / double((std::uint64_t{1} << l.bits) - 1) * 100.0;
    double ab[2];
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t raw = RawSample(l, row, first + 1 + std::size_t(i));
        const double steps = l.lab == LabForm::Cie ? double(SignExtended(raw, l.bits))
                                                   : double(raw) - double(std::uint64_t{1} << (l.bits - 1));
        ab[i] = l.bits == 16 ? steps / kLabAbScale16 : steps;
    }
    const double fy = (lightness + 16.0) / 116.0;
    const double xyz[3] = {kLabWhiteX * LabInverse(fy + ab[0] / 500.0), LabInverse(fy),
                           kLabWhiteZ * LabInverse(fy - ab[1] / 200.0)};
    for (int c = 0; c < 3; ++c)
        rgb[c] = SrgbEncoded(kD50ToSrgb[c][0] * xyz[0] + kD50ToSrgb[c][1] * xyz[1] + kD50ToSrgb[c][2] * xyz[2]);
}

double OverWhite(const ScaledLayout& l, double value, double alpha) {
    return Clamped(l.alphaAssociated ? value + (1.0 - alpha) : value * alpha + (1.0 - alpha));
}

std::uint8_t Byte(double fraction) { return std::uint8_t(std::lround(fraction * 255.0)); }

}  // namespace

bool IsScaledLayout(const ScaledLayout& l) {
    if (l.colourSamples != 1 && l.colourSamples != 3)
        return false;
    if (l.samplesPerPixel < l.colourSamples || l.alphaSample >= l.samplesPerPixel)
        return false;
    if (l.lab != LabForm::None)
        return l.colourSamples == 3 && (l.bits == 8 || l.bits == 16) && !l.floatingPoint && !l.signedIntegers;
    if (l.floatingPoint)
        return (l.bits == 32 || l.bits == 64) && l.floatMax > l.floatMin;
    if (l.signedIntegers)
        return l.bits == 8 || l.bits == 16 || l.bits == 32;
    return l.bits >= 1 && l.bits <= kMaxIntegerBits;
}

void ConvertScaledRow(const ScaledLayout& l, const std::uint8_t* in, std::size_t width, std::uint8_t* out) {
    const std::size_t spp = std::size_t(l.samplesPerPixel);
    for (std::size_t x = 0; x < width; ++x) {
        double colour[3] = {0.0, 0.0, 0.0};
        if (l.lab != LabForm::None) {
            LabToRgb(l, in, x, colour);
        } else {
            for (int c = 0; c < l.colourSamples; ++c) {
                const double v = Fraction(l, in, x * spp + std::size_t(c));
                colour[c] = l.minIsWhite ? 1.0 - v : v;
            }
        }
        if (l.alphaSample >= 0) {
            const double alpha = Fraction(l, in, x * spp + std::size_t(l.alphaSample));
            for (int c = 0; c < l.colourSamples; ++c)
                colour[c] = OverWhite(l, colour[c], alpha);
        }
        if (l.colourSamples == 1) {
            out[x] = Byte(colour[0]);
            continue;
        }
        out[3 * x + 0] = Byte(colour[2]);
        out[3 * x + 1] = Byte(colour[1]);
        out[3 * x + 2] = Byte(colour[0]);
    }
}

}  // namespace readers
