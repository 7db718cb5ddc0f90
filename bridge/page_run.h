// page_run.h — one page through the engine with everything it leaves in the caller's hands.
//
//   RunPage(place, settings, run)        the whole processing call for one page: operation
//                                        text, page exchange, timing, both fault guards;
//                                        1 when the engine's output stands in *place
//   ExchangePageInto(place, ops, ...)    the page exchange, with its message texts formatted
//                                        into the caller's ErrorTexts
//   MapEngineResultInto(status, ...)     an engine status as a code and argument text, the
//                                        numbered text formatted into the caller's buffer
//
// Quill_Process, Quill_ExchangePage and Quill_MapEngineResult are these calls with the
// process-wide places the viewer reads. RunPage touches no buffer of the process: the
// result text, the findings, the time and the page's first error all land in the PageRun,
// so pages may run on several threads at once. Errors are still recorded the one way, with
// their trace lines where they happen; the run's error capture keeps them with the page.
#pragma once

#include <cstdint>

#include "bridge/quill.h"
#include "toolkit/error_state.h"

namespace quill {

constexpr int kStatusTextSize = 64;
constexpr int kFaultMessageSize = 128;

// Where an error's argument text is formatted while the page runs.
struct ErrorTexts {
    char status[kStatusTextSize] = "";
    char fault[kFaultMessageSize] = "";
};

struct PageRun {
    int result = 0;                              // what RunPage returned
    ErrorRecord error;                           // the page's first error, as the error state holds it
    char resultText[kQuillResultTextSize] = "";  // the engine's result text, terminated
    unsigned char pageWasBlank = 0;
    unsigned char patchCode = 0;
    int milliseconds = 0;  // the page exchange alone
    ErrorTexts texts;
};

// `settings` as typed (leading blanks are skipped, as Quill_LoadSettings does), or null for
// no line at all.
int RunPage(HDIB* place, const char* settings, PageRun& run);

int ExchangePageInto(HDIB* place, const char* ops, unsigned char* pageWasBlank, unsigned char* patchCode, char* result,
                     int resultSize, int* errorCode, const char** errorText, ErrorTexts& texts);
void MapEngineResultInto(int status, const char* name, int* code, const char** text,
                         char (&statusText)[kStatusTextSize]);

}  // namespace quill
