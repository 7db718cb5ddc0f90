// trace.cpp — the toolkit's trace log.
//
//   Toolkit_TraceEnabled, Toolkit_Trace, Toolkit_TraceFlush, Toolkit_TraceIndent,
//   Toolkit_SetTraceFile
//
// The log is configured once, on first use: the environment variable TAMBLIN_TRACE names
// the file; otherwise tamblin-toolkit.ini beside the program may hold a line
// "trace=PATH" (a relative PATH is taken from the program's folder). The file is opened
// for appending. When no log is open, Toolkit_Trace returns before formatting anything.
//
// A line is formatted into a buffer of kTraceLineMax characters (longer output is cut)
// and written under one process-wide lock. Each new line starts with two spaces per
// nesting level; the depth is changed atomically so scopes on several threads need no lock.
// A line may be written in pieces ("Toolkit_" then "ReportLastError\n"): only the piece
// that starts a line gets the indent.
#include "toolkit/trace.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "toolkit/trace_settings.h"

namespace {

constexpr const char* kTraceEnvironment = "TAMBLIN_TRACE";
constexpr const char* kTraceKey = "trace=";
constexpr int kIndentWidth = 2;
constexpr int kIndentMax = 64;

std::mutex gTraceLock;
std::FILE* gTraceFile = nullptr;  // guarded by gTraceLock
bool gAtLineStart = true;         // guarded by gTraceLock
std::atomic<bool> gTraceOn{false};
std::atomic<int> gDepth{0};
std::once_flag gConfigured;

std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    std::string folder(path);
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? std::string{} : folder.substr(0, slash);
}

// Caller holds gTraceLock.
void OpenTraceFile(const char* path) {
    if (gTraceFile)
        std::fclose(gTraceFile);
    gTraceFile = (path && *path) ? std::fopen(path, "a") : nullptr;
    if (gTraceFile)
        setvbuf(gTraceFile, nullptr, _IOLBF, BUFSIZ);
    gAtLineStart = true;
    gTraceOn.store(gTraceFile != nullptr);
}

void Configure() {
    std::call_once(gConfigured, [] {
        const char* fromEnvironment = std::getenv(kTraceEnvironment);
        const std::string path = (fromEnvironment && *fromEnvironment) ? std::string(fromEnvironment)
                                                                       : TraceFileFromSettings(ProgramFolder());
        std::lock_guard<std::mutex> lock(gTraceLock);
        OpenTraceFile(path.c_str());
    });
}

}  // namespace

std::string TraceFileFromSettings(const std::string& folder) {
    if (folder.empty())
        return {};
    std::FILE* settings = std::fopen((folder + "/" + kToolkitSettingsFileName).c_str(), "r");
    if (!settings)
        return {};
    std::string found;
    char line[4096];
    while (std::fgets(line, sizeof line, settings)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (text.rfind(kTraceKey, 0) == 0)
            found = text.substr(std::strlen(kTraceKey));
    }
    std::fclose(settings);
    if (!found.empty() && found.front() != '/')
        found = folder + "/" + found;
    return found;
}

bool Toolkit_TraceEnabled() {
    Configure();
    return gTraceOn.load(std::memory_order_relaxed);
}

void Toolkit_Trace(const char* format, ...) {
    if (!format || !Toolkit_TraceEnabled())
        return;
    char line[kTraceLineMax + 1];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (written < 0)
        return;
    const std::size_t length = std::strlen(line);

    std::lock_guard<std::mutex> lock(gTraceLock);
    if (!gTraceFile)
        return;
    if (gAtLineStart) {
        const int depth = gDepth.load();
        const int spaces = (depth < 0 ? 0 : depth > kIndentMax ? kIndentMax : depth) * kIndentWidth;
        std::fprintf(gTraceFile, "%*s", spaces, "");
    }
    std::fwrite(line, 1, length, gTraceFile);
    if (length > 0)
        gAtLineStart = line[length - 1] == '\n';
}

void Toolkit_TraceFlush() {
    std::lock_guard<std::mutex> lock(gTraceLock);
    if (gTraceFile)
        std::fflush(gTraceFile);
}

void Toolkit_TraceIndent(int delta) { gDepth.fetch_add(delta); }

void Toolkit_SetTraceFile(const char* path) {
    Configure();
    std::lock_guard<std::mutex> lock(gTraceLock);
    OpenTraceFile(path);
}
