// bridge_fixtures.h — bitmaps, trace capture and a clean state for the bridge tests.
//
//   MakeDib(format, w, h, pixel)   bitmap whose row bytes come from pixel(x-byte, y)
//   RowBytes(dib, row)             the (depth * width + 7) / 8 pixel bytes of a row, from the top
//   SetTable(dib, entries)         writes the colour table
//   TraceCapture                   sends the trace log to a file of its own for one test
//   BridgeTest                     fixture: fresh test engine, cleared error state
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bridge/allocation.h"
#include "test_engine.h"
#include "toolkit/dib.h"
#include "toolkit/error_state.h"

using ByteAt = std::function<std::uint8_t(int byteInRow, int row)>;

HDIB MakeDib(const DibFormat& format, int width, int height, const ByteAt& byteAt);
std::vector<std::uint8_t> RowBytes(HDIB dib, int row);
void SetTable(HDIB dib, const std::vector<DibRgbQuad>& entries);
std::vector<DibRgbQuad> Table(HDIB dib);

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::string Text() const;

private:
    std::string path_;
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_engine::Reset();
        quill::FailAllocationAfter(-1);
        ClearError();
    }
    void TearDown() override {
        quill::FailAllocationAfter(-1);
        ClearError();
    }
    static int ErrorCode() { return CurrentErrorState()->code; }
    static std::string ErrorText() { return CurrentErrorState()->text; }
};
