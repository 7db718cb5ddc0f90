// properties.h — the property table: one row per setting of the operation language.
//
//   properties()            every row, in listing order
//   findProperty(name)      the row of a name, ignoring case; null when unknown
//   applyValue(row, text, settings)   parse and range-check a value; empty or a warning
//   isDefault(row, settings)          whether the settings hold the row's default
//   listProperties()        name, kind, range, default and help of every row, as text
//
// The parser, the range checks, the warnings and the command-line listing all read this
// table; adding a property is one row here, one field in Settings and one operation.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillon/settings.h"

namespace quillon {

enum class PropertyKind { Bool, Number, Choice };

using SettingField = std::variant<bool Settings::*, double Settings::*, int Settings::*>;

struct Property {
    const char* name;
    PropertyKind kind;
    double min;          // Number: the range
    double max;
    bool zeroAllowed;    // Number: 0 is accepted below `min` (0 means off or automatic)
    const char* choices; // Choice: the names, comma-separated
    const char* defaultValue;
    const char* help;
    SettingField field;
};

std::span<const Property> properties();
const Property* findProperty(std::string_view name);

// Sets the property from its text; returns "" or the warning line for a rejected value.
std::string applyValue(const Property& property, std::string_view value, Settings& settings);
bool isDefault(const Property& property, const Settings& settings);

struct PropertyInfo {
    std::string name;
    std::string kind;          // "bool", "number" or "choice"
    std::string range;         // "0/1", "-100..100", "0, 3..1001", "keep, gray, bw"
    std::string defaultValue;
    std::string help;
};
std::vector<PropertyInfo> listProperties();

}  // namespace quillon
