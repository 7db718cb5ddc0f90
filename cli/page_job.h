// page_job.h — one page, from the file to its report: the viewer's processing cycle
// without the windows.
//
//   RunPageJob(task, setup)         loads the page, makes the before text, runs a copy
//                                   through the engine (the bridge's RunPage, which keeps
//                                   everything of the page in the job's own storage), makes
//                                   the after text, writes the PNG outputs, and keeps the
//                                   bitmaps that a TIFF output needs
//   NoteWriteFailure(report, why)   an output could not be written: the page failed
//   ReleasePageBitmaps(report)      frees the bitmaps kept for a TIFF output
//
// A page that cannot be loaded still goes through the engine, as in the viewer; its
// failure is the load error, and what the engine road said is kept beside it.
#pragma once

#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/output_writer.h"
#include "toolkit/dib.h"
#include "toolkit/unique_dib.h"

struct PageTask {
    std::string file;
    int page = 1;   // from 1
    int pages = 0;  // of the file; -1 when it cannot be read
    int input = 0;  // position of the file among the inputs
};

struct ImageSummary {
    int depth = 0;
    int width = 0;
    int height = 0;
};

struct PageReport {
    std::string file;
    int page = 0;
    int pages = 0;
    int input = 0;
    std::string beforeInfo;
    std::string afterInfo;
    ImageSummary before;
    ImageSummary after;
    int milliseconds = 0;
    std::string resultText;
    bool loaded = false;
    bool processed = false;  // the engine's output stands in the after bitmap
    bool writeFailed = false;
    int errorCode = 0;  // why the page failed: loading it, the engine, or an output
    std::string errorText;
    int engineErrorCode = 0;      // the engine road's first error, also on a page that counts
    std::string engineErrorText;  // as processed (a result text that is not JSON)
    UniqueDib beforeDib;          // kept for a TIFF output
    UniqueDib afterDib;

    bool failed() const { return !processed || writeFailed; }
};

struct JobSetup {
    std::optional<std::string> settings;  // none: no line at all, as before the first edit
    std::string outputDir;
    std::string beforeDir;
    OutputFormat format = OutputFormat::Png;
    bool overwrite = false;
};

PageReport RunPageJob(const PageTask& task, const JobSetup& setup);
void NoteWriteFailure(PageReport& report, const WriteFailure& failure);
void ReleasePageBitmaps(PageReport& report);
