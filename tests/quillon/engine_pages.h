// engine_pages.h — between the tests' Images and the engine's Pages.
//
//   toPage(image)                 a Page with the same pixels
//   toImage(page)                 back
//   runOps(image, ops, result)    the whole pipeline, as ProcessPage runs it, on a copy
#pragma once

#include <string>

#include "page_maker.h"
#include "quillon/page.h"
#include "quillon/result.h"

namespace pages {

quillon::Page toPage(const Image& image);
Image toImage(const quillon::Page& page);
Image runOps(const Image& image, const std::string& ops, quillon::Result* result = nullptr);

}  // namespace pages
