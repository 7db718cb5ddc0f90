// png_files.h — the pages the bench saves for a person to look at (and Tesseract to read).
//
//   savePage(page, path)         the input as the methods got it: colour, or grey
//   saveMask(mask, dpi, path)    a 1-bit page, ink black
//   saveText(text, path)
//
// The resolution goes into the PNG, where Tesseract reads it. All return false when the
// file cannot be written.
#pragma once

#include <string>

#include "planes.h"

namespace quality {

bool savePage(const Page& page, const std::string& path);
bool saveMask(const Mask& mask, int dpi, const std::string& path);
bool saveText(const std::string& text, const std::string& path);

}  // namespace quality
