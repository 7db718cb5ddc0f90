// operation_text.h — the settings line the user typed and the operation text built from it.
//
//   HeldSettings()                        the held settings line, or null before the first load
//   OperationTextSize(settings)           bytes of the buffer the text is built in
//   WriteOperationText(buf, depth, line)  the property lines for the depth, then the line
//
// A page that is not 1-bit gets three property lines that switch off the engine's automatic
// contrast, automatic brightness and advanced clarity, so the user sees only what the
// settings line asks for. The settings line follows unchanged, as the user typed it; one
// that starts with an element gets the keyword in front. The buffer is large enough for
// every fixed line (at most 232 bytes) plus the settings line, whatever its length.
#pragma once

#include <cstddef>

namespace quill {

constexpr std::size_t kOperationTextBaseSize = 8000;

const char* HeldSettings();
std::size_t OperationTextSize(const char* settings);
// `buffer` holds OperationTextSize(settings) zero bytes.
void WriteOperationText(char* buffer, int depth, const char* settings);

}  // namespace quill
