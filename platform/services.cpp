// services.cpp — the replaceable user-interface services and their plain defaults.
//
// Each service is a handler behind one lock. The handler is copied out under the lock and
// called without it, so a handler may show a nested box or replace a handler itself.
// Installing an empty handler brings the default back.
#include "platform/services.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex gServicesLock;

void DefaultMessageBox(const MessageBoxRequest& request) {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
}

bool DefaultOpenFile(const OpenFileRequest&, std::string&) { return false; }

void DefaultWaitCursor(bool) {}

MessageBoxHandler gMessageBox = DefaultMessageBox;
OpenFileHandler gOpenFile = DefaultOpenFile;
WaitCursorHandler gWaitCursor = DefaultWaitCursor;

template <typename Handler>
Handler Current(const Handler& handler) {
    std::lock_guard<std::mutex> lock(gServicesLock);
    return handler;
}

template <typename Handler, typename Default>
Handler Replace(Handler& slot, Handler handler, Default fallback) {
    std::lock_guard<std::mutex> lock(gServicesLock);
    Handler previous = std::move(slot);
    slot = handler ? std::move(handler) : Handler(fallback);
    return previous;
}

}  // namespace

void ShowMessageBox(const MessageBoxRequest& request) { Current(gMessageBox)(request); }

bool PromptOpenFile(const OpenFileRequest& request, std::string& path) { return Current(gOpenFile)(request, path); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return Replace(gMessageBox, std::move(handler), DefaultMessageBox);
}

OpenFileHandler SetOpenFileHandler(OpenFileHandler handler) {
    return Replace(gOpenFile, std::move(handler), DefaultOpenFile);
}

WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler) {
    return Replace(gWaitCursor, std::move(handler), DefaultWaitCursor);
}

WaitCursor::WaitCursor() { Current(gWaitCursor)(true); }

WaitCursor::~WaitCursor() { Current(gWaitCursor)(false); }

}  // namespace platform
