// engine_call.h — one page through the bridge, as the viewer's processing step runs it,
// keeping the engine's result text for the report.
//
//   ProcessWithEngine(place)   clears the error state, builds the operation text from the
//                              page's depth and the held settings line, runs the page
//                              exchange and records its error; the engine's output stands
//                              in *place afterwards, as with Quill_Process
//
// Quill_Process keeps its result text in process-wide places, and the exchange formats
// some error texts into process-wide buffers, so the exchange runs under one lock: pages
// load, convert and write in parallel, and meet the engine one at a time. The time taken
// is that of the exchange alone, not the wait for the lock.
#pragma once

#include <string>

#include "toolkit/dib.h"

struct EngineOutcome {
    bool ok = false;       // the engine's output stands in the caller's place
    int milliseconds = 0;
    int errorCode = 0;     // the calling thread's error after the call (0: none)
    std::string errorText;
    std::string resultText;
};

EngineOutcome ProcessWithEngine(HDIB* place);
