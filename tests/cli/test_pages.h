// test_pages.h — small bitmaps of every kind for the writer and tool tests, and a check
// that two bitmaps show the same picture.
//
//   MakePage(kind, width, height, dpi)   a bitmap with a pattern that differs per pixel
//   VisibleColor(dib, x, y)              a pixel's colour, through the table when there is one
//   SamePicture(a, b)                    same size, resolution and colour at every pixel;
//                                        a message naming the first difference otherwise
//   FilePicture(dib)                     the picture a PNG or TIFF file holds for a bitmap:
//                                        a copy for 1, 8 and 24 bits; otherwise 8-bit grey
//                                        for grey pixel types and 24-bit RGB for the rest
//   ScopedDib                            frees a bitmap at the end of a scope
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "toolkit/dib.h"

enum class PageKind {
    BlackWhite,  // 1 bit, table black then white
    WhiteBlack,  // 1 bit, table white then black
    TwoColours,  // 1 bit, two colours that are not black and white
    Gray8,       // 8 bits, grey ramp
    Palette8,    // 8 bits, a colour table
    Palette4,    // 4 bits, a colour table (the files take it converted)
    Rgb24,
    Gray16,      // the files take it converted to 8-bit grey
    Cmyk32,      // the files take it converted to 24-bit RGB
};

HDIB MakePage(PageKind kind, int width, int height, double dpi);
DibRgbQuad VisibleColor(HDIB dib, int x, int y);
::testing::AssertionResult SamePicture(HDIB expected, HDIB actual);
HDIB FilePicture(HDIB dib);

class ScopedDib {
public:
    explicit ScopedDib(HDIB dib = nullptr) : dib_(dib) {}
    ~ScopedDib() { DIB_Free(dib_); }
    ScopedDib(const ScopedDib&) = delete;
    ScopedDib& operator=(const ScopedDib&) = delete;
    HDIB get() const { return dib_; }
    HDIB* place() { return &dib_; }
    explicit operator bool() const { return dib_ != nullptr; }

private:
    HDIB dib_;
};
