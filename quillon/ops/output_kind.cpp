// output_kind.cpp — the kind of the output page: keep, 8-bit grey, or 1-bit.
//
// 1-bit output goes through binarize(): advanced clarity when it is on, else the method of
// binarize.method. A 1-bit page asked for grey becomes 0/255.
#include "quillon/image/binarize.h"
#include "quillon/image/grey.h"
#include "quillon/ops/ops.h"

namespace quillon {

int outputKind(Page& page, OpContext& ctx) {
    const int kind = ctx.settings.output;
    if (kind == output_kind::kKeep || (kind == output_kind::kGray && page.bpp == 8) ||
        (kind == output_kind::kBw && page.bpp == 1))
        return 0;
    Page converted = kind == output_kind::kGray ? toGrey(page) : binarize(page, ctx.settings);
    if (!converted.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(converted);
    return 0;
}

}  // namespace quillon
