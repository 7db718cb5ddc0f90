// result_reading.h — the two findings the bridge takes from the engine's JSON result text.
//
//   ReadEngineResult(text, pageWasBlank, patchCode)   false when no JSON value can be parsed
//
// Read paths: "Front Side"/"Barcodes"/"Barcode"[i]/"Type" for the first patch code, and
// "Front Side"/"Blank Page"/"Page is Blank" for the blank page. Names ignore case and the
// first member of a name counts; white space before the value is skipped and whatever
// follows the first complete value is ignored.
#pragma once

namespace quill {

bool ReadEngineResult(const char* text, unsigned char* pageWasBlank, unsigned char* patchCode);

}  // namespace quill
