// page_kinds.h — the generated degraded pages, each with its exact ink and its known text.
//
//   pageKinds()   the kinds, in the order of the tables; make(dpi) draws and scans one page
//
// A page is a crop of an A4 sheet, its full width and a little over a third of its height,
// at 300 dpi (the fax at 200 dpi, whatever is asked). At another resolution the same
// document is scanned by the same scanner: sizes keep their size on paper, the optics'
// blur, the paper's grain and the stains' texture included, while the sensor's noise stays
// per pixel. What is printed is drawn with real fonts from Debian's
// font packages; the scanner model in scan.h then puts it under light, stains, shadows,
// optics and noise. The truth is the ink as drawn, before any of that: bleed-through,
// stains, creases and shadows are never ink, however dark they come out.
//
// These kinds and their parameters, at 300 dpi, are the yardstick for binarization: add
// kinds, never soften one.
#pragma once

#include <string>
#include <vector>

#include "planes.h"
#include "sheet.h"

namespace quality {

struct GeneratedPage {
    Page page;
    Mask truth;
    std::string text;  // the printed words, one line of print per line
};

struct PageKind {
    const char* name;
    GeneratedPage (*make)(int dpi);
};

constexpr int kKindsDpi = kReferenceDpi;

const std::vector<PageKind>& pageKinds();

}  // namespace quality
