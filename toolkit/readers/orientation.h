// orientation.h — turning a decoded page to the way it is meant to be seen.
//
//   ApplyOrientation(dib, orientation, error)   TIFF/EXIF orientation 1 to 8: 1 leaves the
//                                               bitmap alone, 2 to 4 flip it in place, 5 to 8
//                                               transpose it into a new bitmap (the old one
//                                               is freed); null with 35 when memory runs out
//
// Orientation n says where the stored first row and first column belong: 1 top and left,
// 2 top and right, 3 bottom and right, 4 bottom and left, 5 left and top, 6 right and top,
// 7 right and bottom, 8 left and bottom. Other values are treated as 1.
#pragma once

#include "toolkit/readers/reader.h"

HDIB ApplyOrientation(HDIB dib, int orientation, ReaderError& error);
