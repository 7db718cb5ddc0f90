// resume.cpp — SkipFinishedPages.
#include "cli/resume.h"

#include <algorithm>

#include "cli/output_names.h"
#include "toolkit/writers/atomic_file.h"

namespace {

// Takes pages out of a batch plan by looking only at whether their output files exist. An empty
// directory name counts as written, so an output without a directory never holds a page back.
// Outside PNG the name has no page number, so all pages of one input share one answer.
bool written(const std::string& dir, const PageTask& task, OutputFormat format) {
    if (dir.empty())
        return true;
    return FileExists(format == OutputFormat::Png ? PageFileName(dir, task.file, task.page)
                                                  : DocumentFileName(dir, task.file));
}

bool finished(const PageTask& task, const CliOptions& options) {
    return written(options.outputDir, task, options.format) && written(options.beforeDir, task, options.format);
}

}  // namespace

int SkipFinishedPages(BatchPlan& plan, const CliOptions& options) {
    // remove_if keeps the remaining pages in their order. With 2 of 5 finished, kept points at
    // index 3 and 5 - 3 = 2 are counted, before erase makes the iterator invalid.
    const auto kept = std::remove_if(plan.tasks.begin(), plan.tasks.end(),
                                     [&](const PageTask& task) { return finished(task, options); });
    const int skipped = static_cast<int>(plan.tasks.end() - kept);
    plan.tasks.erase(kept, plan.tasks.end());
    return skipped;
}
