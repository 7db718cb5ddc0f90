// bench_pages.h — the pages every engine benchmark runs on, made once: an A4 page at
// 300 dpi (2480 x 3508) of generated text on a shaded, grainy background, as grey and as
// colour, and its 1-bit binarization with specks added.
#pragma once

#include "quillon/page.h"

namespace bench {

constexpr int kA4Width = 2480;
constexpr int kA4Height = 3508;

const quillon::Page& a4Grey();
const quillon::Page& a4Colour();
const quillon::Page& a4Bits();
quillon::Page copyOf(const quillon::Page& page);

}  // namespace bench
