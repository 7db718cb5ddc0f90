// engine_call.cpp — ProcessWithEngine: the steps of Quill_Process with a result buffer of
// the caller's own.
//
// The operation text comes from the bridge's own builder and the held settings line, so
// the engine sees exactly what the viewer would send. The exchange runs under the bridge's
// fault guard: a fault outside the engine call is recorded with the text Quill_Process
// gives it.
#include "cli/engine_call.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <vector>

#include "bridge/fault_guard.h"
#include "bridge/operation_text.h"
#include "bridge/quill.h"
#include "platform/ticks.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace {

constexpr int kFaultMessageSize = 128;

std::mutex exchangeLock;

// Lives outside the guarded work, so a jump out of it loses nothing.
struct Exchange {
    HDIB* place;
    const char* ops;
    unsigned char pageWasBlank;
    unsigned char patchCode;
    char result[kQuillResultTextSize];
    int outcome;
};

void exchangeGuarded(void* context) {
    auto* exchange = static_cast<Exchange*>(context);
    int errorCode = 0;
    const char* errorText = nullptr;
    exchange->outcome = Quill_ExchangePage(exchange->place, exchange->ops, &exchange->pageWasBlank,
                                           &exchange->patchCode, exchange->result,
                                           kQuillResultTextSize, &errorCode, &errorText);
    if (errorCode != 0) RecordError(errorCode, errorText);
}

std::vector<char> operationText(HDIB dib) {
    const char* settings = quill::HeldSettings();
    std::vector<char> ops(quill::OperationTextSize(settings), '\0');
    quill::WriteOperationText(ops.data(), DIB_Depth(dib), settings);
    return ops;
}

}  // namespace

EngineOutcome ProcessWithEngine(HDIB* place) {
    EngineOutcome outcome;
    ClearError();
    Toolkit_Trace("Quill_Process(0x%016" PRIXPTR ")\n", reinterpret_cast<std::uintptr_t>(*place));
    const std::vector<char> ops = operationText(*place);
    Exchange exchange{place, ops.data(), 0, 0, {}, 0};
    {
        std::lock_guard<std::mutex> lock(exchangeLock);
        const std::uint32_t start = platform::GetTickCount();
        const std::uint32_t fault = quill::RunGuarded(exchangeGuarded, &exchange);
        if (fault != 0) {
            char message[kFaultMessageSize];
            std::snprintf(message, sizeof message, "exception 0x%08x in Quill_Process\n", fault);
            RecordError(kErrQuill, message);
        }
        const std::uint32_t elapsed = platform::GetTickCount() - start;
        outcome.milliseconds = static_cast<int>(elapsed);
        Toolkit_Trace("Quill processing took [%dms]\n", outcome.milliseconds);
    }
    outcome.ok = exchange.outcome != 0;
    outcome.resultText = exchange.result;
    const ErrorState* state = CurrentErrorState();
    outcome.errorCode = state->code;
    outcome.errorText = state->text;
    return outcome;
}
