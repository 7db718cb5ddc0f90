// fault_test.cpp — faults inside the engine call and elsewhere in Quill_Process end in
// code 86 with their message, leak nothing, and leave the bridge ready for the next page.
#include <csignal>
#include <cstdio>
#include <string>

#include "bridge/fault_guard.h"
#include "bridge/quill.h"
#include "bridge_fixtures.h"
#include "platform/memory.h"

namespace {

using test_engine::Calls;
using test_engine::Fault;
using test_engine::Script;

// The faults the scripted engine can raise, each with the code the guard must report. Signals and
// C++ exceptions both end up as Windows-style exception codes.
const struct {
    Fault fault;
    unsigned code;
} kFaults[] = {
    {Fault::NullWrite, 0xC0000005},
    {Fault::DivideByZero, 0xC0000094},
    {Fault::Throw, 0xE06D7363},
};

// The format must take exactly one unsigned value. Expected texts keep the newline at the end of
// the format, because the bridge's own message has it too.
std::string Message(const char* format, unsigned code) {
    char text[128];
    std::snprintf(text, sizeof text, format, code);
    return text;
}

// Six pixels of three bytes, so x runs from 0 to 17 in each of the three rows.
HDIB Page() {
    return MakeDib({kPixelRgb, 24}, 6, 3, [](int x, int y) { return std::uint8_t(x + y); });
}

// A next page, with a well-behaved engine, must go through.
void ExpectNextPageWorks() {
    // The reset removes the scripted fault and sets the counters back, so the release count of 1
    // below belongs to this page alone.
    test_engine::Reset();
    ClearError();
    HDIB dib = Page();
    EXPECT_EQ(Quill_Process(&dib), 1);
    EXPECT_EQ(CurrentErrorState()->code, 0);
    EXPECT_EQ(Calls().release, 1);
    DIB_Free(dib);
}

using FaultTest = BridgeTest;

// After a fault the page must be as usable as after an ordinary failure: same handle, no lock
// left, output released once. The loop then sends a good page through before the next fault, so
// damage left by one kind of fault shows up at once.
TEST_F(FaultTest, FaultInsideTheEngineCall) {
    Quill_LoadSettings("");
    for (const auto& f : kFaults) {
        SCOPED_TRACE(f.code);
        test_engine::Reset();
        ClearError();
        Script().processFault = f.fault;
        HDIB dib = Page();
        HDIB before = dib;
        EXPECT_EQ(Quill_Process(&dib), 0);
        EXPECT_EQ(ErrorCode(), kErrQuill);
        EXPECT_EQ(ErrorText(), "Quill: " + Message("exception 0x%08x inside Quillon_ProcessPage\n", f.code));
        // A fault in the engine does not cost the caller the bitmap, which still has to be freed
        // here.
        EXPECT_EQ(dib, before);
        EXPECT_EQ(platform::GlobalLockCount(dib), 0);
        EXPECT_EQ(Calls().process, 1);
        EXPECT_EQ(Calls().release, 1);
        EXPECT_EQ(Calls().outstandingOutputs, 0);
        DIB_Free(dib);
        ExpectNextPageWorks();
    }
}

// Calls the exchange directly, without Quill_Process around it. The fault is therefore caught
// within the exchange, which returns 0 and fills code and text like any other failure.
TEST_F(FaultTest, FaultInsideTheEngineCallSeenByTheExchange) {
    Script().processFault = Fault::DivideByZero;
    HDIB dib = Page();
    unsigned char blank = 0, patch = 0;
    char result[kQuillResultTextSize];
    int code = 0;
    const char* text = nullptr;
    EXPECT_EQ(Quill_ExchangePage(&dib, "", &blank, &patch, result, sizeof result, &code, &text), 0);
    EXPECT_EQ(code, kErrQuill);
    EXPECT_STREQ(text, "exception 0xc0000094 inside Quillon_ProcessPage\n");
    EXPECT_EQ(Calls().release, 1);
    DIB_Free(dib);
}

// Here the page itself was processed and the fault comes while its output is given back. It is
// reported under Quill_Process, not Quillon_ProcessPage, so the message tells which of the two
// calls failed. The release count of 1 shows that the call is not tried again.
TEST_F(FaultTest, FaultInsideReleaseImage) {
    Quill_LoadSettings("");
    for (const auto& f : kFaults) {
        SCOPED_TRACE(f.code);
        test_engine::Reset();
        ClearError();
        Script().releaseFault = f.fault;
        HDIB dib = Page();
        EXPECT_EQ(Quill_Process(&dib), 0);
        EXPECT_EQ(ErrorCode(), kErrQuill);
        EXPECT_EQ(ErrorText(), "Quill: " + Message("exception 0x%08x in Quill_Process\n", f.code));
        EXPECT_EQ(Calls().release, 1);
        EXPECT_EQ(Calls().outstandingOutputs, 0);
        // The fault leaves the normal path early, yet the bitmap must not stay locked.
        EXPECT_EQ(platform::GlobalLockCount(dib), 0);
        DIB_Free(dib);
        ExpectNextPageWorks();
    }
}

// A guard inside a guard must end its own fault only. The outer function goes on after it, then
// raises a different fault, which shows that the outer guard is active again and reports its own
// code.
TEST_F(FaultTest, GuardsNestAndPutThePreviousHandlersBack) {
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);

    struct Work {
        // Starts at 1, which is neither a fault code nor the 0 of a clean run, so a guard that
        // never ran would be noticed.
        std::uint32_t inner = 1;
        bool afterInner = false;
    } work;
    const std::uint32_t outer = quill::RunGuarded(
        [](void* context) {
            // The function passed to the guard captures nothing, so its results have to travel
            // through the context pointer.
            auto* w = static_cast<Work*>(context);
            w->inner = quill::RunGuarded([](void*) { test_engine::RaiseFault(Fault::NullWrite); }, nullptr);
            w->afterInner = true;
            test_engine::RaiseFault(Fault::DivideByZero);
        },
        &work);
    EXPECT_EQ(work.inner, 0xC0000005u);
    EXPECT_TRUE(work.afterInner);
    EXPECT_EQ(outer, 0xC0000094u);
    // Zero means no fault, and no code from the earlier runs may linger.
    EXPECT_EQ(quill::RunGuarded([](void*) {}, nullptr), 0u);

    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    // SA_SIGINFO decides which form of handler is installed, so the handler address alone would
    // not prove that the old state is back.
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
}

// Recurses until the stack runs out: the limit is far beyond any stack, and volatile so
// the compiler cannot see that.
volatile int recursionLimit = 1 << 30;

// Each call keeps a 4096-byte buffer, so a stack of 8 MB lasts for about 2000 calls.
int Deeper(int depth) {
    volatile char filler[4096];
    filler[0] = static_cast<char>(depth);
    if (depth > recursionLimit)
        return 0;
    // The addition after the call keeps it from being a tail call, which could run as a loop
    // without using up the stack.
    return Deeper(depth + 1) + filler[0];
}

// An exhausted stack has no room for a signal handler, so this passes only if the guard's handler
// runs on a stack of its own. The code is the same as for a write through null.
TEST_F(FaultTest, StackOverflowIsCaught) {
    const std::uint32_t code = quill::RunGuarded([](void*) { Deeper(0); }, nullptr);
    EXPECT_EQ(code, 0xC0000005u);
}

}  // namespace
