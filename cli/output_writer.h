// output_writer.h — writing the before and after pages, and reading back why it failed.
//
//   SavePagePng(dib, path, overwrite, failure)   one PNG file; false with the failure
//   DocumentOutput                                one multi-page TIFF per input, opened at
//                                                 its first page, finished by finish()
//
// A failure is the toolkit's recorded code and message, as the writers leave them in the
// calling thread's error state.
#pragma once

#include <string>

#include "toolkit/dib.h"

struct TiffOutput;

struct WriteFailure {
    int code = 0;
    std::string text;
};

bool SavePagePng(HDIB dib, const std::string& path, bool overwrite, WriteFailure& failure);

class DocumentOutput {
public:
    DocumentOutput(std::string path, bool overwrite);
    ~DocumentOutput();  // drops a file that was not finished
    DocumentOutput(const DocumentOutput&) = delete;
    DocumentOutput& operator=(const DocumentOutput&) = delete;

    // After one failure the file is dropped and every later page reports that failure.
    bool add(HDIB dib, WriteFailure& failure);
    // Puts the file in place; true also when no page was added (nothing is written then),
    // false when it failed now or a page failed before (the file is not written at all).
    bool finish(WriteFailure& failure);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool overwrite_;
    TiffOutput* out_ = nullptr;
    WriteFailure broken_;
};
