// error_state.cpp — the per-thread error state, error recording and the report box.
//
//   CurrentErrorState, RecordError, RecordToolkitError, ClearError, ReportLastError, ErrorBox,
//   ErrorCapture, KeepFirstError
//
// The 16 entries stay where they are in memory, so the address CurrentErrorState hands out
// keeps pointing at the thread's entry; the most-recently-used order is kept in a separate
// list of entry numbers. Moving an entry to the front of that list is the same as walking
// it forward by swaps: the entries before it move back by one, the others keep their order.
// A thread not in the list takes the last (least recently used) entry and starts afresh.
//
// A thread that runs under a capture records into the capture's record, which only that
// thread touches, so the table and its lock are left alone; the trace lines are the same.
//
// One lock guards the list and every read-modify-write of an entry, so pages may be
// processed on several threads. The report box is shown without the lock held: while it
// is open, a nested command may record and report errors of its own.
#include "toolkit/error_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/services.h"
#include "toolkit/trace.h"

namespace {

constexpr int kMessageMax = 511;
constexpr int kContextMax = 256;
constexpr const char* kClearedText = "Success - No error.";
constexpr const char* kBoxCaption = "Application";

std::mutex gErrorLock;
ErrorState gEntries[kErrorStateCount];
int gOrder[kErrorStateCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
thread_local ErrorRecord* tCapture = nullptr;

std::uint32_t CallingThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

// Caller holds gErrorLock.
ErrorState& TakeEntry() {
    const std::uint32_t id = CallingThreadId();
    int position = 0;
    while (position < kErrorStateCount && gEntries[gOrder[position]].threadId != id)
        ++position;
    if (position == kErrorStateCount) {
        position = kErrorStateCount - 1;
        ErrorState& reused = gEntries[gOrder[position]];
        reused.threadId = id;
        reused.code = 0;
        reused.text[0] = '\0';
        Toolkit_Trace("-new error state for thread [%d]\n", static_cast<int>(id));
    }
    std::rotate(gOrder, gOrder + position, gOrder + position + 1);
    return gEntries[gOrder[0]];
}

void CopyText(char* target, std::size_t room, const char* text) {
    const std::size_t length = strnlen(text, room);
    std::memcpy(target, text, length);
    target[length] = '\0';
}

// The code's format with `argument` in place of its "%s", cut at kMessageMax characters.
std::string FormatMessage(int code, const char* argument) {
    const char* format = ErrorFormat(code);
    const char* slot = std::strstr(format, "%s");
    std::string message;
    if (!slot) {
        message = format;
    } else {
        message.assign(format, slot);
        message += argument ? argument : "";
        message += slot + 2;
    }
    if (message.size() > kMessageMax)
        message.resize(kMessageMax);
    return message;
}

// The first error since the last clear stays; later ones leave only their trace line.
template <typename Target>
void KeepFirst(Target& target, int code, const char* message) {
    if (target.code != 0)
        return;
    target.code = code;
    CopyText(target.text, kErrorTextMax, message);
}

void Record(int code, const char* argument) {
    const std::string message = FormatMessage(code, argument);
    if (tCapture) {
        Toolkit_Trace("**RecordError: %s\n", message.c_str());
        Toolkit_TraceFlush();
        KeepFirst(*tCapture, code, message.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(gErrorLock);
    ErrorState& entry = TakeEntry();
    Toolkit_Trace("**RecordError: %s\n", message.c_str());
    Toolkit_TraceFlush();
    KeepFirst(entry, code, message.c_str());
}

void Clear() {
    std::lock_guard<std::mutex> lock(gErrorLock);
    ErrorState& entry = TakeEntry();
    entry.code = 0;
    CopyText(entry.text, kErrorTextMax, kClearedText);
}

}  // namespace

ErrorState* CurrentErrorState() {
    std::lock_guard<std::mutex> lock(gErrorLock);
    return &TakeEntry();
}

int RecordError(int code, const char* text) {
    Toolkit_Trace("Toolkit_RecordError\n");
    Record(code, text);
    return 0;
}

int RecordToolkitError(int code, const char* text) {
    Record(code, text);
    return 0;
}

void ClearError() {
    Toolkit_Trace("Toolkit_ClearError\n");
    Clear();
}

void KeepFirstError(const ErrorRecord& record) {
    if (record.code == 0)
        return;
    std::lock_guard<std::mutex> lock(gErrorLock);
    KeepFirst(TakeEntry(), record.code, record.text);
}

ErrorCapture::ErrorCapture(ErrorRecord& into) : outer_(tCapture) { tCapture = &into; }

ErrorCapture::~ErrorCapture() { tCapture = outer_; }

void ReportLastError(const char* context) {
    Toolkit_Trace("Toolkit_");
    Toolkit_Trace("ReportLastError\n");
    TraceNesting nesting;

    std::string message;
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(gErrorLock);
        const ErrorState& entry = TakeEntry();
        if (context && *context) {
            message.assign(context, strnlen(context, kContextMax));
            message += '\n';
        }
        message += entry.text;
        if (message.size() > kMessageMax)
            message.resize(kMessageMax);
        held = entry.code != 0;
    }
    if (held)
        ErrorBox(message.c_str());
    Clear();
}

void ErrorBox(const char* message) {
    Toolkit_Trace("ErrorBox\nMsg: %s\n", message ? message : "");
    platform::MessageBoxRequest request;
    request.caption = kBoxCaption;
    request.text = message ? message : "";
    request.icon = platform::MessageIcon::Information;
    request.hasOwner = false;
    platform::ShowMessageBox(request);
}
