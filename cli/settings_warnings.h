// settings_warnings.h — what the engine says about the settings line, asked once before a
// batch starts.
//
//   SettingsWarnings(settings)   the engine's warnings about the line (an unknown name, a
//                                value out of range, an item that does not parse), in its
//                                order and words; none for no line
//   ShowSettingsWarnings(verdict, strict, stream)
//                                one line each on `stream`; false when `strict` refuses
//                                a line that has any (and says so)
//
// The engine itself is asked: the line runs once on a blank 1 x 1 grey page and the
// warnings are read from the result text, so the tool never keeps a second idea of what
// the engine accepts.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct SettingsVerdict {
    std::vector<std::string> warnings;
    bool truncated = false;  // the result text had no room for all of them
};

SettingsVerdict SettingsWarnings(const std::optional<std::string>& settings);
bool ShowSettingsWarnings(const SettingsVerdict& verdict, bool strict, std::FILE* stream);
