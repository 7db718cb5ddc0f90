// trace.h — the toolkit's trace log.
//
//   Toolkit_Trace(format, ...)   one printf-style line when tracing is on; nothing otherwise
//   Toolkit_TraceEnabled()       whether tracing is on (callers skip building arguments)
//   Toolkit_TraceFlush()         pushes what is written to the file
//   TraceNesting                 raises the nesting depth for one scope
//
// Tracing is on when the environment variable TAMBLIN_TRACE names a log file, or when the
// toolkit's settings file beside the program (tamblin-toolkit.ini, line "trace=PATH") does.
// One process-wide lock serialises the lines; a formatted line is cut at 8191 characters.
#pragma once

bool Toolkit_TraceEnabled();
void Toolkit_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Toolkit_TraceFlush();
void Toolkit_TraceIndent(int delta);

// For tests and tools: send the log to this file (null or "" switches tracing off).
void Toolkit_SetTraceFile(const char* path);

constexpr int kTraceLineMax = 8191;

class TraceNesting {
public:
    TraceNesting() { Toolkit_TraceIndent(+1); }
    ~TraceNesting() { Toolkit_TraceIndent(-1); }
    TraceNesting(const TraceNesting&) = delete;
    TraceNesting& operator=(const TraceNesting&) = delete;
};
