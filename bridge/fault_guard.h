// fault_guard.h — runs a piece of work so that a processor fault or a C++ exception inside
// it comes back as an exception code instead of ending the process.
//
//   RunGuarded(work, context)   0 when the work returned normally, else the fault's code
//
// The codes are the Windows ones, so a report reads the same on every system: an access
// violation, an integer division by zero, an illegal instruction, or a C++ exception.
//
// On Linux the guard installs handlers for SIGSEGV, SIGBUS, SIGFPE and SIGILL while at
// least one guard is active, runs them on an alternate stack (so an overflowing stack is
// caught too) and jumps back with siglongjmp to the innermost guard of the faulting thread.
// Guards nest; the previous handlers come back when the last guard ends. A jump skips the
// destructors of everything between the fault and the guard, so guarded work keeps its
// resources in the context, where the caller releases them, never in locals with
// destructors.
#pragma once

#include <cstdint>

namespace quill {

constexpr std::uint32_t kFaultAccessViolation = 0xC0000005;
constexpr std::uint32_t kFaultIntegerDivideByZero = 0xC0000094;
constexpr std::uint32_t kFaultIntegerOverflow = 0xC0000095;
constexpr std::uint32_t kFaultIllegalInstruction = 0xC000001D;
constexpr std::uint32_t kFaultCppException = 0xE06D7363;

using GuardedWork = void (*)(void* context);

std::uint32_t RunGuarded(GuardedWork work, void* context);

}  // namespace quill
