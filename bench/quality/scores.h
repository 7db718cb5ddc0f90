// scores.h — how a binarization is scored.
//
//   agreement(out, truth)          F-measure (percent) of ink and PSNR (dB) against the truth
//   characterErrorRate(read, known) edit distance over the known text's length, in percent
//   normalisedText(text)            what both texts are compared as
//
// F-measure is the harmonic mean of precision and recall of ink pixels: 100 for a perfect
// page, 0 when no ink is found. PSNR treats ink and paper as 1 and 0, so it is
// 10 log10(1 / share of wrong pixels); a perfect page is given the PSNR of one wrong pixel.
//
// Texts are compared as Unicode characters after normalising: typographic quotes, dashes and
// ligatures become their plain forms and every run of white space one blank, so an OCR
// engine's line breaks and quote style cost nothing. Case and punctuation count. The rate
// can pass 100 % when the OCR reads many characters that are not there (speckle read as text).
#pragma once

#include <string>

#include "planes.h"

namespace quality {

struct Agreement {
    double fMeasure = 0;
    double psnr = 0;
};

Agreement agreement(const Mask& out, const Mask& truth);
std::u32string normalisedText(const std::string& utf8);
double characterErrorRate(const std::string& read, const std::string& known);

}  // namespace quality
