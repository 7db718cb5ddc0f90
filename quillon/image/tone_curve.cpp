// tone_curve.cpp — see tone_curve.h. The pass reads and writes each row once, four samples
// per step, so it runs at memory speed.
#include "quillon/image/tone_curve.h"

#include <cstring>

namespace quillon {

ToneCurve ToneCurve::identity() {
    ToneCurve c;
    for (int i = 0; i < 256; ++i)
        c.level[i] = static_cast<std::uint8_t>(i);
    return c;
}

ToneCurve ToneCurve::then(const ToneCurve& next) const {
    ToneCurve c;
    for (int i = 0; i < 256; ++i)
        c.level[i] = next.level[level[i]];
    return c;
}

bool ToneCurve::isIdentity() const {
    for (int i = 0; i < 256; ++i)
        if (level[i] != i)
            return false;
    return true;
}

void applyToneCurve(Page& page, const ToneCurve& curve) {
    if (page.bpp == 1)
        return;
    const std::size_t samples = static_cast<std::size_t>(page.width) * (page.bpp / 8);
    const std::uint8_t* lut = curve.level.data();
    for (int y = 0; y < page.height; ++y) {
        std::uint8_t* p = page.row(y);
        std::size_t i = 0;
        for (; i + 4 <= samples; i += 4) {
            std::uint32_t v;
            std::memcpy(&v, p + i, 4);
            v = lut[v & 0xff] | (lut[(v >> 8) & 0xff] << 8) | (lut[(v >> 16) & 0xff] << 16) |
                (static_cast<std::uint32_t>(lut[v >> 24]) << 24);
            std::memcpy(p + i, &v, 4);
        }
        for (; i < samples; ++i)
            p[i] = lut[p[i]];
    }
}

}  // namespace quillon
