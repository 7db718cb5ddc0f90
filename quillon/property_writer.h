// property_writer.h — the property rows as JSON.
//
//   writeProperties(text, size)   what Quillon_GetProperties writes and returns
//
// engine/quillon.h describes the text and the return values; the rows come from
// listProperties(), in its order.
#pragma once

namespace quillon {

int writeProperties(char* text, int size);

}  // namespace quillon
