// tiff_scaled.h — TIFF samples a bitmap cannot hold as they are, scaled to 8 bits.
//
//   ScaledLayout                  how a row's samples are stored and what they mean
//   IsScaledLayout(layout)        whether ConvertScaledRow reads it
//   ConvertScaledRow(l, in, w, o) one contiguous row to 8-bit grey or blue, green, red
//
// Grey and RGB samples of depths other than 1, 2, 4, 8 and 16 bits (12 bits, say), signed
// integers and floating point become 8-bit grey or 24-bit colour; CIE and ICC L*a*b* of 8
// and 16 bits become 24-bit sRGB. Alpha is laid on white as in the other TIFF rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace readers {

enum class LabForm { None, Cie, Icc };

struct ScaledLayout {
    int bits = 8;  // per sample
    int samplesPerPixel = 1;
    int colourSamples = 1;  // 1 grey, 3 RGB or L*a*b*
    int alphaSample = -1;   // index within the pixel, -1 without
    bool alphaAssociated = false;
    bool minIsWhite = false;
    bool signedIntegers = false;
    bool floatingPoint = false;
    LabForm lab = LabForm::None;
    double floatMin = 0.0, floatMax = 1.0;  // the range floating-point samples span
};

bool IsScaledLayout(const ScaledLayout& layout);
void ConvertScaledRow(const ScaledLayout& layout, const std::uint8_t* in, std::size_t width, std::uint8_t* out);

}  // namespace readers
