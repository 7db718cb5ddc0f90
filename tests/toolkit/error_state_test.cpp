// The error state: first error kept, the report box and its limits, per-thread entries
// with most-recently-used replacement, and the code table.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services.h"
#include "toolkit/error_state.h"
#include "trace_capture.h"

namespace {

// Records the boxes shown while it lives.
class BoxRecorder {
public:
    // The handler holds this, so the recorder must not outlive its registration: the destructor
    // puts the previous handler back. Recorders that overlap have to end in reverse order for that
    // to work.
    BoxRecorder() {
        previous_ =
            platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& r) { boxes.push_back(r); });
    }
    ~BoxRecorder() { platform::SetMessageBoxHandler(previous_); }
    std::vector<platform::MessageBoxRequest> boxes;

private:
    platform::MessageBoxHandler previous_;
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A thread that stays alive (so its id stays its own) and runs what it is given.
class Worker {
public:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker() {
        // An empty function is the stop signal. Run returns once the loop has taken it, and join
        // then waits for the thread to leave.
        Run(nullptr);
        thread_.join();
    }
    // Blocks until the job has finished, so a job may capture the caller's locals by reference,
    // and jobs given to different workers run strictly one after another. There is a single job
    // slot, so one thread at a time should call this.
    void Run(std::function<void()> job) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = std::move(job);
        pending_ = true;
        wake_.notify_all();
        // Both directions share one condition variable, so each side waits on the state of
        // pending_ and not on the mere wake-up.
        wake_.wait(lock, [this] { return !pending_; });
    }

private:
    void Loop() {
        for (;;) {
            // The lock is held while the job runs, so a job must not call Run on its own worker:
            // it would wait for a mutex its own thread holds.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return pending_; });
            const bool stop = !job_;
            if (job_)
                job_();
            // Cleared for the stop signal as well; otherwise the destructor would stay in Run and
            // never reach join.
            pending_ = false;
            wake_.notify_all();
            if (stop)
                return;
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool pending_ = false;
    // Declared last because members are initialised in this order: the thread enters Loop at once
    // and needs the mutex, the condition variable and pending_ ready.
    std::thread thread_;
};

}  // namespace

TEST(ErrorState, FirstErrorStaysAndLaterOnesLeaveOnlyTheirTraceLines) {
    ClearError();
    TraceCapture capture;
    EXPECT_EQ(RecordError(kErrWrongImageType, "Quillon - invalid width or height"), 0);
    EXPECT_EQ(RecordError(kErrNoMemory, "Quillon"), 0);
    EXPECT_EQ(CurrentErrorState()->code, kErrWrongImageType);
    EXPECT_STREQ(CurrentErrorState()->text, "Image of wrong type given to Quillon - invalid width or height");
    const std::string trace = capture.text();
    // The refused second error still writes its entry line and its message line, so both calls can
    // be followed in the trace.
    EXPECT_EQ(Count(trace, "Toolkit_RecordError\n"), 2);
    EXPECT_NE(trace.find("**RecordError: Image of wrong type given to Quillon - invalid width or height\n"),
              std::string::npos);
    EXPECT_NE(trace.find("**RecordError: Not enough memory or internal error while processing: Quillon\n"),
              std::string::npos);

    ClearError();
    EXPECT_EQ(CurrentErrorState()->code, 0);
    EXPECT_STREQ(CurrentErrorState()->text, "Success - No error.");
    EXPECT_NE(capture.text().find("Toolkit_ClearError\n"), std::string::npos);
}

TEST(ErrorState, ToolkitRecordsWithoutTheEntryLine) {
    // Clearing comes before the capture starts, since ClearError writes a trace line of its own
    // and the trace is compared whole below.
    ClearError();
    TraceCapture capture;
    RecordToolkitError(kErrFailure, "DIB_ConvertToFormat");
    EXPECT_STREQ(CurrentErrorState()->text, "Failure: DIB_ConvertToFormat");
    EXPECT_EQ(capture.text(), "**RecordError: Failure: DIB_ConvertToFormat\n");
    // The entry belongs to the thread, which also runs the following tests, and a held error would
    // keep theirs from being recorded.
    ClearError();
}

TEST(ErrorCapture, TakesTheThreadsErrorsWithTheirTraceLinesAndLeavesTheEntryAlone) {
    ClearError();
    ErrorRecord outer, inner;
    TraceCapture trace;
    {
        ErrorCapture capturing(outer);
        RecordToolkitError(kErrFailure, "DIB_ConvertToFormat");
        {
            // While the nested capture lives it takes the errors instead of the outer one. When it
            // ends, the outer one takes them again, but it already holds the failure, so the
            // memory error below adds only trace lines.
            ErrorCapture nested(inner);
            RecordError(kErrInvalidDpi, "Quillon - invalid DPI");
        }
        RecordError(kErrNoMemory, "Quillon");
        EXPECT_EQ(CurrentErrorState()->code, 0);
    }
    EXPECT_EQ(outer.code, kErrFailure);
    EXPECT_STREQ(outer.text, "Failure: DIB_ConvertToFormat");
    EXPECT_EQ(inner.code, kErrInvalidDpi);
    // This code's format has no %s, so the argument given to RecordError does not appear in the
    // text.
    EXPECT_STREQ(inner.text, "Quill cannot process image, invalid DPI");
    const std::string recorded =
        "**RecordError: Failure: DIB_ConvertToFormat\n"
        "Toolkit_RecordError\n**RecordError: Quill cannot process image, invalid DPI\n"
        "Toolkit_RecordError\n**RecordError: Not enough memory or internal error while "
        "processing: Quillon\n";
    EXPECT_EQ(trace.text(), recorded);

    // Kept as a recorded error is: only when the entry holds none, and without a trace line.
    KeepFirstError(outer);
    // The entry now holds the outer record, so this call must change nothing.
    KeepFirstError(inner);
    EXPECT_EQ(CurrentErrorState()->code, kErrFailure);
    EXPECT_STREQ(CurrentErrorState()->text, "Failure: DIB_ConvertToFormat");
    EXPECT_EQ(trace.text(), recorded);
    ClearError();
}

TEST(ErrorState, TextsAreCutAt300InTheEntry) {
    ClearError();
    const std::string longName(600, 'n');
    RecordError(kErrPdfMessage, longName.c_str());
    EXPECT_EQ(std::string(CurrentErrorState()->text), longName.substr(0, kErrorTextMax));
    ClearError();
    RecordError(kErrInvalidDpi, "Quillon - invalid DPI");
    EXPECT_STREQ(CurrentErrorState()->text, "Quill cannot process image, invalid DPI");
    ClearError();
    // A null argument is formatted as an empty string, leaving just the fixed part of the format.
    RecordError(kErrQuill, nullptr);
    EXPECT_STREQ(CurrentErrorState()->text, "Quill: ");
    ClearError();
}

TEST(ErrorReport, ShowsContextLineAndTextThenClears) {
    ClearError();
    BoxRecorder recorder;
    TraceCapture capture;
    RecordError(kErrInvalidDpi, "Quillon - invalid DPI");
    ReportLastError("during Quill_Process");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const auto& box = recorder.boxes[0];
    EXPECT_EQ(box.caption, "Application");
    EXPECT_EQ(box.text, "during Quill_Process\nQuill cannot process image, invalid DPI");
    EXPECT_EQ(box.icon, platform::MessageIcon::Information);
    EXPECT_FALSE(box.hasOwner);
    EXPECT_EQ(CurrentErrorState()->code, 0);
    EXPECT_STREQ(CurrentErrorState()->text, "Success - No error.");
    const std::string trace = capture.text();
    // The box is traced inside the report's own line, with context and text joined by a newline
    // just as the box shows them.
    EXPECT_NE(trace.find("Toolkit_ReportLastError\n  ErrorBox\nMsg: during Quill_Process\n"
                         "Quill cannot process image, invalid DPI\n"),
              std::string::npos)
        << trace;

    // Nothing held: no box, and the state is still cleared.
    ReportLastError("during Quill_Process");
    EXPECT_EQ(recorder.boxes.size(), 1u);
    EXPECT_STREQ(CurrentErrorState()->text, "Success - No error.");
}

TEST(ErrorReport, ContextAndMessageLimits) {
    // Longer than the 256 characters of context that a report keeps, so the cut is visible. A null
    // or empty context adds neither a line nor a newline.
    const std::string context300(300, 'c');
    const std::string name600(600, 'n');
    const std::string held35 = "Not enough memory or internal error while processing: Quillon";
    const struct {
        const char* context;
        int code;
        const char* argument;
        std::string expected;
    } cases[] = {
        {nullptr, kErrNoMemory, "Quillon", held35},
        {"", kErrNoMemory, "Quillon", held35},
        {context300.c_str(), kErrNoMemory, "Quillon", std::string(256, 'c') + "\n" + held35},
        // 256 + 1 + 300 characters are cut to 511.
        {context300.c_str(), kErrPdfMessage, name600.c_str(),
         (std::string(256, 'c') + "\n" + std::string(300, 'n')).substr(0, 511)},
    };
    for (const auto& c : cases) {
        ClearError();
        // A fresh recorder for each case makes boxes[0] the box of that case.
        BoxRecorder recorder;
        RecordError(c.code, c.argument);
        ReportLastError(c.context);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        // In the last case the box holds 256 c, a newline and 254 n, because 511 - 257 leaves room
        // for 254 of the 300 kept characters.
        EXPECT_EQ(recorder.boxes[0].text, c.expected);
    }
}

TEST(ErrorReport, ErrorBoxShowsTheMessageAsItIs) {
    BoxRecorder recorder;
    ErrorBox("plain message");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, "Application");
    EXPECT_EQ(recorder.boxes[0].text, "plain message");
}

TEST(ErrorState, NewThreadEntryIsAnnouncedOnce) {
    TraceCapture capture;
    std::thread([] {
        // The first call takes an entry for the thread and announces it; the later two find that
        // entry. Its text is empty and not the success message, which ClearError puts there.
        CurrentErrorState();
        CurrentErrorState();
        EXPECT_EQ(CurrentErrorState()->code, 0);
        EXPECT_STREQ(CurrentErrorState()->text, "");
    }).join();
    EXPECT_EQ(Count(capture.text(), "-new error state for thread ["), 1);
}

TEST(ErrorState, SeventeenthThreadTakesTheLeastRecentlyUsedEntry) {
    // One worker more than there are entries. The literal index 16 below is that extra worker, so
    // it relies on kErrorStateCount being 16.
    constexpr int kThreads = kErrorStateCount + 1;
    // Held by pointer because a Worker cannot be moved: it owns a mutex, and its thread uses its
    // address.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < kThreads; ++i)
        workers.push_back(std::make_unique<Worker>());
    // Workers 0 to 15 record codes 1 to 16, in that order: worker 0 is used longest ago.
    for (int i = 0; i < kErrorStateCount; ++i)
        workers[i]->Run([i] {
            ClearError();
            // Codes start at 1 because 0 means no error; a worker that later reads 0 has therefore
            // lost its entry.
            RecordError(i + 1, "x");
        });
    std::vector<ErrorState*> entries(kThreads);
    for (int i = 0; i < kErrorStateCount; ++i)
        workers[i]->Run([&, i] { entries[i] = CurrentErrorState(); });
    // Touching them again in order keeps worker 0 the least recently used.
    TraceCapture capture;
    workers[16]->Run([&] { entries[16] = CurrentErrorState(); });
    // Equal addresses show that the entry was taken over from worker 0 and not newly added.
    EXPECT_EQ(entries[16], entries[0]);
    EXPECT_EQ(Count(capture.text(), "-new error state for thread ["), 1);

    int code0 = -1;
    workers[0]->Run([&] { code0 = CurrentErrorState()->code; });
    EXPECT_EQ(code0, 0);  // worker 0 starts afresh, taking worker 1's entry
    int code1 = -1;
    workers[1]->Run([&] { code1 = CurrentErrorState()->code; });
    EXPECT_EQ(code1, 0);  // and worker 1 takes worker 2's
    // Worker 2 is left out because worker 1 has just taken its entry. Workers 3 to 15 still own
    // theirs, so reading them displaces nobody, and they hold codes 4 to 16.
    for (int i = 3; i < kErrorStateCount; ++i) {
        int code = -1;
        workers[i]->Run([&] { code = CurrentErrorState()->code; });
        EXPECT_EQ(code, i + 1) << "worker " << i;
    }
}

TEST(ErrorState, ManyThreadsRecordAtOnceSafely) {
    // Fewer threads than entries, so no running thread has its entry taken by another between
    // recording and reading.
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> kept{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &kept] {
            for (int round = 0; round < 200; ++round) {
                ClearError();
                RecordError(kErrFailure, std::to_string(t).c_str());
                RecordError(kErrNoMemory, "later");
                const ErrorState* state = CurrentErrorState();
                // Counts a round only if the thread reads back its own number, which fails if
                // another thread's text gets in or the later error replaces the first.
                if (state->code == kErrFailure && std::string(state->text) == "Failure: " + std::to_string(t))
                    ++kept;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(kept.load(), kThreads * 200);
}

TEST(ErrorTable, EveryCodeHasAFormatWithAtMostOneArgument) {
    for (int code = 0; code < kErrorCodeCount; ++code) {
        const std::string format = ErrorFormat(code);
        EXPECT_FALSE(format.empty()) << code;
        const auto first = format.find('%');
        // RecordError supplies a single string, so the one conversion allowed is %s. An escaped %%
        // would fail here as well.
        if (first != std::string::npos) {
            EXPECT_EQ(format.compare(first, 2, "%s"), 0) << code;
            EXPECT_EQ(format.find('%', first + 1), std::string::npos) << code;
        }
    }
    // Codes are written as numbers, not constants, so a format inserted or removed in the middle
    // of the table shows up as a shift.
    const struct {
        int code;
        const char* format;
    } known[] = {
        {33, "File or folder not found: %s"},
        {34, "Unable to access file '%s'"},
        {35, "Not enough memory or internal error while processing: %s"},
        {41, "TIFF error: %s"},
        {42, "%s"},
        {45, "Error reading file: %s"},
        {51, "Cannot read %s - unknown or unsupported format."},
        {52, "Image of wrong type given to %s"},
        {58, "Failure: %s"},
        {69, "PDF Password not supplied or incorrect (%s)"},
        {70, "Cannot read PDF: Unsupported feature (%s)"},
        {71, "This PDF format is not supported. %s"},
        {72, "Cannot read PDF, looks invalid. (%s)"},
        {73, "Error (de)compressing PDF data. %s"},
        {86, "Quill: %s"},
        {88, "Quill cannot process image, invalid DPI"},
    };
    for (const auto& k : known)
        EXPECT_STREQ(ErrorFormat(k.code), k.format) << k.code;
}
