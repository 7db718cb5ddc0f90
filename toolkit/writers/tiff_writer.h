// tiff_writer.h — saving bitmaps as TIFF files, one page or many.
//
//   TiffOutput_Open(path, flags)     starts a file; null with the error recorded
//   TiffOutput_AddPage(out, dib)     appends one page; 1, or 0 with the error recorded
//   TiffOutput_Close(out)            finishes the file and puts it under its name; 1 or 0
//   TiffOutput_Discard(out)          drops the unfinished file
//   DIB_SaveTiff(dib, path, flags)   a one-page file in one call
//
// 1-bit black-and-white pages are written with CCITT Group 4 (white is zero, as fax
// readers expect), 24-bit pages with Deflate, every other page with LZW; 8- and 24-bit
// samples with the horizontal predictor (tiff_writer.cpp says why); grey-ramp
// pages as grey, other tables as a palette, 24-bit pages as RGB, other depths converted
// first (write_form.h). The resolution is written in dots per inch when it is known.
// Until Close the pages live under a temporary name in the same folder (atomic_file.h);
// a file of that name is kept unless `flags` holds kSaveOverwrite. Close and Discard
// release the output in every case.
#pragma once

#include "toolkit/dib.h"
#include "toolkit/writers/atomic_file.h"

struct TiffOutput;

TiffOutput* TiffOutput_Open(const char* path, int flags);
int TiffOutput_AddPage(TiffOutput* out, HDIB dib);
int TiffOutput_Close(TiffOutput* out);
void TiffOutput_Discard(TiffOutput* out);
int TiffOutput_PageCount(const TiffOutput* out);

int DIB_SaveTiff(HDIB dib, const char* path, int flags);
