// png_writer.h — saving a bitmap as a PNG file.
//
//   DIB_SavePng(dib, path, flags)   1 when written, 0 with the error recorded
//
// 1-bit black-and-white pages become 1-bit grey, grey-ramp pages 8-bit grey, other
// tables a palette, 24-bit pages RGB; other depths are converted first (write_form.h).
// The resolution goes into the pHYs chunk in pixels per metre, exactly as the bitmap
// holds it. Row filter and compression follow the kind of page (png_plan.h), and the
// file depends on the picture alone. It appears under its name only when complete
// (atomic_file.h); an existing file is kept unless `flags` holds kSaveOverwrite.
#pragma once

#include "toolkit/dib.h"
#include "toolkit/writers/atomic_file.h"

int DIB_SavePng(HDIB dib, const char* path, int flags);
