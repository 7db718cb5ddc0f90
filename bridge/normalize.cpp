// normalize.cpp — brings a bitmap to one of the three forms the engine takes.
//
//   Quill_NormalizeImage(place)   1-bit with 0 black, 8-bit grey with value = level, or
//                                 24-bit blue-green-red; 0 when no bitmap is left
//
// 1-bit and 8-bit grey pages are fixed in place (the engine reads a pixel value as its
// level, whatever the colour table said); every other kind becomes a new bitmap, which
// takes the old one's place. A 1-bit page is judged by its depth alone: two-colour tables
// of any colours go to black and white. Most grey pages already carry the standard ramp;
// their pixels are their levels, so they are not rewritten (a page is processed on every
// keystroke).
#include "bridge/quill.h"
#include "platform/memory.h"

namespace {

constexpr int kGreyLevels = 256;

bool hasStandardGreyRamp(HDIB dib) {
    if (DIB_ColorCount(dib) != kGreyLevels)
        return false;
    platform::LockedBlock hold(dib);
    const DibRgbQuad* table = DIB_ColorTable(dib);
    if (table == nullptr)
        return false;
    for (int level = 0; level < kGreyLevels; ++level)
        if (table[level].red != level || table[level].green != level || table[level].blue != level)
            return false;
    return true;
}

// The new bitmap that the page must become, or the page itself when it is fixed in place.
HDIB normalizedForm(HDIB dib) {
    const int type = DIB_PixelType(dib);
    const int depth = DIB_Depth(dib);
    if (depth == 1) {
        if (!DIB_IsBlackZero(dib)) {
            DIB_SetGrayColorTable(dib);
            DIB_Negate(dib);
        }
        return dib;
    }
    if (type == kPixelGray) {
        if (depth != 8)
            return DIB_ConvertToFormat(dib, kPixelGray, 8);
        if (!hasStandardGreyRamp(dib))
            DIB_CanonicalGray(dib);
        return dib;
    }
    if (type == kPixelRgb && depth == 24)
        return dib;
    return DIB_ConvertToFormat(dib, kPixelRgb, 24);
}

}  // namespace

int Quill_NormalizeImage(HDIB* place) {
    HDIB dib = *place;
    if (dib == nullptr)
        return 0;
    HDIB normalized = normalizedForm(dib);
    if (normalized != dib) {
        DIB_Free(dib);
        *place = normalized;
    }
    return *place != nullptr ? 1 : 0;
}
