// bench_pages.h — the pages every engine benchmark runs on, made once: the fixtures' shaded
// A4 page at 300 dpi (2480 x 3508) as grey and as colour, and its 1-bit binarization.
#pragma once

#include "quillon/page.h"

namespace bench {

const quillon::Page& a4Grey();
const quillon::Page& a4Colour();
const quillon::Page& a4Bits();

}  // namespace bench
