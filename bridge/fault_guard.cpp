// fault_guard.cpp — POSIX signals and C++ exceptions turned into exception codes.
//
//   RunGuarded(work, context)   see fault_guard.h
//
// Each guard is a frame on the running thread's chain: a sigjmp_buf and the code that the
// handler leaves there. The handlers are process-wide, installed by the first active guard
// of any thread and removed by the last; a fault on a thread that runs no guarded work puts
// the previous handler back and returns, so the faulting instruction meets that handler.
// Each thread gets an alternate signal stack for the time of its outermost guard, unless it
// already has one (AddressSanitizer gives one to the threads it knows).
#include "bridge/fault_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace quill {
namespace {

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kGuardedSignalCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);
constexpr std::size_t kMinAltStackBytes = 64 * 1024;

struct GuardFrame {
    sigjmp_buf jump;
    GuardFrame* outer;
    volatile std::uint32_t code;
};

thread_local GuardFrame* innermostFrame = nullptr;
thread_local void* ownAltStack = nullptr;

std::mutex installLock;
int activeGuards = 0;
struct sigaction previousActions[kGuardedSignalCount];

int signalSlot(int sig) {
    for (int i = 0; i < kGuardedSignalCount; ++i)
        if (kGuardedSignals[i] == sig)
            return i;
    return -1;
}

std::uint32_t codeForSignal(int sig, const siginfo_t* info) {
    switch (sig) {
    case SIGFPE:
        return info && info->si_code == FPE_INTOVF ? kFaultIntegerOverflow : kFaultIntegerDivideByZero;
    case SIGILL:
        return kFaultIllegalInstruction;
    default:
        return kFaultAccessViolation;
    }
}

void onFault(int sig, siginfo_t* info, void*) {
    GuardFrame* frame = innermostFrame;
    if (frame == nullptr) {
        const int slot = signalSlot(sig);
        if (slot >= 0)
            sigaction(sig, &previousActions[slot], nullptr);
        return;
    }
    frame->code = codeForSignal(sig, info);
    siglongjmp(frame->jump, 1);
}

void installHandlers() {
    std::lock_guard<std::mutex> hold(installLock);
    if (activeGuards++ > 0)
        return;
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kGuardedSignalCount; ++i)
        sigaction(kGuardedSignals[i], &action, &previousActions[i]);
}

void removeHandlers() {
    std::lock_guard<std::mutex> hold(installLock);
    if (--activeGuards > 0)
        return;
    for (int i = 0; i < kGuardedSignalCount; ++i)
        sigaction(kGuardedSignals[i], &previousActions[i], nullptr);
}

std::size_t altStackBytes() {
    const long wanted = sysconf(_SC_SIGSTKSZ);
    return wanted > 0 && static_cast<std::size_t>(wanted) > kMinAltStackBytes ? static_cast<std::size_t>(wanted)
                                                                              : kMinAltStackBytes;
}

void attachAltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    stack_t own{};
    own.ss_size = altStackBytes();
    own.ss_sp = std::malloc(own.ss_size);
    if (own.ss_sp == nullptr)
        return;
    if (sigaltstack(&own, nullptr) != 0) {
        std::free(own.ss_sp);
        return;
    }
    ownAltStack = own.ss_sp;
}

void detachAltStack() {
    if (ownAltStack == nullptr)
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    std::free(ownAltStack);
    ownAltStack = nullptr;
}

// Kept out of RunGuarded so that the frame holding the sigjmp_buf has no handler tables of
// its own to confuse.
__attribute__((noinline)) std::uint32_t runCatchingExceptions(GuardedWork work, void* context) {
    try {
        work(context);
        return 0;
    } catch (...) {
        return kFaultCppException;
    }
}

}  // namespace

std::uint32_t RunGuarded(GuardedWork work, void* context) {
    GuardFrame frame;
    frame.outer = innermostFrame;
    frame.code = 0;
    const bool outermost = frame.outer == nullptr;
    if (outermost)
        attachAltStack();
    installHandlers();
    innermostFrame = &frame;

    std::uint32_t code;
    if (sigsetjmp(frame.jump, 1) == 0)
        code = runCatchingExceptions(work, context);
    else
        code = frame.code;

    innermostFrame = frame.outer;
    removeHandlers();
    if (outermost)
        detachAltStack();
    return code;
}

}  // namespace quill
