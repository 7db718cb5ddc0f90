// crop.h — the part of a page worth keeping.
//
//   findCropBox(page, margin)   the paper when it lies on a darker scanner background,
//                               otherwise the content; grown by `margin` pixels each side
//   cropPage(page, box)         a new page holding only `box`
#pragma once

#include "quillon/page.h"
#include "quillon/result.h"

namespace quillon::geometry {

// Always inside the page; the whole page when it holds nothing to cut to.
Box findCropBox(const Page& page, int margin);

// An empty page when memory is short or the box is empty; the box is clipped to the page.
Page cropPage(const Page& page, const Box& box);

}  // namespace quillon::geometry
