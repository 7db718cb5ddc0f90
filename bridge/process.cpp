// process.cpp — the processing call: operation text, timing, page exchange, fault guard.
//
//   Quill_Process(place)   runs the page in *place through the engine; 1 when the engine's
//                          output stands in *place, 0 with the error recorded
//   Quill_GetResultText()  the result text the last call left
//
// The operation text is built for the page's depth before the exchange normalises it, so
// a 4-bit grey page still gets the property lines of a grey page. Everything from reading
// the depth to recording the exchange's error runs under a fault guard; its resources live
// in the run record, so the handler can free them after a jump.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bridge/allocation.h"
#include "bridge/fault_guard.h"
#include "bridge/operation_text.h"
#include "bridge/quill.h"
#include "platform/ticks.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace {

constexpr int kFaultMessageSize = 128;

unsigned char pageWasBlank;
unsigned char patchCode;
char resultText[kQuillResultTextSize];

struct ProcessRun {
    HDIB* place;
    char* ops;
    int result;
};

void processGuarded(void* context) {
    ProcessRun* run = static_cast<ProcessRun*>(context);
    const int depth = DIB_Depth(*run->place);
    const char* settings = quill::HeldSettings();
    const std::size_t size = quill::OperationTextSize(settings);
    run->ops = static_cast<char*>(quill::AllocateBlock(size));
    if (run->ops == nullptr) {
        RecordError(kErrNoMemory, "Quill_Process");
        return;
    }
    std::memset(run->ops, 0, size);
    quill::WriteOperationText(run->ops, depth, settings);

    int errorCode = 0;
    const char* errorText = nullptr;
    const std::uint32_t start = platform::GetTickCount();
    run->result = Quill_ExchangePage(run->place, run->ops, &pageWasBlank, &patchCode,
                                     resultText, kQuillResultTextSize, &errorCode, &errorText);
    if (errorCode != 0)
        RecordError(errorCode, errorText);
    Toolkit_Trace("Quill processing took [%dms]\n",
                  static_cast<int>(platform::GetTickCount() - start));
}

}  // namespace

int Quill_Process(HDIB* place) {
    // Printed as Windows prints a pointer, so traces from both systems compare line by line.
    Toolkit_Trace("Quill_Process(0x%016" PRIXPTR ")\n", reinterpret_cast<std::uintptr_t>(*place));
    // A call that fails before the engine leaves no text of an earlier page behind.
    resultText[0] = '\0';
    ProcessRun run {place, nullptr, 0};
    const std::uint32_t fault = quill::RunGuarded(processGuarded, &run);
    if (fault != 0) {
        char message[kFaultMessageSize];
        std::snprintf(message, sizeof message, "exception 0x%08x in Quill_Process\n", fault);
        RecordError(kErrQuill, message);
    }
    quill::FreeBlock(run.ops);
    return run.result;
}

const char* Quill_GetResultText() {
    // An engine that faulted while writing may have left the text without its terminator.
    resultText[kQuillResultTextSize - 1] = '\0';
    return resultText;
}
