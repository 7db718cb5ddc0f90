// pdf_rotate.cpp — quarter-turn rotation of a bitmap, for a page's /Rotate.
//
//   RotateClockwise(dib, quarterTurns)
//
// Each destination pixel is fetched from its source position, one destination row at a
// time: bytes are copied for depths that are whole bytes, bits for 1-bit pages.

#include "toolkit/readers/pdf_rotate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"

namespace {

// Source column and row of destination pixel (x, y) for a turn of `turns` quarters.
struct SourceMap {
    int turns, srcWidth, srcHeight;
    void at(int x, int y, int& sx, int& sy) const {
        switch (turns) {
        case 1:
            sx = y;
            sy = srcHeight - 1 - x;
            break;
        case 2:
            sx = srcWidth - 1 - x;
            sy = srcHeight - 1 - y;
            break;
        default:
            sx = srcWidth - 1 - y;
            sy = x;
            break;
        }
    }
};

}  // namespace

HDIB RotateClockwise(HDIB src, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    const int w = DIB_Width(src), h = DIB_Height(src), depth = DIB_Depth(src);
    const int dw = turns % 2 ? h : w, dh = turns % 2 ? w : h;
    HDIB dst = DIB_AllocateFormat({static_cast<DibPixelType>(DIB_PixelType(src)), depth}, dw, dh);
    if (!dst)
        return nullptr;

    platform::LockedBlock srcLock(src), dstLock(dst);
    if (DIB_ColorTable(src) && DIB_ColorTable(dst))
        std::copy_n(DIB_ColorTable(src), std::min(DIB_ColorCount(src), DIB_ColorCount(dst)), DIB_ColorTable(dst));

    const SourceMap map{turns, w, h};
    std::vector<const std::uint8_t*> rows(h);
    for (int y = 0; y < h; ++y)
        rows[y] = DIB_RowPointer(src, y);
    const int pixelBytes = depth / 8;
    for (int y = 0; y < dh; ++y) {
        std::uint8_t* out = DIB_RowPointer(dst, y);
        if (depth == 1)
            std::memset(out, 0, (dw + 7) / 8);
        for (int x = 0; x < dw; ++x) {
            int sx = 0, sy = 0;
            map.at(x, y, sx, sy);
            if (depth == 1) {
                if ((rows[sy][sx >> 3] >> (7 - (sx & 7))) & 1)
                    out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            } else {
                std::memcpy(out + static_cast<std::size_t>(x) * pixelBytes,
                            rows[sy] + static_cast<std::size_t>(sx) * pixelBytes, pixelBytes);
            }
        }
    }
    return dst;
}
