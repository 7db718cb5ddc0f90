// output_kind.cpp — the kind of the output page: keep, 8-bit grey, or 1-bit.
//
// 1-bit output goes through binarize(): advanced clarity when it is on, else the method of
// binarize.method. A 1-bit page asked for grey becomes 0/255.
#include "quillon/image/binarize.h"
#include "quillon/image/grey.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

// Converts the page to the requested depth by building a new page and moving it over the old one.
// The rows bind the settings that choose the output kind and steer binarization; the step itself
// reads only the kind and hands the whole settings to binarize(). A page already of the requested
// kind passes through untouched.
constexpr auto kOutputRow = choiceRow("output", &Settings::output,
                                      {{"keep", OutputKind::Keep}, {"gray", OutputKind::Gray}, {"bw", OutputKind::Bw}},
                                      OutputKind::Keep, "kind of output page: the input's kind, 8-bit grey, or 1-bit");
constexpr auto kClarityRow =
    boolRow("CBinarize.Do_Adv_Clarity.Bool", &Settings::advancedClarity, true,
            "when binarizing, flatten the background first, then keep the strokes that reach the page's ink");
constexpr auto kMethodRow =
    choiceRow("binarize.method", &Settings::binarizeMethod,
              {{"adaptive", BinarizeMethod::Adaptive},
               {"otsu", BinarizeMethod::Otsu},
               {"sauvola", BinarizeMethod::Sauvola},
               {"fixed", BinarizeMethod::Fixed}},
              BinarizeMethod::Adaptive,
              "threshold used for output=bw when advanced clarity is off; adaptive flattens the paper's light first");
constexpr auto kThresholdRow = numberRow("binarize.threshold", &Settings::binarizeThreshold, {0, 255}, 128,
                                         "level for the fixed method: darker levels become black");
// orZero admits 0 although it lies below min, so the default can stand for a size taken from the
// resolution: about 30 pixels at 300 dpi.
constexpr auto kWindowRow =
    numberRow("binarize.window", &Settings::binarizeWindow, {.min = 3, .max = 1001, .orZero = true}, 0,
              "window side in pixels for local methods; 0: a tenth of an inch");
constexpr auto kSensitivityRow =
    numberRow("binarize.k", &Settings::binarizeK, {0.01, 1}, 0.3, "the local method's sensitivity");
constexpr const Property* kRows[] = {&kOutputRow,    &kClarityRow, &kMethodRow,
                                     &kThresholdRow, &kWindowRow,  &kSensitivityRow};

int outputKind(Page& page, OpContext& ctx) {
    const OutputKind kind = ctx.settings.output;
    if (kind == OutputKind::Keep || (kind == OutputKind::Gray && page.bpp == 8) ||
        (kind == OutputKind::Bw && page.bpp == 1))
        return 0;
    // Every kind but Gray goes to binarize() here, so Keep must have returned above, or an
    // unchanged page would become 1-bit.
    Page converted = kind == OutputKind::Gray ? toGrey(page) : binarize(page, ctx.settings);
    // Checked before the move, so a failed allocation leaves the caller's page as it was.
    if (!converted.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(converted);
    return 0;
}

}  // namespace

constinit const Operation kOutputKind{"output kind", OpKind::Page, outputKind, kRows};

}  // namespace quillon
