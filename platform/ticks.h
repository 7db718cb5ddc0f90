// ticks.h — the millisecond tick count used to time processing.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; wraps around after about 49.7 days, so
// intervals are taken as unsigned 32-bit differences.
std::uint32_t GetTickCount();

}  // namespace platform
