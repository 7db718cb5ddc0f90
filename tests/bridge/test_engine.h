// test_engine.h — a scriptable stand-in for libquillon, linked into the bridge tests.
//
//   Script()    what the next calls do: status, result text, output image, faults
//   Calls()     what the calls were given and how often they ran
//   Reset()     back to a well-behaved engine that returns a copy of its input
//
// The output rows are allocated one by one with exactly the bytes the script gives (or the
// bytes a row needs, for a copy of the input), so a reader that goes past a row's end is
// caught by AddressSanitizer. Faults are raised for real: a write through a null pointer,
// an integer division by zero, a thrown C++ exception.
//
// The calls may come from several threads at once: the script is set before they start
// and only read while they run, and the bookkeeping is done under one lock, never held
// while a fault is raised or the test's hook runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/quillon.h"

namespace test_engine {

enum class Fault { None, NullWrite, DivideByZero, Throw };

struct OutputImage {
    int width = 0;
    int height = 0;
    int bpp = 0;
    int xDpi = 0;
    int yDpi = 0;
    // Row contents, top first, each allocated with exactly its size; rows beyond the list
    // are null pointers.
    std::vector<std::vector<unsigned char>> rows;
};

struct EngineScript {
    int initStatus = QUILLON_OK;
    std::string version = "9.8.7";
    int status = QUILLON_OK;
    // Written into the result buffer (cut to fit, terminated); none leaves the buffer alone.
    std::optional<std::string> result = std::string("{}");
    // Fills the whole buffer from `result` padded with blanks, without a terminator.
    bool resultUnterminated = false;
    // The output record; none gives a copy of the input with unpadded rows.
    std::optional<OutputImage> output;
    bool produceOutput = true;
    Fault processFault = Fault::None;  // raised after the output and result are written
    // When set, only a page whose operation text holds this raises processFault.
    std::optional<std::string> processFaultWhenOpsHold;
    // Runs inside Quillon_ProcessPage, after the output is written and before any fault.
    std::function<void()> duringProcess;
    Fault releaseFault = Fault::None;  // raised after the output is freed
    // The property table's text; none makes the call fail as when memory runs short.
    std::optional<std::string> properties = std::string("[]");
    Fault propertiesFault = Fault::None;  // raised instead of answering
};

struct EngineCalls {
    int init = 0;
    int getVersion = 0;
    int process = 0;
    int release = 0;
    int getProperties = 0;
    int outstandingOutputs = 0;  // handed out and not yet released
    QuillonInit initBlock{};
    std::string ops;
    int resultSize = 0;
    bool reservedArgumentsZero = true;
    QuillonImage in{};
    std::vector<std::vector<unsigned char>> inRows;  // (bpp * width + 7) / 8 bytes each
};

EngineScript& Script();
const EngineCalls& Calls();
void Reset();

// test_engine_faults.cpp: built without the undefined-behaviour checks, so the fault
// happens instead of a sanitizer report.
void RaiseFault(Fault fault);

}  // namespace test_engine
