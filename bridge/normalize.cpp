// normalize.cpp — brings a bitmap to one of the three forms the engine takes.
//
//   Quill_NormalizeImage(place)   1-bit with 0 black, 8-bit grey with value = level, or
//                                 24-bit blue-green-red; 0 when no bitmap is left
//
// 1-bit and 8-bit grey pages are fixed in place (the engine reads a pixel value as its
// level, whatever the colour table said); every other kind becomes a new bitmap, which
// takes the old one's place. A 1-bit page is judged by its depth alone: two-colour tables
// of any colours go to black and white.
#include "bridge/quill.h"

namespace {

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
