// report_lines.h — what is printed for a page.
//
//   JsonLine(report)      one JSON object on one line (no line end):
//                         {"file","page","pages","before","after","ms",
//                          "result" (the engine's result text, parsed; left out when
//                          there is none), "error" {"code","text"} (only when the page
//                          failed: why it could not be loaded, the engine's error, or
//                          why an output could not be written), "engine_error"
//                          {"code","text"} (only when the engine road recorded one)}
//   SummaryLine(report)   "letter.tif page 1/3: 24-bit 2480 x 3508 -> 1-bit 2480 x 3508, 38 ms"
//   FailureLine(report)   what went wrong in a few words, then the recorded text:
//                         "scan.png page 1: not loaded: File or folder not found: scan.png"
//                         "letter.tif page 2/3: not processed: <the engine's error>"
//                         "letter.tif page 3/3: not written: <the writer's error>"
#pragma once

#include <string>

#include "cli/page_job.h"

std::string JsonLine(const PageReport& report);
std::string SummaryLine(const PageReport& report);
std::string FailureLine(const PageReport& report);
