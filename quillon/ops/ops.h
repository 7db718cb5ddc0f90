// ops.h — the engine's operations, one per file in this folder.
//
// How to add an operation
//
//   1. Signature: `int opName(Page& page, OpContext& ctx)`. It reads its settings from
//      `ctx.settings`, returns at once when they do not ask for it, and returns 0 or a
//      negative status of engine/quillon.h (QUILLON_ERR_MEMORY when an allocation fails;
//      QUILLON_ERR_DPI for a resolution it cannot work with).
//   2. Pixels: work on `page`'s rows in place when the size and depth stay; otherwise
//      build a new Page with makePage() (check `pixels`) and move it into `page`. Keep
//      xDpi/yDpi unless the operation changes the resolution.
//   3. Reporting: write into `ctx.result` — `skew`, `crop`, `blank` (std::optional members:
//      set them when the operation ran), `barcodes` (append), `warnings` (append one line
//      per problem; never fail a page for a setting).
//   4. Register it in kOperations in pipeline.cpp at its place in the fixed order, as
//      OpKind::Page. (OpKind::Tone is for level curves that only compose
//      ctx.pendingTone and never touch the page.) Detection of the input page (patch codes,
//      barcodes) goes first, before anything changes the pixels.
//   5. Its property rows live in properties.cpp.
//   6. Add the .cpp to quillon/CMakeLists.txt and tests under tests/quillon/.
#pragma once

#include "engine/quillon.h"
#include "quillon/pipeline.h"

namespace quillon {

int patchDetect(Page& page, OpContext& ctx);
int barcodeDetect(Page& page, OpContext& ctx);
int dropout(Page& page, OpContext& ctx);
int deskew(Page& page, OpContext& ctx);
int crop(Page& page, OpContext& ctx);
int rotate(Page& page, OpContext& ctx);
int resample(Page& page, OpContext& ctx);
int autoBrightness(Page& page, OpContext& ctx);
int autoContrast(Page& page, OpContext& ctx);
int brightness(Page& page, OpContext& ctx);
int contrast(Page& page, OpContext& ctx);
int gamma(Page& page, OpContext& ctx);
int invert(Page& page, OpContext& ctx);
int sharpen(Page& page, OpContext& ctx);
int outputKind(Page& page, OpContext& ctx);
int despeckle(Page& page, OpContext& ctx);
int edgeClean(Page& page, OpContext& ctx);
int blankDetect(Page& page, OpContext& ctx);

}  // namespace quillon
