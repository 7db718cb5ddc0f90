// bit_order.h — kReversedBits[b] is the byte b with its bits in the opposite order.
//
// SSE2's movemask puts pixel 0 of a vector in bit 0, while a 1-bit row keeps its first
// pixel in the top bit of each byte; packing loops turn one into the other with this table.
#pragma once

#include <array>
#include <cstdint>

namespace quillon {

inline constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        for (int i = 0; i < 8; ++i)
            r |= ((b >> i) & 1u) << (7 - i);
        table[b] = static_cast<std::uint8_t>(r);
    }
    return table;
}();

}  // namespace quillon
