// info_text.h — the three-line text that describes a bitmap under each pane and in the
// command-line tool's reports.
//
//   FormatImageInfo(dib, ms)   "8 bits/pixel. 2480 x 3508 pixels (8.27 x 11.69 in)\n"
//                              "DPI: [300.0, 300.0]\nprocessing time: 12 ms"
//
// A null bitmap reads as 0 bits, 0 x 0 pixels and 0 dpi. An inch value whose resolution
// is 0 is shown as "?" rather than the quotient of a division by zero. Numbers are
// written with a '.' whatever the process's locale, so the viewer and the tool agree.
#pragma once

#include <string>

#include "toolkit/dib.h"

std::string FormatImageInfo(HDIB dib, int milliseconds);
