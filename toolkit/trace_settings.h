// trace_settings.h — where the toolkit's settings file says the trace log goes.
//
//   TraceFileFromSettings(folder)   PATH from the line "trace=PATH" of folder/tamblin-toolkit.ini
//                                   (the last such line; relative to folder); "" when none
#pragma once

#include <string>

constexpr const char* kToolkitSettingsFileName = "tamblin-toolkit.ini";

std::string TraceFileFromSettings(const std::string& folder);
