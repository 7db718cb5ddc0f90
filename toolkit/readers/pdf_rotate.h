// pdf_rotate.h — turning a page bitmap by quarter turns.
//
//   RotateClockwise(dib, quarterTurns)   new bitmap turned 90, 180 or 270 degrees
//                                        clockwise (same pixel type, depth and colour
//                                        table); null when it cannot be allocated
#pragma once

#include "toolkit/dib.h"

HDIB RotateClockwise(HDIB dib, int quarterTurns);
