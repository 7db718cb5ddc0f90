// text_util.h — small text helpers shared by the parser and the property table.
//
//   equalsIgnoringCase(a, b)   ASCII case-insensitive comparison
//   parseNumber(text)          a whole decimal number (sign, digits, point, exponent), finite
//   clipForMessage(text)       text cut to a length fit for a warning line
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::optional<double> parseNumber(std::string_view text);
std::string clipForMessage(std::string_view text);

}  // namespace quillon
