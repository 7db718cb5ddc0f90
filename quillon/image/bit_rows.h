// bit_rows.h — packed 1-bit rows moved by a bit offset.
//
//   joinShifted(from, bit, bytes, out)   out[i] = from[i] and from[i + 1] joined at bit
//                                        `bit` (1 .. 7): the row moved left by that many bits
//
// Cutting a 1-bit page at a left edge inside a byte, and shearing a 1-bit page by whole
// rows, both come down to this loop. SSE2 has no byte shifts, so sixteen bytes at a time
// are shifted as 16-bit words and masked back to their bytes.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {

// Reads from[0] .. from[bytes], writes out[0] .. out[bytes - 1].
inline void joinShifted(const std::uint8_t* __restrict from, int bit, int bytes, std::uint8_t* __restrict out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i keepHigh = _mm_set1_epi8(static_cast<char>(0xFF << bit));
    const __m128i keepLow = _mm_set1_epi8(static_cast<char>(0xFF >> (8 - bit)));
    const __m128i left = _mm_cvtsi32_si128(bit), right = _mm_cvtsi32_si128(8 - bit);
    for (; i + 16 <= bytes; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_and_si128(_mm_sll_epi16(here, left), keepHigh),
                                      _mm_and_si128(_mm_srl_epi16(next, right), keepLow)));
    }
#endif
    for (; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>((from[i] << bit) | (from[i + 1] >> (8 - bit)));
}

}  // namespace quillon
