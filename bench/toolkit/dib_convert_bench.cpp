// dib_convert_bench.cpp — format conversion and canonical grey on an A4 page at 300 dpi,
// the work done on every keystroke for pages that are not already 1-bit, grey or 24-bit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "toolkit/dib.h"

namespace {

// Times conversions between pixel formats, and the canonical grey of a palette page, on synthetic
// pages. Each benchmark builds its source page once before the timed loop, reuses it for every
// iteration and frees it at the end, so only the conversion is measured. The captures at the
// bottom choose the source format and the target type and depth.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

HDIB MakePage(const DibFormat& format) {
    HDIB dib = DIB_AllocateFormat(format, kWidth, kHeight);
    const int bytes = DIB_RowBytes(dib);
    std::vector<std::uint8_t> row(bytes);
    for (int y = 0; y < kHeight; ++y) {
        // The pattern covers whole rows of bytes whatever the depth, and wraps at 256: byte 40 of
        // row 2 is 282, stored as 26. Neighbouring rows differ, so the page is not uniform.
        for (int i = 0; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>(i * 7 + y);
        DIB_WriteRow(dib, y, row.data());
    }
    // The block is locked for as long as the pointer into its colour table is in use. The loop
    // follows the table's own count, so smaller tables are filled only to their end.
    if (format.depth <= 8) {
        platform::LockedBlock lock(dib);
        DibRgbQuad* table = DIB_ColorTable(dib);
        for (int i = 0; i < DIB_ColorCount(dib); ++i)
            table[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3), 0};
    }
    return dib;
}

void Convert(benchmark::State& state, DibFormat from, int type, int depth) {
    HDIB page = MakePage(from);
    for (auto _ : state) {
        HDIB converted = DIB_ConvertToFormat(page, type, depth);
        benchmark::DoNotOptimize(converted);
        // Each result is freed before the next is made, so memory stays level, and the free is
        // part of the measured time.
        DIB_Free(converted);
    }
    // Items are pixels, 8,699,840 a page. The 64-bit iteration count comes first in the product;
    // in 32 bits it would overflow after 246 pages.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    DIB_Free(page);
}

void CanonicalGray(benchmark::State& state) {
    HDIB page = MakePage({kPixelPalette, 8});
    for (auto _ : state)
        benchmark::DoNotOptimize(DIB_CanonicalGray(page));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    DIB_Free(page);
}

}  // namespace

BENCHMARK_CAPTURE(Convert, palette8_to_rgb24, DibFormat{kPixelPalette, 8}, kPixelRgb, 24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, palette4_to_rgb24, DibFormat{kPixelPalette, 4}, kPixelRgb, 24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, gray4_to_gray8, DibFormat{kPixelGray, 4}, kPixelGray, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, gray16_to_gray8, DibFormat{kPixelGray, 16}, kPixelGray, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, rgb24_to_gray8, DibFormat{kPixelRgb, 24}, kPixelGray, 8)->Unit(benchmark::kMillisecond);
// The three masks place red in the top five bits, green in the middle six and blue in the low
// five.
BENCHMARK_CAPTURE(Convert, rgb565_to_rgb24, DibFormat{kPixelRgb, 16, 0xF800, 0x07E0, 0x001F}, kPixelRgb, 24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, rgb32_to_rgb24, DibFormat{kPixelRgb, 32}, kPixelRgb, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, rgb48_to_rgb24, DibFormat{kPixelRgb, 48}, kPixelRgb, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, cmyk_to_rgb24, DibFormat{kPixelCmyk, 32}, kPixelRgb, 24)->Unit(benchmark::kMillisecond);
BENCHMARK(CanonicalGray)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
