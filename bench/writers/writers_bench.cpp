// writers_bench.cpp — the toolkit's PNG and TIFF writers beside plain libpng and libtiff.
//
// Five A4 pages at 300 dpi (2480 x 3508), drawn once from the synthetic text page:
//   bilevel text       the page at 1 bit
//   grey text, clean   8-bit, paper made white as the engine's cleaning leaves it
//   grey text, scan    8-bit, as scanned: grain over paper and ink
//   colour text, scan  24-bit, tinted paper, blue ink, grain in every channel
//   colour photo       24-bit, tone and grain over the whole page
// Each is written with DIB_SavePng and with libpng's defaults (what the toolkit wrote
// before: level 6 and libpng's adaptive row filters), then decoded with libpng's plain row
// loop; and written with DIB_SaveTiff and with libtiff's defaults (no compression). The
// closing tables give time and size per page kind. The PNG goal: writing takes at most
// kGoalWriteOverDecode times the decoding of the same file, and the file is at most
// kGoalSizeOverDefault of libpng's default one.
//
// The heap keeps large blocks for reuse, as in tamblin-cli. Times are CPU time per page (the machine's other work does not count); the writers'
// flush to disk (fsync) waits outside the CPU and is not in them.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/fixtures/dib_pages.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/synthetic_pages.h"
#include "toolkit/unique_dib.h"
#include "toolkit/writers/png_writer.h"
#include "toolkit/writers/tiff_writer.h"

namespace {

constexpr double kGoalWriteOverDecode = 2.0;
constexpr double kGoalSizeOverDefault = 1.10;
// The comparison is strict: level 201 turns into 255, while 200 stays 200.
constexpr int kPaperCleanAbove = 200;
// Both ends are included, so the grain takes one of eleven whole values from -5 to 5.
constexpr int kGrainAmplitude = 5;

using quillon::testing::levelAt;

// One page to be written. The label is also the second half of each benchmark's name, and
// PrintTables rebuilds those names from it, so labels must stay distinct.
struct BenchPage {
    const char* label;
    UniqueDib dib;
};

// Made on the first call and kept, so the five drawings below start from the same levels and
// differ only in what each makes of them.
const quillon::Page& greyText() {
    static const quillon::Page page = quillon::testing::textPage({});
    return page;
}

int grain(std::mt19937& rng) { return std::uniform_int_distribution<int>(-kGrainAmplitude, kGrainAmplitude)(rng); }

// Clamping has to come before the cast, because converting a double outside the byte's range is
// undefined. The cast then drops the fraction: 254.9 gives 254, 268 gives 255 and -12 gives 0.
std::uint8_t clamped(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

HDIB bilevelText() {
    const quillon::Page& page = greyText();
    // Level 128 already counts as set; 127 does not.
    return MakeBitDib(page.width, page.height, [&](int x, int y) { return levelAt(page, x, y) >= 128; });
}

HDIB cleanGreyText() {
    const quillon::Page& page = greyText();
    return MakeGreyDib(
        page.width, page.height,
        [&](int x, int y) {
            const int level = levelAt(page, x, y);
            return static_cast<std::uint8_t>(level > kPaperCleanAbove ? 255 : level);
        },
        300, 300);
}

// Takes the levels unchanged, so values above kPaperCleanAbove survive here, unlike in
// cleanGreyText.
HDIB scannedGreyText() {
    const quillon::Page& page = greyText();
    return MakeGreyDib(
        page.width, page.height, [&](int x, int y) { return static_cast<std::uint8_t>(levelAt(page, x, y)); }, 300,
        300);
}

HDIB scannedColourText() {
    const quillon::Page& page = greyText();
    // The fixed seed makes the grain repeat from run to run, so file sizes can be compared between
    // runs. The generator is shared by reference across pixels, so the result also depends on the
    // order in which MakeRgbDib visits them.
    std::mt19937 rng(7);
    return MakeRgbDib(page.width, page.height, [&](int x, int y) {
        const double ink = 1.0 - levelAt(page, x, y) / 255.0;  // 0 on paper, 1 on ink
        // Each channel runs from its paper value to its ink value: red from 245 to 30, green from
        // 238 to 40, blue from 220 to 130, before grain. The three separate statements fix the
        // order of the draws from rng; inside one expression that order would be unspecified.
        const std::uint32_t r = clamped(245 - 215 * ink + grain(rng));
        const std::uint32_t g = clamped(238 - 198 * ink + grain(rng));
        const std::uint32_t b = clamped(220 - 90 * ink + grain(rng));
        // Red goes in the high byte and blue in the low one: 245, 238, 220 packs to 0xF5EEDC.
        return (r << 16) | (g << 8) | b;
    });
}

HDIB colourPhoto() {
    const quillon::Page& page = greyText();
    std::mt19937 rng(11);
    return MakeRgbDib(page.width, page.height, [&](int x, int y) {
        const double a = x * 0.004, b = y * 0.003;
        // Slow waves: the main one repeats about every 1570 pixels across, and the tone moves by
        // less than two levels between neighbouring pixels, so the grain makes up much of the
        // difference from one pixel to the next.
        const double tone = 128 + 60 * std::sin(a + 2 * std::sin(b)) + 30 * std::cos(3 * a - b) +
                            20 * std::sin(7 * a) * std::cos(5 * b);
        // The factors 1, 2 and 3 on a keep the channels from being copies of one another. Tone,
        // wave and grain together are bounded by 268 above and -12 below, hence the clamping.
        const std::uint32_t r = clamped(tone + 25 * std::sin(a + b) + grain(rng));
        const std::uint32_t g = clamped(tone + 25 * std::sin(2 * a + b) + grain(rng));
        const std::uint32_t bl = clamped(tone + 25 * std::sin(3 * a + b) + grain(rng));
        return (r << 16) | (g << 8) | bl;
    });
}

// Draws all the pages on the first call and owns them until the program ends. A page's index here
// identifies it in the registered benchmarks and in its file names, and the tables list pages in
// this order.
std::vector<BenchPage>& Pages() {
    static std::vector<BenchPage> pages = [] {
        std::vector<BenchPage> made;
        made.push_back({"bilevel text", UniqueDib(bilevelText())});
        made.push_back({"grey text, clean", UniqueDib(cleanGreyText())});
        made.push_back({"grey text, scan", UniqueDib(scannedGreyText())});
        made.push_back({"colour text, scan", UniqueDib(scannedColourText())});
        made.push_back({"colour photo", UniqueDib(colourPhoto())});
        return made;
    }();
    return pages;
}

// Page 0 with DIB_SavePng gives the name writers-0-DIB_SavePng.png. Write, Decode and the removal
// in main each work the path out anew, so equal arguments must give an equal path.
std::string pathFor(std::size_t index, const char* method, const char* extension) {
    return fixtures::TempPath("writers-" + std::to_string(index) + "-" + method + extension);
}

// Gives -1 when the file cannot be examined, and Write would report that as its byte count.
long long fileSize(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

bool isColour(HDIB dib) { return DIB_Depth(dib) == 24; }

void plainPngWrite(HDIB dib, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    const int depth = DIB_Depth(dib);
    // PNG counts bits per channel, so a 24-bit page is declared as 8 bits with three channels;
    // depths 1 and 8 pass through as they are.
    png_set_IHDR(png, info, DIB_Width(dib), DIB_Height(dib), depth == 24 ? 8 : depth,
                 isColour(dib) ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Colour rows hold blue first while PNG stores red first. The swap has to be requested before
    // the first row is written.
    if (isColour(dib))
        png_set_bgr(png);
    platform::LockedBlock lock(dib);
    for (int y = 0; y < DIB_Height(dib); ++y)
        png_write_row(png, DIB_RowPointer(dib, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Asks for no transformations, so rows arrive as stored: a 2480-pixel row takes 310 bytes at 1 bit
// and 7440 in colour. One row buffer is reused throughout, and reading stops after the last row.
void plainPngRead(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        png_read_row(png, row.data(), nullptr);
    benchmark::DoNotOptimize(row.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
}

void plainTiffWrite(HDIB dib, const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    const bool colour = isColour(dib);
    // TIFFSetField takes variable arguments, so the compiler cannot convert them to the tag's
    // type; the casts supply the width each tag expects.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(DIB_Width(dib)));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(DIB_Height(dib)));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(colour ? 8 : DIB_Depth(dib)));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(colour ? 3 : 1));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The scanline size is worked out from the tags, so they must be set first.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    platform::LockedBlock lock(dib);
    for (int y = 0; y < DIB_Height(dib); ++y) {
        const std::uint8_t* source = DIB_RowPointer(dib, y);
        // Copies only the scanline's bytes, leaving out any padding at the end of the bitmap's
        // row. libtiff may alter the buffer it is handed, and the copy keeps the shared page
        // unchanged for later iterations.
        std::copy(source, source + row.size(), row.begin());
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tiff);
}

// One way of writing a page. The name starts the benchmark's name and goes into the file name;
// PrintTables and Decode spell these names out as literals, so renaming a method means changing
// them too.
struct Method {
    const char* name;
    const char* extension;
    std::function<void(HDIB, const std::string&)> write;
};

const std::vector<Method>& Methods() {
    static const std::vector<Method> methods = {
        {"DIB_SavePng", ".png",
         [](HDIB dib, const std::string& path) { DIB_SavePng(dib, path.c_str(), kSaveOverwrite); }},
        {"libpng default", ".png", plainPngWrite},
        {"DIB_SaveTiff", ".tif",
         [](HDIB dib, const std::string& path) { DIB_SaveTiff(dib, path.c_str(), kSaveOverwrite); }},
        {"libtiff default", ".tif", plainTiffWrite},
    };
    return methods;
}

// Every iteration writes the same path again, which is why the toolkit's writers are told to
// overwrite. The size is read once after the loop, outside the timing, from the last file written.
void Write(benchmark::State& state, std::size_t page, std::size_t method) {
    const Method& m = Methods()[method];
    const std::string path = pathFor(page, m.name, m.extension);
    for (auto _ : state)
        m.write(Pages()[page].dib.get(), path);
    state.counters["bytes"] = static_cast<double>(fileSize(path));
}

// Writes its own input before the timed loop, so it also works when a filter leaves the
// DIB_SavePng benchmark out.
void Decode(benchmark::State& state, std::size_t page) {
    const std::string path = pathFor(page, "DIB_SavePng", ".png");
    DIB_SavePng(Pages()[page].dib.get(), path.c_str(), kSaveOverwrite);
    for (auto _ : state)
        plainPngRead(path);
}

class TableReporter : public benchmark::ConsoleReporter {
public:
    // Passes the runs on for the usual console output, then keeps the figures by benchmark name.
    // Aggregates are passed over, and with several repetitions the last one replaces those before
    // it.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.run_name.str();
            // This time is per iteration and in the benchmark's own unit; it is milliseconds only
            // because main registers each benchmark with kMillisecond.
            millis_[name] = run.GetAdjustedCPUTime();
            const auto bytes = run.counters.find("bytes");
            if (bytes != run.counters.end())
                bytes_[name] = bytes->second.value;
        }
    }

    void PrintTables() const {
        std::printf("\nPNG, A4 at 300 dpi (CPU ms per page; size in kB)\n");
        std::printf("%-18s %9s %9s %9s %9s %9s %7s %7s\n", "page", "ours ms", "ours kB", "libpng ms", "libpng kB",
                    "decode ms", "w/dec", "size");
        for (const BenchPage& page : Pages()) {
            const std::string l = page.label;
            const double ours = at(millis_, "DIB_SavePng/" + l), plain = at(millis_, "libpng default/" + l);
            const double decode = at(millis_, "decode/" + l);
            const double oursSize = at(bytes_, "DIB_SavePng/" + l), plainSize = at(bytes_, "libpng default/" + l);
            // Both goals must hold: 60 ms against 40 ms of decoding is 1.50 and passes, but a size
            // ratio of 1.12 still marks the row. If a benchmark was filtered out, its ratio is
            // NaN, every comparison with it is false, and the row is marked too.
            const double overDecode = ours / decode, overSize = oursSize / plainSize;
            std::printf("%-18s %9.1f %9.0f %9.1f %9.0f %9.1f %7.2f %7.3f%s\n", l.c_str(), ours, oursSize / 1000, plain,
                        plainSize / 1000, decode, overDecode, overSize,
                        overDecode <= kGoalWriteOverDecode && overSize <= kGoalSizeOverDefault ? "" : "  (off goal)");
        }
        std::printf("\nTIFF, A4 at 300 dpi (CPU ms per page; size in kB)\n");
        std::printf("%-18s %9s %9s %9s %9s\n", "page", "ours ms", "ours kB", "libtiff ms", "libtiff kB");
        for (const BenchPage& page : Pages()) {
            const std::string l = page.label;
            std::printf("%-18s %9.1f %9.0f %9.1f %9.0f\n", l.c_str(), at(millis_, "DIB_SaveTiff/" + l),
                        at(bytes_, "DIB_SaveTiff/" + l) / 1000, at(millis_, "libtiff default/" + l),
                        at(bytes_, "libtiff default/" + l) / 1000);
        }
    }

private:
    // NAN shows a missing figure as such in the table, where a zero would look like a measurement.
    static double at(const std::map<std::string, double>& values, const std::string& name) {
        const auto found = values.find(name);
        return found == values.end() ? NAN : found->second;
    }

    std::map<std::string, double> millis_, bytes_;
};

}  // namespace

int main(int argc, char** argv) {
    platform::ReuseLargeBlocks();  // as tamblin-cli runs
    // The first call to Pages draws all the pages here, before anything is timed and after the
    // heap has been set up.
    for (std::size_t p = 0; p < Pages().size(); ++p) {
        const std::string label = Pages()[p].label;
        for (std::size_t m = 0; m < Methods().size(); ++m)
            benchmark::RegisterBenchmark((std::string(Methods()[m].name) + "/" + label).c_str(), Write, p, m)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/" + label).c_str(), Decode, p)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTables();
    // Goes through every page and method, whatever was run; removing a file that was never written
    // just fails, and the result is ignored. Decode shares DIB_SavePng's path, so its file goes as
    // well.
    for (std::size_t p = 0; p < Pages().size(); ++p)
        for (const Method& m : Methods())
            std::remove(pathFor(p, m.name, m.extension).c_str());
    benchmark::Shutdown();
    return 0;
}
