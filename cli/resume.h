// resume.h — picking up a stopped run: the pages whose outputs are already written.
//
//   SkipFinishedPages(plan, options)   takes out of the plan every page whose asked outputs
//                                      (--output, --save-before) all exist; returns how
//                                      many it took out
//
// The writers put a file under its name only when it is complete (atomic_file.h), so a
// file that exists is a finished one. A PNG output is one page; a TIFF output is one whole
// input, so an input whose documents exist is skipped with all its pages, and one whose
// documents are missing is done again from its first page. A page the engine refused has
// no output and is tried again.
#pragma once

#include "cli/batch.h"
#include "cli/options.h"

int SkipFinishedPages(BatchPlan& plan, const CliOptions& options);
