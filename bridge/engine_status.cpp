// engine_status.cpp — an engine status as an error code and the argument for its message.
//
//   quill::MapEngineResultInto(status, name, code, text, statusText)
//   Quill_MapEngineResult(status, name, code, text)
//
// The engine's statuses name what was wrong with the page it was given; the codes here are
// the ones the error table turns into the user's message. Statuses without a row of their
// own become code 86 with the call's name and the number, formatted into the caller's
// buffer; Quill_MapEngineResult's is one process-wide buffer that the next such call
// overwrites.
#include <cstdio>

#include "bridge/page_run.h"
#include "bridge/quill.h"
#include "engine/quillon.h"
#include "toolkit/error_state.h"

namespace {

char statusText[quill::kStatusTextSize];

}  // namespace

void quill::MapEngineResultInto(int status, const char* name, int* code, const char** text,
                                char (&statusText)[kStatusTextSize]) {
    switch (status) {
    case QUILLON_OK:
        return;
    case QUILLON_ERR_MEMORY:
        *code = kErrNoMemory;
        *text = name;
        return;
    case QUILLON_ERR_DEPTH:
        *code = kErrWrongImageType;
        *text = "Quillon (pixeltype or depth?)";
        return;
    case QUILLON_ERR_DPI:
        *code = kErrInvalidDpi;
        *text = "Quillon - invalid DPI";
        return;
    case QUILLON_ERR_SIZE:
        *code = kErrWrongImageType;
        *text = "Quillon - invalid width or height";
        return;
    case QUILLON_ERR_ROWS:
    case QUILLON_ERR_SAMPLES:
        *code = kErrWrongImageType;
        *text = "Quillon - bad linewidth or bad channel";
        return;
    default:
        std::snprintf(statusText, sizeof statusText, "%s => %d", name ? name : "", status);
        *code = kErrQuill;
        *text = statusText;
        return;
    }
}

void Quill_MapEngineResult(int status, const char* name, int* code, const char** text) {
    quill::MapEngineResultInto(status, name, code, text, statusText);
}
