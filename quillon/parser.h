// parser.h — reads the operation text into settings.
//
//   parseOperations(text, settings, warnings)
//
// The text is lines ended by "\r\n" or "\n"; each line is items separated by blanks, tabs
// or ';': the keyword _LoadSetting_, elements <PropertyName="NAME" Value="VALUE"/> (either
// attribute order, attribute names in any case, double or single quotes, the five XML
// entities, '>' for '/>'), and shorthand pairs NAME=VALUE (the value may be quoted). The
// parser never fails: what it cannot use becomes one warning line and is skipped, because
// the operator types the text one keystroke at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quillon/settings.h"

namespace quillon {

void parseOperations(std::string_view text, Settings& settings, std::vector<std::string>& warnings);

}  // namespace quillon
