// process.cpp — the viewer's processing call: one page run into the process-wide places.
//
//   Quill_Process(place)   runs the page in *place through the engine with the held
//                          settings line; 1 when the engine's output stands in *place, 0
//                          with the error recorded in the calling thread's error state
//   Quill_GetResultText()  the result text the last call left
//
// The work is quill::RunPage's; the one run record here is the process-wide result places
// (result text, page-was-blank and patch-code bytes). The page's error was traced where it
// happened and goes into the thread's error state afterwards, unless one is held already.
#include "bridge/page_run.h"
#include "bridge/operation_text.h"
#include "bridge/quill.h"

namespace {

quill::PageRun lastRun;

}  // namespace

int Quill_Process(HDIB* place) {
    const int result = quill::RunPage(place, quill::HeldSettings(), lastRun);
    KeepFirstError(lastRun.error);
    return result;
}

const char* Quill_GetResultText() { return lastRun.resultText; }
