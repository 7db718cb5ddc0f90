// page_texts.h — the words printed on the generated pages: plain English prose of the kinds
// that get scanned (minutes, letters, reports, notices, invoices, notes), so an OCR engine's
// dictionary helps it as much as it would on a real page.
//
//   prose(first, count)   `count` paragraphs of the pool, starting at `first` (wrapping round)
#pragma once

#include <string>
#include <vector>

namespace quality {

std::vector<std::string> prose(int first, int count);

}  // namespace quality
