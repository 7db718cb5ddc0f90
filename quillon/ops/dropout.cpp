// dropout.cpp — colour dropout: a colour page becomes the grey of one channel, so ink of
// that colour (as bright as the paper in its own channel) vanishes.
#include "quillon/image/grey.h"
#include "quillon/ops/ops.h"

namespace quillon {
namespace {

constexpr auto kDropoutRow =
    choiceRow("dropout", &Settings::dropout,
              {{"none", DropoutChannel::None},
               {"red", DropoutChannel::Red},
               {"green", DropoutChannel::Green},
               {"blue", DropoutChannel::Blue}},
              DropoutChannel::None, "colour pages: take the grey from that channel, so ink of that colour vanishes");
constexpr const Property* kRows[] = {&kDropoutRow};

// Pixels are blue, green, red: red is the third byte.
int byteOf(DropoutChannel channel) {
    switch (channel) {
    case DropoutChannel::Red:
        return 2;
    case DropoutChannel::Green:
        return 1;
    default:
        return 0;
    }
}

int dropout(Page& page, OpContext& ctx) {
    if (ctx.settings.dropout == DropoutChannel::None || page.bpp != 24)
        return 0;
    Page grey = channelToGrey(page, byteOf(ctx.settings.dropout));
    if (!grey.pixels)
        return QUILLON_ERR_MEMORY;
    page = std::move(grey);
    return 0;
}

}  // namespace

constinit const Operation kDropout{"dropout", OpKind::Page, dropout, kRows};

}  // namespace quillon
