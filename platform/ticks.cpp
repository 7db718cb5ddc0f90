// ticks.cpp — the millisecond tick count from the monotonic clock.
#include "platform/ticks.h"

#include <chrono>

namespace platform {

std::uint32_t GetTickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<std::uint32_t>(ms);
}

}  // namespace platform
