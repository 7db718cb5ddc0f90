// pipeline_run.h — runs a settings line through the engine's pipeline on a page, for the
// geometry tests, which compare pixels: the automatic tone steps are switched off.
//
//   run(ops, page)   the page after the pipeline, its result and the pipeline's status
#pragma once

#include <string>
#include <utility>

#include "quillon/parser.h"
#include "quillon/pipeline.h"
#include "quillon/settings.h"

namespace quillon::testing {

struct Processed {
    Page page;
    Result result;
    int status = 0;
};

inline Processed run(const char* ops, Page page) {
    Settings settings = defaultSettings();
    Processed r;
    const std::string text = std::string("intelligent_contrast_enabled=0 intelligent_brightness_enabled=0 ") + ops;
    parseOperations(text, settings, r.result.warnings);
    r.status = runPipeline(page, settings, r.result);
    r.page = std::move(page);
    return r;
}

}  // namespace quillon::testing
