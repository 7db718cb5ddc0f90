// quill.h — the processing bridge between the viewer (or the command-line tool) and the engine.
//
//   Quill_Init()                  initialises the engine and keeps its version text
//   Quill_GetVersionText()        the engine's version text (at most 63 characters)
//   Quill_LoadSettings(line)      keeps one process-wide copy of the settings line
//   Quill_Process(place)          runs the page in *place through the engine; the engine's
//                                 output stands in *place afterwards (1), or 0 with an error
//   Quill_GetResultText()         the engine's result text of the last Quill_Process, as it
//                                 came ("" when the engine was not reached)
//   Quill_ExchangePage(...)       one engine call: normalise, describe, call, read, write back
//   Quill_NormalizeImage(place)   brings a bitmap to 1-bit, 8-bit grey or 24-bit RGB
//   Quill_MapEngineResult(...)    an engine status as an error code and argument text
//
// Quill_Process, Quill_ExchangePage and Quill_MapEngineResult keep their results in
// process-wide places, for the viewer's one thread; page_run.h has the same work with every
// result in the caller's storage, for programs that run pages on several threads.
#pragma once

#include "toolkit/dib.h"

int Quill_Init();
const char* Quill_GetVersionText();
int Quill_LoadSettings(const char* line);
int Quill_Process(HDIB* place);
const char* Quill_GetResultText();
int Quill_ExchangePage(HDIB* place, const char* ops, unsigned char* pageWasBlank, unsigned char* patchCode,
                       char* result, int resultSize, int* errorCode, const char** errorText);
int Quill_NormalizeImage(HDIB* place);
void Quill_MapEngineResult(int status, const char* name, int* code, const char** text);

constexpr int kQuillVersionTextSize = 64;
constexpr int kQuillResultTextSize = 2048;
