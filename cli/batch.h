// batch.h — all the pages of a run: which they are, and working through them.
//
//   PlanBatch(options)           counts each input's pages and lists the pages to do, in
//                                input order; notes the pages asked for that a file lacks
//   RunBatch(plan, setup, jobs)  works on up to `jobs` pages at once and reports them in
//                                the plan's order; returns the number of failures
//
// Workers take pages in order, at most twice as many as there are workers ahead of the
// one being reported, so memory stays bounded however long the run. The reports, the
// output files and the multi-page files' page order do not depend on `jobs`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/page_job.h"

struct BatchPlan {
    std::vector<PageTask> tasks;
    std::vector<std::string> problems;  // pages asked for that are not there
};

struct BatchStreams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

BatchPlan PlanBatch(const CliOptions& options);
int RunBatch(const BatchPlan& plan, const CliOptions& options, int jobs, const BatchStreams& streams = {});
