// pdf_image.h — one PDF image XObject to a bitmap.
//
//   DecodePdfImage(image, error)   new bitmap in the image's own orientation, no
//                                  resolution set; null with `error` filled on failure
//
// Output forms: 1-bit black and white for one-bit grey, ink and stencil masks; 8-bit grey
// (16-bit for 16-bit data); 24-bit RGB (48-bit for 16-bit data); 32-bit CMYK; 8-bit
// palette for Indexed. DCT images take the form the JPEG decoder gives.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include "toolkit/readers/reader.h"

HDIB DecodePdfImage(QPDFObjectHandle image, ReaderError& error);
