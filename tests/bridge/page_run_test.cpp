// page_run_test.cpp — the page run in the caller's storage: the exact trace of a failing
// page through Quill_Process, the first error kept with the page and not in the thread's
// error state, and two pages in the engine at once while one of them faults.
#include <atomic>
#include <barrier>
#include <cinttypes>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "bridge/page_run.h"
#include "bridge/quill.h"
#include "bridge_fixtures.h"
#include "platform/memory.h"

namespace {

using test_engine::Calls;
using test_engine::Fault;
using test_engine::Script;

// The callback's x counts bytes, not pixels: row 0 of this 6-pixel page reads back as 0 to 17,
// three bytes for each pixel, and each row below starts one higher.
HDIB RgbPage() {
    return MakeDib({kPixelRgb, 24}, 6, 3, [](int x, int y) { return std::uint8_t(x + y); });
}

// Gives the handle as 0x and sixteen upper-case hex digits, padded with zeros. The trace is
// compared as a whole, so the width and the case of the digits both count.
std::string PointerText(HDIB dib) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(dib));
    return text;
}

// The one number that differs from run to run.
std::string WithoutTime(const std::string& trace) {
    // "took [12ms]" becomes "took [Nms]"; everything else in the trace stays as it was, so it can
    // be compared character for character.
    return std::regex_replace(trace, std::regex("took \\[[0-9]+ms\\]"), "took [Nms]");
}

using PageRunTest = BridgeTest;

// A 24-bit page gets the three property lines ahead of the held settings. "x=1" goes in without a
// keyword because it does not start with '<'.
constexpr const char* kOpsOfAnRgbPage =
    "_LoadSetting_<PropertyName=\"intelligent_contrast_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"intelligent_brightness_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"CBinarize.Do_Adv_Clarity.Bool\" Value=\"0\"/>\r\n"
    "x=1\r\n";

// Each case compares the complete trace, so an extra, missing or moved line fails it, not just a
// wrong text.
TEST_F(PageRunTest, TraceOfAFailingPageKeepsItsOrder) {
    const struct {
        const char* name;
        int status;
        // Raised by the test engine before it returns a status, so the trace of that case has no
        // "Quillon_ProcessPage =>" line.
        Fault processFault;
        // Raised in Quillon_ReleaseImage after the output is freed. By then the status and the
        // image_out line have been traced.
        Fault releaseFault;
        std::string afterOps;
    } cases[] = {
        {"status -3", QUILLON_ERR_DPI, Fault::None, Fault::None,
         "Quillon_ProcessPage => -3, '{}'\n"
         "image_out.width=6, .height=3, .bpp=24\n"
         "Toolkit_RecordError\n"
         "**RecordError: Quill cannot process image, invalid DPI\n"
         "Quill processing took [Nms]\n"},
        {"fault inside the engine", QUILLON_OK, Fault::NullWrite, Fault::None,
         "Toolkit_RecordError\n"
         "**RecordError: Quill: exception 0xc0000005 inside Quillon_ProcessPage\n\n"
         "Quill processing took [Nms]\n"},
        // The jump leaves the guarded steps before the time is written.
        {"fault inside Quill_Process", QUILLON_OK, Fault::None, Fault::DivideByZero,
         "Quillon_ProcessPage => 0, '{}'\n"
         "image_out.width=6, .height=3, .bpp=24\n"
         "Toolkit_RecordError\n"
         "**RecordError: Quill: exception 0xc0000094 in Quill_Process\n\n"},
    };
    // Loading once is enough for all cases: the Reset in the loop replaces the script and the
    // recorded calls, not the settings the bridge holds.
    Quill_LoadSettings("x=1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the script is filled, since it puts every script field back to its
        // default.
        test_engine::Reset();
        Script().status = c.status;
        Script().processFault = c.processFault;
        Script().releaseFault = c.releaseFault;
        // An error the thread already holds is kept by Quill_Process, so the one from the case
        // before is cleared.
        ClearError();
        HDIB dib = RgbPage();
        // Built before the call because Quill_Process gets the address of dib and may change the
        // handle, while the trace shows the one passed in.
        const std::string head = "Quill_Process(" + PointerText(dib) + ")\nQuill ops='" + kOpsOfAnRgbPage + "'\n";
        {
            // Opened after the setup and read before the page is freed, so the exact comparison
            // covers Quill_Process alone.
            TraceCapture trace;
            EXPECT_EQ(Quill_Process(&dib), 0);
            EXPECT_EQ(WithoutTime(trace.text()), head + c.afterOps);
        }
        DIB_Free(dib);
    }
}

// A bitmap whose header no operation can read: the conversion records 58 first, and the
// exchange's later 35 "Quillon" is dropped.
HDIB UnreadablePage() {
    HDIB dib = RgbPage();
    auto* header = static_cast<std::uint32_t*>(platform::GlobalLock(dib));
    // A BITMAPINFOHEADER is 40 bytes long and 41 fits no standard header, while the size, depth
    // and pixels of the page stay as they were.
    header[0] = 41;  // biSize
    platform::GlobalUnlock(dib);
    return dib;
}

TEST_F(PageRunTest, FirstErrorStaysWithThePageNotWithTheThread) {
    HDIB dib = UnreadablePage();
    quill::PageRun run;
    TraceCapture trace;
    EXPECT_EQ(quill::RunPage(&dib, nullptr, run), 0);
    // The handle comes back null, so there is nothing to free here and dib can take a new page
    // below.
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(run.error.code, kErrFailure);
    EXPECT_STREQ(run.error.text, "Failure: DIB_ConvertToFormat");
    EXPECT_NE(trace.text().find("**RecordError: Not enough memory or internal error while "
                                "processing: Quillon\n"),
              std::string::npos)
        << "the later error is traced and dropped";
    EXPECT_EQ(ErrorCode(), 0) << "the thread's own error state is not touched";
    // The page fails in the conversion, before the engine is called.
    EXPECT_EQ(Calls().process, 0);

    // Through Quill_Process the page's first error becomes the thread's...
    dib = UnreadablePage();
    // Needs no ClearError first: the check above has shown that the direct run left the thread
    // without an error.
    EXPECT_EQ(Quill_Process(&dib), 0);
    EXPECT_EQ(ErrorCode(), kErrFailure);
    EXPECT_EQ(ErrorText(), "Failure: DIB_ConvertToFormat");

    // ...unless the thread holds one since its last clear.
    ClearError();
    RecordError(kErrWrongImageType, "earlier");
    dib = RgbPage();
    // This page is readable and fails by the engine's status, so the older error is seen to win
    // over a failure on that road too.
    Script().status = QUILLON_ERR_DPI;
    EXPECT_EQ(Quill_Process(&dib), 0);
    EXPECT_EQ(ErrorCode(), kErrWrongImageType);
    DIB_Free(dib);
}

TEST_F(PageRunTest, SettingsAreTakenAsTheViewerHoldsThem) {
    // Leading blanks go, as in Quill_LoadSettings, so an element still gets its keyword.
    HDIB dib = MakeBitDib(4, 2, [](int x, int) { return x % 2 == 0; });
    quill::PageRun run;
    // A 1-bit page gets no property lines, so the operation text holds the given settings and
    // nothing else.
    EXPECT_EQ(quill::RunPage(&dib, "  <a/>", run), 1);
    EXPECT_EQ(Calls().ops, "_LoadSetting_<a/>\r\n");
    // Null settings are allowed and give an empty operation text on a page of this depth; the page
    // still succeeds.
    EXPECT_EQ(quill::RunPage(&dib, nullptr, run), 1);
    EXPECT_EQ(Calls().ops, "");
    DIB_Free(dib);
}

TEST_F(PageRunTest, AnEngineStatusWithoutARowIsWordedInTheRunsOwnText) {
    int viewerCode = 0;
    const char* viewerText = nullptr;
    // Leaves the wording for 8 in the process-wide text and keeps a pointer to it. If the run with
    // status 7 wrote its wording there, viewerText would read 7 at the end.
    Quill_MapEngineResult(8, "Quillon_ProcessPage", &viewerCode, &viewerText);

    Script().status = 7;
    HDIB dib = RgbPage();
    quill::PageRun run;
    EXPECT_EQ(quill::RunPage(&dib, nullptr, run), 0);
    EXPECT_EQ(run.error.code, kErrQuill);
    EXPECT_STREQ(run.error.text, "Quill: Quillon_ProcessPage => 7");
    EXPECT_STREQ(run.texts.status, "Quillon_ProcessPage => 7");
    EXPECT_STREQ(viewerText, "Quillon_ProcessPage => 8") << "the process-wide text is not touched";
    DIB_Free(dib);
}

// Set on the thread whose page must still be in the engine while the other one faults.
thread_local bool tWaitsForTheFault = false;

TEST_F(PageRunTest, TwoPagesInTheEngineAtOnceWhileOneFaults) {
    constexpr int kRounds = 20;
    // Opens when both threads have arrived and then serves the next round. Each page must reach
    // the engine exactly once a round; if one did not, the other would wait here for good.
    std::barrier bothInside(2);
    std::atomic<bool> faultHandled{false};
    Script().processFault = Fault::NullWrite;
    // Both threads share one script, so the fault is chosen by the operation text: "raise=1"
    // faults and "calm=1" does not.
    Script().processFaultWhenOpsHold = "raise=1";
    Script().duringProcess = [&] {
        bothInside.arrive_and_wait();
        // The callback is the same for both pages, and the thread-local flag tells which thread is
        // running it.
        if (tWaitsForTheFault)
            faultHandled.wait(false);
    };

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Without this the calm page would find the flag still true from the round before and
        // would not wait for the fault.
        faultHandled = false;
        HDIB faulting = RgbPage();
        HDIB calm = RgbPage();
        quill::PageRun faultingRun, calmRun;
        std::thread first([&] {
            quill::RunPage(&faulting, "raise=1", faultingRun);
            // Set only after RunPage has returned, so the fault is fully handled while the calm
            // page is still in the engine. The store precedes the notify, so a waiter that comes
            // late sees true and does not block.
            faultHandled = true;
            faultHandled.notify_all();
        });
        std::thread second([&] {
            tWaitsForTheFault = true;
            quill::RunPage(&calm, "calm=1", calmRun);
        });
        // Both runs and both handles are written by the threads and may be read only after the
        // joins.
        first.join();
        second.join();

        EXPECT_EQ(faultingRun.result, 0);
        EXPECT_EQ(faultingRun.error.code, kErrQuill);
        EXPECT_STREQ(faultingRun.error.text, "Quill: exception 0xc0000005 inside Quillon_ProcessPage\n");
        EXPECT_EQ(calmRun.result, 1);
        EXPECT_EQ(calmRun.error.code, 0);
        EXPECT_STREQ(calmRun.resultText, "{}");
        EXPECT_EQ(RowBytes(calm, 0),
                  (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
        // The page that faulted must give back its locks too, not only the one that ended
        // normally.
        EXPECT_EQ(platform::GlobalLockCount(faulting), 0);
        EXPECT_EQ(platform::GlobalLockCount(calm), 0);
        DIB_Free(faulting);
        DIB_Free(calm);
    }
    // Nothing is reset between rounds, so the counts add up to 40. Release matches process because
    // the faulting page's output has to be released as well.
    EXPECT_EQ(Calls().process, 2 * kRounds);
    EXPECT_EQ(Calls().release, 2 * kRounds);
    EXPECT_EQ(Calls().outstandingOutputs, 0);
    EXPECT_EQ(ErrorCode(), 0);
}

}  // namespace
