// reader_test_support.cpp — see reader_test_support.h.
#include "tests/toolkit/readers/reader_test_support.h"

#include <cstdlib>
#include <sstream>

#include "toolkit/error_state.h"

// Runs bytes in memory through the reader that recognises them and compares the bitmap with
// expected colours. Decoded finds a reader, counts the pages, then loads one and keeps the bitmap
// until its destructor; with no reader it records an error and the bitmap stays null. ImageRgb
// works out how a source pixel looks on white, and MatchesImage asks a callback for such a colour
// at each pixel.
Decoded::Decoded(const fixtures::Bytes& bytes, int page, const char* name) {
    const FileBytes file{bytes.data(), bytes.size(), name};
    reader = FindReader(bytes.data(), bytes.size());
    if (!reader) {
        error.set(kErrUnknownFormat, name);
        return;
    }
    pages = reader->countPages(file, error);
    dib = reader->loadPage(file, page, error);
}

Decoded::~Decoded() { DIB_Free(dib); }

fixtures::Rgb8 Gray8(int level) {
    const auto v = std::uint8_t(level);
    return {v, v, v};
}

fixtures::Rgb8 ImageRgb(const fixtures::Image& image, int x, int y) {
    const std::int64_t max = image.maxValue();
    // Rounds to the nearest level: a 2-bit sample of 1 gives (255 + 1) / 3 = 85.
    auto scale = [&](std::int64_t v) { return (v * 255 + max / 2) / max; };
    const bool alpha = image.channels == 2 || image.channels == 4;
    const std::int64_t a = alpha ? image.at(x, y, image.channels - 1) : max;
    // Composes in the sample's own range and scales afterwards. The 64-bit type matters at 16
    // bits, where 65535 x 65535 overflows a signed 32-bit int.
    auto over = [&](std::int64_t v) { return std::uint8_t(scale((v * a + max * (max - a) + max / 2) / max)); };
    if (image.channels <= 2) {
        const std::uint8_t g = over(image.at(x, y, 0));
        return {g, g, g};
    }
    return {over(image.at(x, y, 0)), over(image.at(x, y, 1)), over(image.at(x, y, 2))};
}

::testing::AssertionResult MatchesImage(HDIB dib, int width, int height, const ExpectedPixel& expected, int tolerance) {
    if (!dib)
        return ::testing::AssertionFailure() << "no bitmap";
    if (DIB_Width(dib) != width || DIB_Height(dib) != height)
        return ::testing::AssertionFailure()
               << "size " << DIB_Width(dib) << " x " << DIB_Height(dib) << ", expected " << width << " x " << height;
    std::ostringstream errors;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const fixtures::Rgb8 got = fixtures::PixelRgb(dib, x, y), want = expected(x, y);
            if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
                std::abs(got.b - want.b) > tolerance) {
                // The count goes on past five, so the total is right while the message stays
                // short.
                if (count++ < 5)
                    errors << " (" << x << "," << y << ") got " << int(got.r) << "/" << int(got.g) << "/" << int(got.b)
                           << " want " << int(want.r) << "/" << int(want.g) << "/" << int(want.b);
            }
        }
    if (count)
        return ::testing::AssertionFailure() << count << " pixels differ:" << errors.str();
    return ::testing::AssertionSuccess();
}
