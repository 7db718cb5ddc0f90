// trace_capture.h — sends the trace log to a fresh temporary file for one test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/trace.h"

// Points the trace log at a newly created file for the object's lifetime, so that a test can
// compare everything logged in its scope with an exact string.
class TraceCapture {
public:
    TraceCapture() {
        char name[] = "/tmp/tamblin-trace-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
        Toolkit_SetTraceFile(path_.c_str());
    }
    ~TraceCapture() {
        // Tracing stops before the file goes, so that no later line is sent to a deleted path.
        Toolkit_SetTraceFile(nullptr);
        std::remove(path_.c_str());
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::string text() const {
        Toolkit_TraceFlush();
        std::ifstream in(path_);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
