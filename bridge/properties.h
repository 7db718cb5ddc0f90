// properties.h — the engine's property table, asked of the engine itself.
//
//   quill::EngineProperties()   one entry per property, in the engine's order; empty when the
//                               engine cannot say (its call fails, faults, or writes a text
//                               that is not the expected JSON)
//
// Programs that list or complete property names take them from here, so none of them
// compiles the engine's table in. An entry without a name or a kind is skipped; other
// members it lacks are left empty.
#pragma once

#include <string>
#include <vector>

namespace quill {

struct PropertyInfo {
    std::string name;
    std::string kind;                  // "bool", "number" or "choice"
    std::string range;                 // as a listing shows it: "0/1", "-100..100", "keep, gray, bw"
    std::vector<std::string> choices;  // a choice property's values, else empty
    std::string defaultValue;          // as it would be typed
    std::string help;
};

std::vector<PropertyInfo> EngineProperties();

}  // namespace quill
