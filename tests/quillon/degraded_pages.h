// degraded_pages.h — generated stand-ins for degraded historical documents, each with its
// ink mask as ground truth: uneven light, stains on coloured paper, bleed-through, faded
// ink, heavy grain, large strokes on shaded paper, and a clean print. Shared by the
// binarization tests and the quality benchmark.
#pragma once

#include <string>
#include <vector>

#include "page_maker.h"

namespace pages {

struct DegradedPage {
    std::string name;
    Image image;  // 8-bit grey, or 24-bit for coloured paper
    Scene truth;
};

std::vector<DegradedPage> degradedPages();

}  // namespace pages
