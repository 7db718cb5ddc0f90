// pipeline.cpp — the table of operations and the loop that runs it.
//
// Tone operations only compose a level curve; the composed curve is applied in one pass
// right before the next page operation (or at the end), so a run of tone settings costs
// one pass over the pixels and one histogram however many there are.
#include "quillon/pipeline.h"

#include "quillon/ops/ops.h"

namespace quillon {
namespace {

// The fixed order of the operation language: detection on the input page first, before
// anything changes the pixels, and blank detection on the output page last.
const Operation* const kOperations[] = {
    &kPatchDetect, &kBarcodeDetect,  &kDropout,      &kOrientation, &kDeskew,      &kCrop,  &kRotate,
    &kResample,    &kAutoBrightness, &kAutoContrast, &kBrightness,  &kContrast,    &kGamma, &kInvert,
    &kSharpen,     &kOutputKind,     &kDespeckle,    &kEdgeClean,   &kBlankDetect,
};

}  // namespace

std::span<const Operation* const> operations() { return kOperations; }

void OpContext::flushTone(Page& page) {
    if (pendingTone.isIdentity())
        return;
    applyToneCurve(page, pendingTone);
    pendingTone = ToneCurve::identity();
    storedLevels.reset();
    cachedLevels.reset();
}

const Histogram& OpContext::levels(const Page& page) {
    if (!cachedLevels) {
        if (!storedLevels)
            storedLevels = levelHistogram(page);
        cachedLevels = storedLevels->mapped(pendingTone);
    }
    return *cachedLevels;
}

int runPipeline(Page& page, const Settings& settings, Result& result) {
    OpContext ctx{settings, result};
    for (const Operation* op : kOperations) {
        if (op->kind == OpKind::Page)
            ctx.flushTone(page);
        const int status = op->run(page, ctx);
        if (status != 0)
            return status;
        if (op->kind == OpKind::Page)
            ctx.storedLevels.reset();
        ctx.cachedLevels.reset();
    }
    ctx.flushTone(page);
    return 0;
}

}  // namespace quillon
