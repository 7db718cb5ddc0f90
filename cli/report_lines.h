// report_lines.h — what is printed for a page.
//
//   JsonLine(report)      one JSON object on one line (no line end):
//                         {"file","page","pages","before","after","ms",
//                          "result" (the engine's result text, parsed; left out when
//                          there is none), "error" {"code","text"} (only when the page
//                          failed), "load_error" {"code","text"} (only when the page
//                          could not be loaded)}
//   SummaryLine(report)   "letter.tif page 1/3: 24-bit 2480 x 3508 -> 1-bit 2480 x 3508, 38 ms"
//   FailureLine(report)   the failure as the viewer's report box words it, on one line:
//                         "letter.tif page 2/3: during Quill_Process: <recorded text>"
#pragma once

#include <string>

#include "cli/page_job.h"

std::string JsonLine(const PageReport& report);
std::string SummaryLine(const PageReport& report);
std::string FailureLine(const PageReport& report);

// The context line the viewer puts above an engine failure.
constexpr const char* kProcessContext = "during Quill_Process";
