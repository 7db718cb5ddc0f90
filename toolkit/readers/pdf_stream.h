// pdf_stream.h — the data of PDF streams, decoded by qpdf with sizes capped.
//
//   FinalCodec(dict)                      DCT or CCITT when that filter ends the chain
//   CheckImageFilters(dict, error)        refuses JBIG2, JPX and misplaced image codecs
//   ReadDecodedStream(stream, cap, out)   general filters decoded, at most `cap` bytes kept
//   ReadImageData(image, cap, data, err)  the general filters decoded; an image codec at
//                                         the end of the chain (DCT, CCITT) left for us;
//                                         false only for filters we do not take
//   StreamImageRows(image, ...)           samples of an image without a codec, row by row
//
// qpdf decodes Flate and LZW (with predictors), RunLength, ASCIIHex and ASCII85. It
// cannot stop half-way through a chain, so a chain ending in an image codec is decoded
// as a fresh stream holding the raw data and the leading filters only. Every read goes
// through a pipeline that stops once the cap is reached: a small file cannot make us
// hold a huge stream.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/readers/reader.h"

enum class PdfCodec { kNone, kDct, kCcitt };

struct PdfImageData {
    PdfCodec codec = PdfCodec::kNone;
    QPDFObjectHandle codecParms;  // the DecodeParms of the codec, when it has any
    std::string bytes;            // samples (kNone) or the codec's input
    bool capped = false;          // more data than the cap was available
    bool damaged = false;         // a filter failed; `bytes` holds what came before
};

// The image codec that ends the stream's filter chain, if any.
PdfCodec FinalCodec(QPDFObjectHandle dict);

// False (error 70) for JBIG2 and JPX, and for an image codec that does not end the chain.
bool CheckImageFilters(QPDFObjectHandle dict, ReaderError& error);

// The stream decoded up to `cap` bytes; false when qpdf cannot decode its filters.
bool ReadDecodedStream(QPDFObjectHandle stream, std::size_t cap, std::string& out);

bool ReadImageData(QPDFObjectHandle image, std::size_t cap, PdfImageData& data, ReaderError& error);

// The samples of an image without a codec, handed to `onRow` one row of `rowBytes` at a
// time as the filters produce them, at most `rows` rows. Returns the rows handed over, or
// -1 (error 70) for filters we do not take; `damaged` tells that a filter failed early.
int StreamImageRows(QPDFObjectHandle image, std::size_t rowBytes, int rows,
                    const std::function<void(int, const std::uint8_t*)>& onRow, bool& damaged, ReaderError& error);
