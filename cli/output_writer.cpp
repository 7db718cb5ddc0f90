// output_writer.cpp — PNG pages and multi-page TIFF documents through the toolkit writers.
#include "cli/output_writer.h"

#include "toolkit/error_state.h"
#include "toolkit/writers/png_writer.h"
#include "toolkit/writers/tiff_writer.h"

namespace {

// Connects the toolkit's per-thread error state with WriteFailure: each operation clears that
// state, calls a writer and, on failure, copies the code and text out through this function, whose
// fixed false serves as the caller's result. DocumentOutput owns one TIFF handle from its first
// page until it is closed or discarded.
bool recordedFailure(WriteFailure& failure) {
    const ErrorState* state = CurrentErrorState();
    failure.code = state->code;
    failure.text = state->text;
    return false;
}

int saveFlags(bool overwrite) { return overwrite ? kSaveOverwrite : 0; }

}  // namespace

bool SavePagePng(HDIB dib, const std::string& path, bool overwrite, WriteFailure& failure) {
    // Keeps an older error on this thread from being reported as this one's.
    ClearError();
    if (DIB_SavePng(dib, path.c_str(), saveFlags(overwrite)))
        return true;
    return recordedFailure(failure);
}

DocumentOutput::DocumentOutput(std::string path, bool overwrite) : path_(std::move(path)), overwrite_(overwrite) {}

DocumentOutput::~DocumentOutput() { TiffOutput_Discard(out_); }

bool DocumentOutput::add(HDIB dib, WriteFailure& failure) {
    if (broken_.code != 0) {
        failure = broken_;
        return false;
    }
    ClearError();
    // Opening waits for the first page, so an input without pages creates no output.
    if (!out_)
        out_ = TiffOutput_Open(path_.c_str(), saveFlags(overwrite_));
    if (out_ && TiffOutput_AddPage(out_, dib))
        return true;
    recordedFailure(broken_);
    TiffOutput_Discard(out_);
    // Cleared so that the destructor does not discard the same handle twice.
    out_ = nullptr;
    failure = broken_;
    return false;
}

bool DocumentOutput::finish(WriteFailure& failure) {
    if (broken_.code != 0) {
        failure = broken_;
        return false;
    }
    if (!out_)
        return true;
    ClearError();
    TiffOutput* out = out_;
    // Ownership ends before the close, so the destructor leaves the handle alone whether or not
    // closing succeeds.
    out_ = nullptr;
    if (TiffOutput_Close(out))
        return true;
    return recordedFailure(failure);
}
