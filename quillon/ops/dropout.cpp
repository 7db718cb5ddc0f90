// dropout.cpp — colour dropout: a colour page becomes the grey of one channel, so ink of
// that colour (as bright as the paper in its own channel) vanishes.
#include "quillon/image/grey.h"
#include "quillon/ops/ops.h"

namespace quillon {

int dropout(Page& page, OpContext& ctx) {
    if (ctx.settings.dropout == dropout_channel::kNone || page.bpp != 24)
        return 0;
    // Pixels are blue, green, red: red is the third byte.
    const int channel = 3 - ctx.settings.dropout;
    Page grey = channelToGrey(page, channel);
    if (!grey.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(grey);
    return 0;
}

}  // namespace quillon
