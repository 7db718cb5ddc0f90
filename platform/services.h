// services.h — the user-interface services that code below the windows may call.
//
//   ShowMessageBox(request)         a modal box; returns when the user closes it
//   PromptOpenFile(request, path)   the open-file prompt; true and the path when chosen
//   WaitCursor                      shows the wait cursor for one scope
//   Set...Handler(handler)          replaces a service; returns the previous handler
//
// Each service is a replaceable handler, so the toolkit needs no window library: the
// desktop program installs the Qt implementations at start, the command-line tool keeps
// the plain defaults, and tests install their own to answer prompts and boxes.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageIcon { Information, Warning, Error };

struct MessageBoxRequest {
    std::string caption;  // 8-bit text, UTF-8 on Linux
    std::string text;
    MessageIcon icon = MessageIcon::Information;
    bool hasOwner = false;  // false: no owner window, the other windows stay usable
};

struct OpenFileRequest {
    std::string title;
    std::string filter;  // Windows-style: "Name|*.a;*.b|Name|*.c" pairs
    std::size_t maxPathLength = 255;
};

using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;
using OpenFileHandler = std::function<bool(const OpenFileRequest&, std::string& path)>;
using WaitCursorHandler = std::function<void(bool show)>;

// Defaults: the message box writes the caption and text to standard error; the prompt
// answers "cancelled"; the wait cursor does nothing.
void ShowMessageBox(const MessageBoxRequest& request);
bool PromptOpenFile(const OpenFileRequest& request, std::string& path);

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
OpenFileHandler SetOpenFileHandler(OpenFileHandler handler);
WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler);

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace platform
