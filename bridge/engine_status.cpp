// engine_status.cpp — an engine status as an error code and the argument for its message.
//
//   Quill_MapEngineResult(status, name, code, text)
//
// The engine's statuses name what was wrong with the page it was given; the codes here are
// the ones the error table turns into the user's message. Statuses without a row of their
// own become code 86 with the call's name and the number, kept in one process-wide buffer
// that the next such call overwrites.
#include <cstdio>

#include "bridge/quill.h"
#include "engine/quillon.h"
#include "toolkit/error_state.h"

namespace {

constexpr int kStatusTextSize = 64;
char statusText[kStatusTextSize];

}  // namespace

void Quill_MapEngineResult(int status, const char* name, int* code, const char** text) {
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
