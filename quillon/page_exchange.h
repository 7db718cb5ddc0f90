// page_exchange.h — between the C interface's image record and the engine's Page.
//
//   checkInput(in)              0, or the status that refuses the record
//   pageFromImage(in, page)     copies the caller's rows into a new Page; 0 or -1
//   handOver(page, out)         gives the Page's pixels to `out`; 0 or -1
//   releaseImage(out)           frees what handOver gave and zeroes the record
//
// An output record owns two blocks: the row address array (`rows`) and the pixels, which
// start at rows[0] because handOver lays the rows out contiguously, top first.
#pragma once

#include "engine/quillon.h"
#include "quillon/page.h"

namespace quillon {

int checkInput(const QuillonImage& in);
int pageFromImage(const QuillonImage& in, Page& page);
int handOver(Page& page, QuillonImage& out);
void releaseImage(QuillonImage& out);

}  // namespace quillon
