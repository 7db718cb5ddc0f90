// pcx_decode.h — one PCX image to a bitmap (the pages of DCX files are PCX images).
//
//   PcxDecode(page, error)   page: the PCX image's bytes, from its header to the end of its
//                            data (for 8-bit images, the 256-colour table sits at that end)
//
//   1 bit, 1 plane -> black and white        1 bit, 2 to 4 planes -> 4-bit palette
//   2 or 4 bits, 1 plane -> 4-bit palette    8 bits, 1 plane -> 8-bit palette
//   8 bits, 3 or 4 planes -> 24-bit RGB (a fourth plane is dropped)
#pragma once

#include "toolkit/readers/reader.h"

HDIB PcxDecode(const FileBytes& page, ReaderError& error);
