// init_test.cpp — starting the engine and keeping its version text.
#include <string>

#include "bridge/quill.h"
#include "bridge_fixtures.h"

namespace {

using test_engine::Calls;
using test_engine::Script;

using InitTest = BridgeTest;

// The capture comes before Quill_Init because the version line is traced during that call. The
// block passed to the engine must carry its own size, with flags and threads left at zero.
TEST_F(InitTest, InitialisesTheEngineAndKeepsItsVersion) {
    TraceCapture trace;
    EXPECT_EQ(Quill_Init(), 1);
    EXPECT_EQ(Calls().init, 1);
    EXPECT_EQ(Calls().initBlock.size, 136);
    EXPECT_EQ(Calls().initBlock.flags, 0);
    EXPECT_EQ(Calls().initBlock.threads, 0);
    EXPECT_EQ(Calls().getVersion, 1);
    EXPECT_STREQ(Quill_GetVersionText(), "9.8.7");
    EXPECT_NE(trace.text().find("Quillon Version: 9.8.7\n"), std::string::npos);
    EXPECT_EQ(ErrorCode(), 0);
}

// The kept text holds 63 characters and a terminator, so a version of 100 is cut, not refused.
TEST_F(InitTest, VersionIsCutToSixtyThreeCharacters) {
    Script().version = std::string(100, '7');
    Quill_Init();
    EXPECT_EQ(std::string(Quill_GetVersionText()), std::string(63, '7'));
}

// The version is asked for even when the engine does not start, so it can still be shown next to
// the error. The return value is 0 and the error record carries the engine's raw status.
TEST_F(InitTest, FailedInitialisationStillReadsTheVersion) {
    Script().initStatus = -1;
    Script().version = "1.0.0";
    EXPECT_EQ(Quill_Init(), 0);
    EXPECT_EQ(Calls().getVersion, 1);
    EXPECT_STREQ(Quill_GetVersionText(), "1.0.0");
    EXPECT_EQ(ErrorCode(), kErrQuill);
    EXPECT_EQ(ErrorText(), "Quill: Quillon_Init => -1");
}

}  // namespace
