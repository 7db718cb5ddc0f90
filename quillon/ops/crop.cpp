// crop.cpp — cuts the page to its content, or to the paper on a dark scanner background.
//
// The box kept, margin included, is reported in the pixels of the page as it came to this
// step (deskew keeps the size, so those are the input's pixels).
#include "quillon/geometry/crop.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kCropRow = boolRow("crop", &Settings::crop, false,
                                  "cut the page to its content (or to the paper on a darker scanner background)");
constexpr auto kMarginRow =
    numberRow("crop.margin", &Settings::cropMargin, {0, 10000}, 0, "pixels of margin kept around what crop finds");
constexpr const Property* kRows[] = {&kCropRow, &kMarginRow};

int crop(Page& page, OpContext& ctx) {
    if (!ctx.settings.crop)
        return 0;
    const Box box = geometry::findCropBox(page, static_cast<int>(ctx.settings.cropMargin));
    ctx.result.crop = box;
    if (box.left == 0 && box.top == 0 && box.width == page.width && box.height == page.height)
        return 0;
    Page kept = geometry::cropPage(page, box);
    if (!kept.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(kept);
    return 0;
}

}  // namespace

constinit const Operation kCrop{"crop", OpKind::Page, crop, kRows};

}  // namespace quillon
