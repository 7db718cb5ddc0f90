// result_writer.h — the result text.
//
//   writeResult(result, text, size)   compact JSON of `result` into text[0..size), always fitting
//   writeFailure(status, text, size)  the JSON said about a failed page, or "" when none fits
//
// When the whole text does not fit, warnings are dropped from the end, then barcodes, then
// the members the bridge does not read, and "Truncated":true is added; the text stays
// valid JSON down to "{}". `size` must be at least 3.
#pragma once

#include "quillon/result.h"

namespace quillon {

void writeResult(const Result& result, char* text, int size);
void writeFailure(int status, char* text, int size);

}  // namespace quillon
