// reader_test_support.h — running a reader on bytes in memory and checking what it gave.
//
//   Decoded             a page loaded from bytes through FindReader, freed with the object
//   ExpectImage(...)    every pixel of a bitmap against an Image, within a tolerance
//   GrayOf, RgbOf       the expected 8-bit colour of an Image's pixel
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/fixtures/fixtures.h"
#include "toolkit/readers/reader.h"

struct Decoded {
    explicit Decoded(const fixtures::Bytes& bytes, int page = 0, const char* name = "fixture");
    ~Decoded();
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;

    HDIB dib = nullptr;
    int pages = 0;
    ReaderError error;
    const ImageReader* reader = nullptr;
};

// Expected colour of pixel (x, y), from the test's own knowledge of the image.
using ExpectedPixel = std::function<fixtures::Rgb8(int x, int y)>;

// Compares every pixel; reports the first few differences beyond `tolerance` per channel.
::testing::AssertionResult MatchesImage(HDIB dib, int width, int height, const ExpectedPixel& expected,
                                        int tolerance = 0);

fixtures::Rgb8 Gray8(int level);
// An Image's pixel as RGB: grey (scaled to 8 bits) or RGB channels, alpha composed over white.
fixtures::Rgb8 ImageRgb(const fixtures::Image& image, int x, int y);
