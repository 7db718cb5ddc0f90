// ccitt_decode.h — CCITT Group 3 and Group 4 fax data to packed 1-bit rows.
//
//   CcittDecode(data, size, params, out, error)   decodes `params.rows` rows of
//                                                 `params.columns` pixels into `out`
//   CcittDecodeInto(data, size, params, out, outSize, error)
//                                                 the same into memory of the caller's,
//                                                 which must hold all the rows
//
// The rows come out packed, (columns + 7) / 8 bytes each, most significant bit first,
// with 1 for black when `blackIs1` is set and 0 for black otherwise (the PDF filter's
// convention). Data that ends early leaves the remaining rows white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CcittParams {
    int k = 0;  // < 0 Group 4; 0 Group 3 one-dimensional; > 0 mixed
    int columns = 1728;
    int rows = 0;
    bool blackIs1 = false;
    bool encodedByteAlign = false;  // each row starts on a byte boundary
};

bool CcittDecode(const std::uint8_t* data, std::size_t size, const CcittParams& params, std::vector<std::uint8_t>& out,
                 std::string& error);
bool CcittDecodeInto(const std::uint8_t* data, std::size_t size, const CcittParams& params, std::uint8_t* out,
                     std::size_t outSize, std::string& error);
