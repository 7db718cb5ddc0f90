// engine_init.cpp — starting the engine and keeping its version text.
//
//   Quill_Init()             Quillon_Init with a default block, then Quillon_GetVersion
//   Quill_GetVersionText()   the kept version text ("" before Quill_Init)
//
// The version is read whatever the initialisation returned, so the main window can always
// show which engine it talks to. A failed initialisation is recorded and gives 0.
#include <cstdio>

#include "bridge/quill.h"
#include "engine/quillon.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace {

char versionText[kQuillVersionTextSize];

}  // namespace

int Quill_Init() {
    QuillonInit block{};
    block.size = static_cast<int32_t>(sizeof block);
    const int status = Quillon_Init(block);

    versionText[0] = '\0';
    if (Quillon_GetVersion(versionText, kQuillVersionTextSize) < 0)
        versionText[0] = '\0';
    // The engine promises a terminator; the last byte makes sure of it.
    versionText[kQuillVersionTextSize - 1] = '\0';
    Toolkit_Trace("Quillon Version: %s\n", versionText);

    if (status < 0) {
        char text[kQuillVersionTextSize];
        std::snprintf(text, sizeof text, "Quillon_Init => %d", status);
        RecordError(kErrQuill, text);
        return 0;
    }
    return 1;
}

const char* Quill_GetVersionText() { return versionText; }
