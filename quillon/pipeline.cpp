// pipeline.cpp — the registration table of operations and the loop that runs it.
//
// Tone operations only compose a level curve; the composed curve is applied in one pass
// right before the next page operation (or at the end), so a run of tone settings costs
// one pass over the pixels and one histogram however many there are.
#include "quillon/pipeline.h"

#include "quillon/ops/ops.h"

namespace quillon {
namespace {

enum class OpKind { Tone, Page };

struct Operation {
    const char* name;
    OpKind kind;
    int (*run)(Page& page, OpContext& ctx);
};

// The fixed order of the operation language.
const Operation kOperations[] = {
    {"patch detect", OpKind::Page, patchDetect},
    {"barcode detect", OpKind::Page, barcodeDetect},
    {"dropout", OpKind::Page, dropout},
    {"deskew", OpKind::Page, deskew},
    {"crop", OpKind::Page, crop},
    {"rotate", OpKind::Page, rotate},
    {"resample", OpKind::Page, resample},
    {"auto brightness", OpKind::Tone, autoBrightness},
    {"auto contrast", OpKind::Tone, autoContrast},
    {"brightness", OpKind::Tone, brightness},
    {"contrast", OpKind::Tone, contrast},
    {"gamma", OpKind::Tone, gamma},
    {"invert", OpKind::Tone, invert},
    {"sharpen", OpKind::Page, sharpen},
    {"output", OpKind::Page, outputKind},
    {"despeckle", OpKind::Page, despeckle},
    {"edge clean", OpKind::Page, edgeClean},
    {"blank detect", OpKind::Page, blankDetect},
};

}  // namespace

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
    for (const auto& op : kOperations) {
        if (op.kind == OpKind::Page)
            ctx.flushTone(page);
        const int status = op.run(page, ctx);
        if (status != 0)
            return status;
        if (op.kind == OpKind::Page)
            ctx.storedLevels.reset();
        ctx.cachedLevels.reset();
    }
    ctx.flushTone(page);
    return 0;
}

}  // namespace quillon
