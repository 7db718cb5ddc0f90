// Replaceable services, their defaults, and the tick count.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/services.h"
#include "platform/ticks.h"

using namespace platform;

// Installs replacement handlers for the message box, the open-file prompt and the wait cursor, and
// checks that calls reach them and that setting a null handler brings the default back. The
// handlers outlive a single test while capturing its local variables, so each test resets its own
// before it ends. The tick count is checked against a real sleep.
TEST(Services, MessageBoxGoesToTheInstalledHandlerUntilTheDefaultIsBack) {
    std::vector<MessageBoxRequest> shown;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) { shown.push_back(r); });
    ShowMessageBox({"Caption", "Text", MessageIcon::Warning, true});
    // Setting a handler returns the one it replaces, so this call both restores the default and
    // yields the recorder.
    MessageBoxHandler previous = SetMessageBoxHandler(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Caption");
    EXPECT_EQ(shown[0].text, "Text");
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(shown[0].hasOwner);
    ASSERT_TRUE(previous);

    testing::internal::CaptureStderr();
    ShowMessageBox({"Application", "plain default", MessageIcon::Information, false});
    // The default writes caption, colon, text and newline to stderr; the unchanged count below
    // shows that the old handler is no longer called.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Application: plain default\n");
    EXPECT_EQ(shown.size(), 1u);
}

TEST(Services, OpenFilePromptDefaultsToCancelledAndTestsCanAnswerIt) {
    std::string path = "unchanged";
    // With no handler installed the prompt reports false, the same as a cancel.
    EXPECT_FALSE(PromptOpenFile({"Open", "All|*.*"}, path));
    SetOpenFileHandler([](const OpenFileRequest& r, std::string& p) {
        p = r.title + ".tif";
        return true;
    });
    EXPECT_TRUE(PromptOpenFile({"page", "All|*.*"}, path));
    EXPECT_EQ(path, "page.tif");
    SetOpenFileHandler(nullptr);
}

TEST(Services, WaitCursorShowsForOneScope) {
    std::vector<bool> calls;
    SetWaitCursorHandler([&](bool show) { calls.push_back(show); });
    {
        WaitCursor wait;
        EXPECT_EQ(calls, std::vector<bool>{true});
    }
    SetWaitCursorHandler(nullptr);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(Ticks, CountsMilliseconds) {
    const std::uint32_t start = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x0000000E it
    // gives 30.
    const std::uint32_t elapsed = GetTickCount() - start;
    // One millisecond of slack allows for the counter's whole-number steps, and the wide upper
    // bound for a busy machine.
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 5000u);
}
