// exchange.cpp — one page through the engine.
//
//   quill::ExchangePageInto(place, ops, pageWasBlank, patchCode, result, size, code, text,
//                           texts)
//   Quill_ExchangePage(place, ops, pageWasBlank, patchCode, result, size, code, text)
//
// The page is normalised, described to the engine by a table of addresses of its own rows
// (the pixels are never copied on the way in), and the engine's output is copied back row
// by row, into the same bitmap when width, height and depth are unchanged and into a new
// one otherwise. The engine call and its two trace lines run under a fault guard; once the
// engine has been called, whatever happens, the row table is freed, the bitmap unlocked and
// the engine's image released exactly once. Failures come back as a code and a text for the
// caller to record; a text that has to be formatted goes into the caller's ErrorTexts, or,
// for Quill_ExchangePage, into process-wide ones.
#include <cstdio>

#include "bridge/allocation.h"
#include "bridge/fault_guard.h"
#include "bridge/page_run.h"
#include "bridge/quill.h"
#include "bridge/result_reading.h"
#include "engine/quillon.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace {

quill::ErrorTexts exchangeTexts;

constexpr const char* kEngineCallName = "Quillon_ProcessPage";

// What the guarded engine call needs; the call leaves its status here.
struct EngineCall {
    const char* ops;
    char* result;
    int resultSize;
    const QuillonImage* in;
    QuillonImage* out;
    int status;
};

void callEngine(void* context) {
    EngineCall* call = static_cast<EngineCall*>(context);
    call->status =
        Quillon_ProcessPage(call->ops, call->result, call->resultSize, call->in, call->out, 0, 0, 0, 0, 0, 0);
    // An engine that fills the buffer without a terminator must not be read past its end.
    call->result[call->resultSize - 1] = '\0';
    Toolkit_Trace("Quillon_ProcessPage => %d, '%s'\n", call->status, call->result);
    Toolkit_Trace("image_out.width=%d, .height=%d, .bpp=%d\n", call->out->width, call->out->height, call->out->bpp);
}

void describePage(HDIB dib, QuillonImage* in) {
    in->height = DIB_Height(dib);
    in->width = DIB_Width(dib);
    in->bpp = DIB_Depth(dib);
    in->samplesPerPixel = DIB_SamplesPerPixel(dib);
    in->bytesPerRow = DIB_RowBytes(dib);
    in->xDpi = static_cast<int32_t>(DIB_XResolution(dib) + 0.5);
    in->yDpi = static_cast<int32_t>(DIB_YResolution(dib) + 0.5);
}

// Rows of the locked bitmap, top first; null when the table cannot be allocated.
unsigned char** rowTable(HDIB dib, int height) {
    auto** rows =
        static_cast<unsigned char**>(quill::AllocateBlock(static_cast<std::size_t>(height) * sizeof(unsigned char*)));
    if (rows == nullptr)
        return nullptr;
    for (int row = 0; row < height; ++row)
        rows[row] = DIB_RowPointer(dib, row);
    return rows;
}

// Copies the engine's output into the caller's bitmap, replacing it when the output's
// size or depth differs; 1 when the output stands in the caller's place.
int writeBack(HDIB* place, const QuillonImage& in, const QuillonImage& out, int* errorCode, const char** errorText) {
    if (out.width != in.width || out.height != in.height || out.bpp != in.bpp) {
        DIB_Free(*place);
        *place = DIB_Allocate(out.bpp, out.width, out.height);
        if (*place == nullptr) {
            *errorCode = kErrNoMemory;
            *errorText = "Quillon:DIB_Allocate";
            return 0;
        }
    }
    for (int row = 0; row < out.height; ++row)
        DIB_WriteRow(*place, row, out.rows[row]);
    DIB_SetResolution(*place, out.xDpi, out.yDpi);
    return 1;
}

}  // namespace

int quill::ExchangePageInto(HDIB* place, const char* ops, unsigned char* pageWasBlank, unsigned char* patchCode,
                            char* result, int resultSize, int* errorCode, const char** errorText, ErrorTexts& texts) {
    *pageWasBlank = 0;
    *patchCode = 0;
    result[0] = '\0';
    *errorCode = 0;
    *errorText = nullptr;

    if (!Quill_NormalizeImage(place)) {
        *errorCode = kErrNoMemory;
        *errorText = "Quillon";
        return 0;
    }
    HDIB dib = *place;
    QuillonImage in{};
    describePage(dib, &in);

    platform::GlobalLock(dib);
    unsigned char** rows = rowTable(dib, in.height);
    if (rows == nullptr) {
        platform::GlobalUnlock(dib);
        *errorCode = kErrNoMemory;
        *errorText = "Quillon";
        return 0;
    }
    in.rows = rows;

    QuillonImage out{};
    Toolkit_Trace("Quill ops='%s'\n", ops);
    EngineCall call{ops, result, resultSize, &in, &out, QUILLON_OK};
    const std::uint32_t fault = quill::RunGuarded(callEngine, &call);

    quill::FreeBlock(rows);
    platform::GlobalUnlock(dib);

    int outcome = 0;
    if (fault != 0) {
        std::snprintf(texts.fault, sizeof texts.fault, "exception 0x%08x inside Quillon_ProcessPage\n", fault);
        *errorCode = kErrQuill;
        *errorText = texts.fault;
    } else if (call.status != QUILLON_OK) {
        MapEngineResultInto(call.status, kEngineCallName, errorCode, errorText, texts.status);
    } else {
        if (!quill::ReadEngineResult(result, pageWasBlank, patchCode)) {
            *errorCode = kErrQuill;
            *errorText = "JSON parse failed";
        }
        outcome = writeBack(place, in, out, errorCode, errorText);
    }
    Quillon_ReleaseImage(&out);
    return outcome;
}

int Quill_ExchangePage(HDIB* place, const char* ops, unsigned char* pageWasBlank, unsigned char* patchCode,
                       char* result, int resultSize, int* errorCode, const char** errorText) {
    return quill::ExchangePageInto(place, ops, pageWasBlank, patchCode, result, resultSize, errorCode, errorText,
                                   exchangeTexts);
}
