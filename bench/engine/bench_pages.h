// bench_pages.h — the pages every engine benchmark runs on, made once: the fixtures' shaded
// A4 page at 300 dpi (2480 x 3508) as grey and as colour, and its 1-bit binarization; and
// page 5 of the bundled sample TIFF, a grey A4 page (2481 x 3507) with a gradient and a
// stain, read as the viewer reads it (an empty page when the build has no sample).
#pragma once

#include "quillon/page.h"

namespace bench {

const quillon::Page& a4Grey();
const quillon::Page& a4Colour();
const quillon::Page& a4Bits();
const quillon::Page& sampleStainedGrey();

}  // namespace bench
