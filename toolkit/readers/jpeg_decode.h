// jpeg_decode.h — JPEG data to a bitmap, for the JPEG reader and for JPEG inside other files.
//
//   JpegDecode(data, size, error)   grey -> 8-bit grey; YCbCr, RGB -> 24-bit RGB;
//                                   CMYK and YCCK (Adobe inverted) -> CMYK bitmap;
//                                   resolution from JFIF or EXIF when present
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/readers/reader.h"

HDIB JpegDecode(const std::uint8_t* data, std::size_t size, ReaderError& error);
