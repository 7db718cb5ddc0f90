// error_state.h — one error per thread: a code, a text, and the report box.
//
//   CurrentErrorState()       the calling thread's entry, made most recently used
//   RecordError(code, text)   records unless an error is already held (bridge entry point)
//   RecordToolkitError(...)   the same for the toolkit's own operations, without the entry line
//   ClearError()              code 0, text "Success - No error."
//   ReportLastError(context)  shows the held error with a context line, then clears it
//   ErrorBox(message)         the report box: caption "Application", information icon, OK
//   ErrorFormat(code)         the code's message format
//   ErrorCapture              while it lives, the thread's errors go into a record of the
//                             caller's instead of the table
//   KeepFirstError(record)    puts a captured error in the thread's entry, as recording
//                             it would have, without tracing it a second time
//
// The entries live in one process-wide table of 16, most recently used first; a thread
// not in the table takes over the least recently used entry. A lock guards the table so
// pages can be processed on several threads. A capture keeps one page's first error with
// the page, whichever thread runs it; its trace lines are written as they happen.
#pragma once

#include <cstdint>

constexpr int kErrorTextMax = 300;
constexpr int kErrorStateCount = 16;
constexpr int kErrorCodeCount = 89;

struct ErrorState {
    std::uint32_t threadId;
    std::int32_t code;
    char text[kErrorTextMax + 1];
};

// An error kept outside the table: the code and the message as an entry would hold them.
struct ErrorRecord {
    std::int32_t code = 0;
    char text[kErrorTextMax + 1] = "";
};

ErrorState* CurrentErrorState();
int RecordError(int code, const char* text);
int RecordToolkitError(int code, const char* text);
void ClearError();
void ReportLastError(const char* context);
void ErrorBox(const char* message);
const char* ErrorFormat(int code);
void KeepFirstError(const ErrorRecord& record);

// Captures nest: the innermost one of the thread takes the errors.
class ErrorCapture {
public:
    explicit ErrorCapture(ErrorRecord& into);
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

private:
    ErrorRecord* outer_;
};

// The codes that this system's roads record.
enum ErrorCode : int {
    kErrNone = 0,
    kErrFileNotFound = 33,
    kErrAccessDenied = 34,
    kErrNoMemory = 35,
    kErrTiff = 41,
    kErrPdfMessage = 42,
    kErrReadingFile = 45,
    kErrUnknownFormat = 51,
    kErrWrongImageType = 52,
    kErrFailure = 58,
    kErrPdfPassword = 69,
    kErrPdfUnsupported = 70,
    kErrPdfFormat = 71,
    kErrPdfInvalid = 72,
    kErrPdfCompression = 73,
    kErrQuill = 86,
    kErrInvalidDpi = 88,
};
