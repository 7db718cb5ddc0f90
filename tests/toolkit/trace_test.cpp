// The trace log: on and off, line length, nesting, and lines written in pieces.
#include <gtest/gtest.h>
#include <printf.h>

#include <string>
#include <thread>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/trace_settings.h"
#include "trace_capture.h"

namespace {

// A printf conversion of our own ("%W") that counts how often anything formats it.
int gFormatted = 0;

// Returns the number of characters written, as printf adds it to its own total; the count in
// gFormatted rises once per formatted %W.
int PrintCounted(FILE* stream, const printf_info*, const void* const*) {
    ++gFormatted;
    return std::fprintf(stream, "W");
}

// Tells printf that %W takes one int, so that it steps over the right argument; n may be 0, when
// types has no room to fill.
int CountedArgInfo(const printf_info*, size_t n, int* types, int*) {
    if (n > 0)
        types[0] = PA_INT;
    return 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
// The compiler's format check doesn't know %W, so its warnings are silenced around this one call.
void TraceCounted() { Toolkit_Trace("counted %W\n", 1); }
#pragma GCC diagnostic pop

}  // namespace

TEST(Trace, OffWritesAndFormatsNothing) {
    ASSERT_EQ(register_printf_specifier('W', PrintCounted, CountedArgInfo), 0);
    TraceCapture capture;
    // The capture has already turned tracing on, so it is turned off here; its file still exists
    // and must stay empty.
    Toolkit_SetTraceFile(nullptr);
    EXPECT_FALSE(Toolkit_TraceEnabled());
    gFormatted = 0;
    TraceCounted();
    EXPECT_EQ(gFormatted, 0);
    EXPECT_EQ(capture.text(), "");

    // The same call with tracing on does format, so the counter above can see it.
    Toolkit_SetTraceFile(capture.path().c_str());
    TraceCounted();
    EXPECT_EQ(gFormatted, 1);
    EXPECT_EQ(capture.text(), "counted W\n");
}

// The text and its newline make 20001 characters. The cut drops the newline with the rest, so
// "next" follows the last x directly.
TEST(Trace, LongLineIsCutAt8191Characters) {
    TraceCapture capture;
    const std::string longText(20000, 'x');
    Toolkit_Trace("%s\n", longText.c_str());
    Toolkit_Trace("next\n");
    EXPECT_EQ(capture.text(), std::string(kTraceLineMax, 'x') + "next\n");
}

// The indent is two spaces per live TraceNesting and goes in where a call starts a new line.
// "Toolkit_" and "Inner\n" therefore share one indent, while "lines", which follows a newline
// inside a single call, gets none.
TEST(Trace, NestingIndentsWholeLinesOnly) {
    TraceCapture capture;
    Toolkit_Trace("Toolkit_Outer\n");
    {
        TraceNesting nesting;
        Toolkit_Trace("Toolkit_");
        Toolkit_Trace("Inner\n");
        Toolkit_Trace("two\nlines\n");
        {
            TraceNesting deeper;
            Toolkit_Trace("deep\n");
        }
    }
    Toolkit_Trace("back\n");
    EXPECT_EQ(capture.text(), "Toolkit_Outer\n  Toolkit_Inner\n  two\nlines\n    deep\nback\n");
}

TEST(Trace, LinesFromManyThreadsStayWhole) {
    TraceCapture capture;
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Toolkit_Trace("thread %d line %03d of the trace log\n", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    // The log is read only after every thread has been joined, so all 800 lines must be there.
    std::istringstream lines(capture.text());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int t = -1, i = -1;
        // Both numbers must parse, so a line that starts in the middle of another fails here;
        // lines run together or lost show up in the count below.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d of the trace log", &t, &i), 2) << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// An absolute path is taken as it is and a relative one is joined to the folder. A carriage return
// is dropped, the last of two trace lines wins, and a commented or empty setting gives an empty
// string.
TEST(Trace, SettingsFileBesideTheProgramNamesTheLog) {
    char folder[] = "/tmp/tamblin-settings-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string ini = std::string(folder) + "/" + kToolkitSettingsFileName;
    const struct {
        const char* content;
        std::string expected;
    } cases[] = {
        {"trace=/var/log/t.log\n", "/var/log/t.log"},
        {"[toolkit]\r\ntrace=toolkit.log\r\n", std::string(folder) + "/toolkit.log"},
        {"trace=a.log\ntrace=/b.log\n", "/b.log"},
        {"# trace=/c.log\nlevel=2\n", ""},
        {"trace=\n", ""},
    };
    for (const auto& c : cases) {
        // Mode "w" empties the file, so nothing is left over from the case before.
        std::FILE* file = std::fopen(ini.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(c.content, file);
        std::fclose(file);
        EXPECT_EQ(TraceFileFromSettings(folder), c.expected) << c.content;
    }
    // With the file gone the answer must be empty too, and rmdir needs an empty folder.
    std::remove(ini.c_str());
    EXPECT_EQ(TraceFileFromSettings(folder), "");
    rmdir(folder);
}

// The variable is read once per process, so the check runs in a fresh child process.
TEST(TraceDeathTest, EnvironmentVariableNamesTheLog) {
    // In this style the child starts the program afresh and runs this test from its top, so the
    // variable is read anew there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("TAMBLIN_TRACE");
    // The child finds the variable set by its parent and keeps that path; without this check it
    // would create a second file, and the parent would read the wrong one.
    std::string path = inherited ? inherited : "";
    if (path.empty()) {
        char name[] = "/tmp/tamblin-env-trace-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
        setenv("TAMBLIN_TRACE", name, 1);
    }
    EXPECT_EXIT(
        {
            Toolkit_Trace("from the environment\n");
            Toolkit_TraceFlush();
            std::exit(Toolkit_TraceEnabled() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    unsetenv("TAMBLIN_TRACE");
    // Back in the parent, the file holds what the child wrote before it exited.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "from the environment");
    std::remove(path.c_str());
}

TEST(Toolkit, AttachAndDetachAreCounted) {
    TraceCapture capture;
    // Counts are compared with the starting value, since other tests in the same process may have
    // left attachments open.
    const int base = Toolkit_AttachCount();
    EXPECT_EQ(Toolkit_Attach(), base + 1);
    EXPECT_EQ(Toolkit_Attach(), base + 2);
    EXPECT_EQ(Toolkit_Detach(), base + 1);
    EXPECT_EQ(Toolkit_Detach(), base);
    EXPECT_EQ(Toolkit_AttachCount(), base);
    EXPECT_NE(capture.text().find("Toolkit_Attach"), std::string::npos);
}

TEST(Toolkit, DetachWithoutAttachFails) {
    // Brings the count down to zero first; the extra detach must then return -1 and leave the
    // count at 0, not below it.
    while (Toolkit_AttachCount() > 0)
        Toolkit_Detach();
    EXPECT_EQ(Toolkit_Detach(), -1);
    EXPECT_EQ(Toolkit_AttachCount(), 0);
}
