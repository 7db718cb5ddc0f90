// kernel_sets.h — what the tests of the vector kernels share.
//
//   kTailWidths                row widths around every vector size the kernels use
//   randomBytes(n, seed)       n random bytes, with 0 and 255 frequent
//   randomWords(n, max, seed)  n random numbers in 0 .. max
//
// The tests call each kernel of every set that quillon::runnableKernelSets() names, with
// buffers of exactly the size the kernel may touch, so that a sanitizer build sees any
// read or write past them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "quillon/image/vector_kernels.h"

namespace kernel_sets {

// Around 8, 16 and 32 lanes, the luminance kernel's block of 32 pixels that reaches 35, the
// tone kernel's 64 samples, and one long odd row.
inline constexpr int kTailWidths[] = {1, 2, 7, 8, 15, 16, 17, 31, 32, 33, 34, 35, 36, 63, 64, 65, 67, 129, 1001};

// An eighth of the bytes are 0 and an eighth 255, so that clamps and ends are reached.
inline std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) {
        const unsigned r = rng();
        b = static_cast<std::uint8_t>(r % 8 == 0 ? 0 : (r % 8 == 1 ? 255 : (r >> 8) & 0xff));
    }
    return bytes;
}

template <typename Word>
std::vector<Word> randomWords(std::size_t n, Word max, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::uint64_t> pick(0, static_cast<std::uint64_t>(max));
    std::vector<Word> words(n);
    for (auto& w : words)
        w = static_cast<Word>(pick(rng));
    return words;
}

}  // namespace kernel_sets
