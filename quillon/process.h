// process.h — one page through the engine, as Quillon_ProcessPage does it.
//
//   processPage(ops, result, resultSize, in, out)   0 or a negative status
//
// Never throws: a failed allocation anywhere becomes QUILLON_ERR_MEMORY.
#pragma once

#include "engine/quillon.h"

namespace quillon {

int processPage(const char* ops, char* result, int resultSize, const QuillonImage* in, QuillonImage* out);

}  // namespace quillon
