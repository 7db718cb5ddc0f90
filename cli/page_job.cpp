// page_job.cpp — RunPageJob: load, describe, process, describe, write.
//
// The steps follow the viewer's cycle: the page as loaded is the before bitmap, a copy of
// it goes through the engine and becomes the after bitmap, and both texts are made by the
// same FormatImageInfo the viewer's labels use.
#include "cli/page_job.h"

#include <utility>

#include "bridge/page_run.h"
#include "cli/output_names.h"
#include "cli/output_writer.h"
#include "toolkit/error_state.h"
#include "toolkit/info_text.h"
#include "toolkit/pages.h"

namespace {

ImageSummary summarise(HDIB dib) { return {DIB_Depth(dib), DIB_Width(dib), DIB_Height(dib)}; }

HDIB loadPage(const PageTask& task, PageReport& report) {
    ClearError();
    HDIB page = LoadPageA(task.file.c_str(), task.page - 1);
    report.loaded = page != nullptr;
    if (!page) {
        const ErrorState* state = CurrentErrorState();
        report.errorCode = state->code;
        report.errorText = state->text;
    }
    return page;
}

void writePngOutputs(const JobSetup& setup, HDIB before, HDIB after, PageReport& report) {
    WriteFailure failure;
    if (!setup.beforeDir.empty() && before &&
        !SavePagePng(before, PageFileName(setup.beforeDir, report.file, report.page), setup.overwrite, failure))
        NoteWriteFailure(report, failure);
    if (!setup.outputDir.empty() && report.processed &&
        !SavePagePng(after, PageFileName(setup.outputDir, report.file, report.page), setup.overwrite, failure))
        NoteWriteFailure(report, failure);
}

}  // namespace

PageReport RunPageJob(const PageTask& task, const JobSetup& setup) {
    PageReport report;
    report.file = task.file;
    report.page = task.page;
    report.pages = task.pages;
    report.input = task.input;

    UniqueDib before(loadPage(task, report));
    report.beforeInfo = FormatImageInfo(before.get(), 0);
    report.before = summarise(before.get());

    // The engine call trades the copy for its output through the handle's place.
    HDIB processed = DibCopy(before.get());
    quill::PageRun run;
    report.processed = quill::RunPage(&processed, setup.settings ? setup.settings->c_str() : nullptr, run) != 0;
    UniqueDib after(processed);
    report.milliseconds = run.milliseconds;
    report.resultText = run.resultText;
    report.afterInfo = FormatImageInfo(after.get(), run.milliseconds);
    report.after = summarise(after.get());
    report.engineErrorCode = run.error.code;
    report.engineErrorText = run.error.text;
    // A page that could not be loaded keeps its load error, if the reader recorded one.
    if (!report.processed && report.errorCode == 0) {
        report.errorCode = run.error.code;
        report.errorText = run.error.text;
    }

    if (setup.format == OutputFormat::Png) {
        writePngOutputs(setup, before.get(), after.get(), report);
        return report;
    }
    // A multi-page file takes its pages in order, so they wait for the report's turn.
    if (!setup.beforeDir.empty())
        report.beforeDib = std::move(before);
    if (!setup.outputDir.empty() && report.processed)
        report.afterDib = std::move(after);
    return report;
}

void NoteWriteFailure(PageReport& report, const WriteFailure& failure) {
    if (!report.failed()) {  // the first failure is the one told
        report.errorCode = failure.code;
        report.errorText = failure.text;
    }
    report.writeFailed = true;
}

void ReleasePageBitmaps(PageReport& report) {
    report.beforeDib.reset();
    report.afterDib.reset();
}
