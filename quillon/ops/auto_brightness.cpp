// auto_brightness.cpp — brings the paper (the main light peak of the histogram) to white.
//
// Levels are scaled by 255 / paper, so everything darker than the paper, the content,
// keeps its order and is never clipped; only paper noise above the peak saturates. An
// empty sheet under uneven light has no paper peak to speak of (its levels spread evenly
// from the lit side to the dark one) and nothing to bring out: scaled, the lit half would
// clip to white and lose its grain while the dark half kept its own, and the binarizers,
// which read one grain for the page, would take that grain for ink; it is left alone.
#include "quillon/image/levels.h"
#include "quillon/image/local_contrast.h"
#include "quillon/image/paper.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {
// Below this the light peak is not paper (a dark photograph, a negative): leave the page.
constexpr int kDarkestPaper = 64;

constexpr auto kEnabledRow = boolRow("intelligent_brightness_enabled", &Settings::intelligentBrightness, true,
                                     "automatic brightness: bring the paper to white without clipping the content");
constexpr const Property* kRows[] = {&kEnabledRow};

int autoBrightness(Page& page, OpContext& ctx) {
    if (!ctx.settings.intelligentBrightness || page.bpp == 1)
        return 0;
    const Histogram& levels = ctx.levels(page);
    const int paper = paperLevel(levels);
    if (paper >= 255 || paper < kDarkestPaper || isEmptyUnderUnevenLight(page, levels, ctx.pendingTone))
        return 0;
    const double scale = 255.0 / paper;
    ctx.pendingTone = ctx.pendingTone.then(curveFrom([&](double v) { return v * scale; }));
    return 0;
}

}  // namespace

constinit const Operation kAutoBrightness{"automatic brightness", OpKind::Tone, autoBrightness, kRows};

}  // namespace quillon
