// ops.h — the engine's operations, one per file in this folder, each offering one
// descriptor that the pipeline's table lists in the fixed order.
//
// How to add an operation
//
//   1. The file: `quillon/ops/op_name.cpp`, with the step `int opName(Page& page,
//      OpContext& ctx)` in an unnamed namespace. It reads its settings from
//      `ctx.settings`, returns at once when they do not ask for it, and returns 0 or a
//      negative status of engine/quillon.h (QUILLON_ERR_MEMORY when an allocation fails;
//      QUILLON_ERR_DPI for a resolution it cannot work with).
//   2. Its properties: a field per property in Settings (settings.h; an enum class for a
//      choice), and beside the step one row per property, made with boolRow, numberRow or
//      choiceRow (properties.h), listed in a `const Property* const` array. The parser,
//      the warnings, the defaults and every listing of properties read these rows.
//   3. Pixels: work on `page`'s rows in place when the size and depth stay; otherwise
//      build a new Page with makePage() (check `pixels`) and move it into `page`. Keep
//      xDpi/yDpi unless the operation changes the resolution.
//   4. Reporting: write into `ctx.result` — `skew`, `orientation`, `crop`, `blank`
//      (std::optional members: set them when the operation ran), `barcodes` (append),
//      `warnings` (append one line per problem; never fail a page for a setting).
//   5. The descriptor: `constinit const Operation kOpName{"op name", OpKind::Page, opName,
//      rows};` at the end of the file, declared below. OpKind::Tone is for level curves
//      that only compose ctx.pendingTone and never touch the page.
//   6. One row in kOperations in pipeline.cpp at the operation's place in the fixed order
//      (detection of the input page, patch codes and barcodes, goes first, before anything
//      changes the pixels), and the same name at the same place in the order test
//      (tests/quillon/pipeline_test.cpp).
//   7. The .cpp in quillon/CMakeLists.txt, and tests under tests/quillon/ops/.
#pragma once

#include "engine/quillon.h"
#include "quillon/pipeline.h"
#include "quillon/properties.h"

namespace quillon {

extern const Operation kPatchDetect;
extern const Operation kBarcodeDetect;
extern const Operation kDropout;
extern const Operation kOrientation;
extern const Operation kDeskew;
extern const Operation kCrop;
extern const Operation kRotate;
extern const Operation kResample;
extern const Operation kAutoBrightness;
extern const Operation kAutoContrast;
extern const Operation kBrightness;
extern const Operation kContrast;
extern const Operation kGamma;
extern const Operation kInvert;
extern const Operation kSharpen;
extern const Operation kOutputKind;
extern const Operation kDespeckle;
extern const Operation kEdgeClean;
extern const Operation kBlankDetect;

}  // namespace quillon
