// version.h — the engine's version, as Quillon_GetVersion and the result text give it.
#pragma once

namespace quillon {
constexpr const char* kVersion = "1.0.0";
}
