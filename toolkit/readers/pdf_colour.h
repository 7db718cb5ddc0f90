// pdf_colour.h — PDF image colour spaces, reduced to what a bitmap can hold.
//
//   ParseColourSpace(space, out, error)   family, components and, for Indexed, the palette
//
// Device and CIE-based spaces become grey, RGB or CMYK by their number of components
// (ICCBased by /N, else by its /Alternate); Separation and single-colorant DeviceN become
// an ink whose tint 0 is white; Indexed carries its lookup table turned into RGB entries.
// Lab, Pattern and DeviceN with several colorants are refused (error 70).
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

#include "toolkit/dib.h"
#include "toolkit/readers/reader.h"

enum class PdfFamily { kGray, kRgb, kCmyk, kInk, kIndexed };

struct PdfColourSpace {
    PdfFamily family = PdfFamily::kGray;
    int components = 1;               // samples per pixel in the image data
    std::vector<DibRgbQuad> palette;  // Indexed: hival + 1 entries
};

bool ParseColourSpace(QPDFObjectHandle space, PdfColourSpace& out, ReaderError& error);
