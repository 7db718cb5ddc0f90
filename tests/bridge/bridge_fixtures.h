// bridge_fixtures.h — a clean state for the bridge tests. Their bitmaps come from
// tests/fixtures/dib_pages.h, the trace capture from tests/toolkit/trace_capture.h.
//
//   BridgeTest                     fixture: fresh test engine, cleared error state
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bridge/allocation.h"
#include "test_engine.h"
#include "tests/fixtures/dib_pages.h"
#include "tests/toolkit/trace_capture.h"
#include "toolkit/error_state.h"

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
