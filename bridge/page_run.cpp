// page_run.cpp — RunPage: the processing call for one page, in the caller's storage.
//
//   quill::RunPage(place, settings, run)
//
// The operation text is built for the page's depth before the exchange normalises it, so
// a 4-bit grey page still gets the property lines of a grey page. Everything from reading
// the depth to recording the exchange's error runs under a fault guard; the operation text
// is held outside the guarded work, so it is freed after a jump too. While the page runs,
// the thread's errors are captured into the run: the first one stays, as in the error
// state, and its trace lines come where they always did, before "Quill processing took".
#include "bridge/page_run.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bridge/allocation.h"
#include "bridge/fault_guard.h"
#include "bridge/operation_text.h"
#include "platform/ticks.h"
#include "toolkit/trace.h"

namespace quill {
namespace {

struct PageWork {
    HDIB* place;
    const char* settings;
    PageRun* run;
    char* ops;
};

void resetRun(PageRun& run) {
    run.result = 0;
    run.error = ErrorRecord{};
    run.resultText[0] = '\0';
    run.pageWasBlank = 0;
    run.patchCode = 0;
    run.milliseconds = 0;
}

const char* withoutLeadingBlanks(const char* settings) {
    if (settings == nullptr)
        return nullptr;
    while (*settings == ' ')
        ++settings;
    return settings;
}

void runGuarded(void* context) {
    PageWork* work = static_cast<PageWork*>(context);
    PageRun& run = *work->run;
    const int depth = DIB_Depth(*work->place);
    const std::size_t size = OperationTextSize(work->settings);
    work->ops = static_cast<char*>(AllocateBlock(size));
    if (work->ops == nullptr) {
        RecordError(kErrNoMemory, "Quill_Process");
        return;
    }
    std::memset(work->ops, 0, size);
    WriteOperationText(work->ops, depth, work->settings);

    int errorCode = 0;
    const char* errorText = nullptr;
    const std::uint32_t start = platform::GetTickCount();
    run.result = ExchangePageInto(work->place, work->ops, &run.pageWasBlank, &run.patchCode, run.resultText,
                                  kQuillResultTextSize, &errorCode, &errorText, run.texts);
    if (errorCode != 0)
        RecordError(errorCode, errorText);
    run.milliseconds = static_cast<int>(platform::GetTickCount() - start);
    Toolkit_Trace("Quill processing took [%dms]\n", run.milliseconds);
}

}  // namespace

int RunPage(HDIB* place, const char* settings, PageRun& run) {
    // Printed as Windows prints a pointer, so traces from both systems compare line by line.
    Toolkit_Trace("Quill_Process(0x%016" PRIXPTR ")\n", reinterpret_cast<std::uintptr_t>(*place));
    resetRun(run);
    ErrorCapture capture(run.error);
    PageWork work{place, withoutLeadingBlanks(settings), &run, nullptr};
    const std::uint32_t fault = RunGuarded(runGuarded, &work);
    if (fault != 0) {
        std::snprintf(run.texts.fault, sizeof run.texts.fault, "exception 0x%08x in Quill_Process\n", fault);
        RecordError(kErrQuill, run.texts.fault);
    }
    FreeBlock(work.ops);
    // An engine that faulted while writing may have left the text without its terminator.
    run.resultText[kQuillResultTextSize - 1] = '\0';
    return run.result;
}

}  // namespace quill
