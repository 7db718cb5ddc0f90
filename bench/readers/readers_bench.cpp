// readers_bench.cpp — LoadPageA beside the libraries' own plain decoding loops.
//
// Four A4 pages at 300 dpi (2480 x 3508) are written once to temporary files: a Group 4
// 1-bit TIFF, an LZW 8-bit grey TIFF, a 24-bit JPEG of quality 90 and a 24-bit PNG, all
// from the fixture library's document page. Each is then loaded with LoadPageA and decoded
// with the library's plainest loop from the same file (libtiff strip reads, libjpeg
// scanlines, libpng rows), and a closing table gives LoadPageA's time as a multiple of
// the plain loop's. The goal is 1.15 or less for each file.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/fixtures/fixtures.h"
#include "toolkit/pages.h"

namespace {

// Times LoadPageA against a bare library loop on the same four files and prints the ratio of each
// pair. The file table is built on first use, and its labels tie everything together: main
// registers two benchmarks per label, the reporter stores times under those names, and the closing
// table looks them up again. The files must exist until the last benchmark has run, so they are
// removed only after the table is printed.
constexpr int kWidth = 2480, kHeight = 3508;
constexpr double kGoalRatio = 1.15;

// One row of the comparison: label is both the printed name and the tail of both benchmark names,
// so it has to be unique, and plain must be a decoder that fits the format of the file at path.
struct BenchFile {
    const char* label;
    std::string path;
    void (*plain)(const std::string& path);
};

std::string WriteTemp(const char* name, const fixtures::Bytes& bytes) {
    const std::string path = fixtures::TempPath(name);
    fixtures::SaveFile(path, bytes);
    return path;
}

// The page is made with one channel of one bit, and its samples are inverted before writing
// because the photometric tag chosen here reverses their meaning.
std::string Group4File() {
    fixtures::TiffPage page;
    page.image = fixtures::DocumentPage(kWidth, kHeight, 1, 1);
    page.photometric = PHOTOMETRIC_MINISWHITE;
    page.compression = COMPRESSION_CCITTFAX4;
    for (std::uint16_t& v : page.image.samples)
        v = std::uint16_t(1 - v);  // 1 is black in min-is-white
    page.xResolution = page.yResolution = 300;
    return WriteTemp("bench-g4.tif", fixtures::WriteTiff({page}));
}

std::string LzwGrayFile() {
    fixtures::TiffPage page;
    page.image = fixtures::DocumentPage(kWidth, kHeight, 1, 8);
    page.photometric = PHOTOMETRIC_MINISBLACK;
    page.compression = COMPRESSION_LZW;
    page.xResolution = page.yResolution = 300;
    return WriteTemp("bench-lzw.tif", fixtures::WriteTiff({page}));
}

std::string JpegFile() {
    fixtures::JpegOptions options;
    options.quality = 90;
    options.densityUnit = 1;
    options.xDensity = options.yDensity = 300;
    return WriteTemp("bench.jpg", fixtures::WriteJpeg(fixtures::DocumentPage(kWidth, kHeight, 3, 8), options));
}

std::string PngFile() {
    return WriteTemp("bench.png", fixtures::WritePng(fixtures::DocumentPage(kWidth, kHeight, 3, 8)));
}

// One buffer of the full strip size serves every strip, since no decoded strip is larger and a
// shorter last one fits too. Pixels are overwritten rather than gathered into a page, so the time
// is that of reading and decoding alone.
void PlainTiff(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::vector<std::uint8_t> strip(std::size_t(TIFFStripSize(tif)));
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    for (std::uint32_t s = 0; s < strips; ++s)
        TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size()));
    benchmark::DoNotOptimize(strip.data());
    TIFFClose(tif);
}

void PlainJpeg(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, file);
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    // The output width and component count are settled by jpeg_start_decompress, so the row can be
    // sized only after it.
    std::vector<std::uint8_t> row(std::size_t(c.output_width) * std::size_t(c.output_components));
    // The library advances output_scanline itself as rows are delivered. All rows have to be read
    // before jpeg_finish_decompress, which treats an early end as an error.
    while (c.output_scanline < c.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&c, rows, 1);
    }
    benchmark::DoNotOptimize(row.data());
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(file);
}

// Rows are decoded as stored, with no transformations requested, so the row size taken after
// png_read_info stays right for the whole loop.
void PlainPng(const std::string& path) {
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

// The static table is filled on the first call, which main makes while registering. Generating and
// writing the pages therefore falls outside the timed loops, and later calls return the same
// entries.
std::vector<BenchFile>& Files() {
    static std::vector<BenchFile> files = {
        {"Group 4 1-bit TIFF", Group4File(), PlainTiff},
        {"LZW 8-bit grey TIFF", LzwGrayFile(), PlainTiff},
        {"JPEG 24-bit q90", JpegFile(), PlainJpeg},
        {"PNG 24-bit", PngFile(), PlainPng},
    };
    return files;
}

void LoadPage(benchmark::State& state, std::size_t index) {
    const BenchFile& file = Files()[index];
    for (auto _ : state) {
        HDIB dib = LoadPageA(file.path.c_str(), 0);
        if (!dib)
            state.SkipWithError("LoadPageA failed");
        // The free is inside the timed loop, so LoadPageA's figure covers releasing the page as
        // well as loading it.
        DIB_Free(dib);
    }
}

// The decoder opens and closes the file itself on each iteration, as LoadPageA is given only a
// path; both sides thus pay for file access.
void PlainDecode(benchmark::State& state, std::size_t index) {
    const BenchFile& file = Files()[index];
    for (auto _ : state)
        file.plain(file.path);
}

// Collects each benchmark's CPU time per load so the closing table can compare the pairs;
// with --benchmark_repetitions the median stands for the benchmark.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The run name carries no aggregate suffix, so a median and its single runs share one
            // key.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                millis_[name] = run.GetAdjustedCPUTime();
        }
    }
    void PrintTable() {
        // Medians replace single runs only now, so the order in which the runs were reported has
        // no influence.
        for (const auto& [name, median] : medians_)
            millis_[name] = median;
        std::printf("\n%-22s %12s %12s %8s\n", "file (A4, 300 dpi)", "LoadPageA ms", "plain ms", "ratio");
        std::printf("(CPU time per load: the machine's other work does not count)\n");
        for (std::size_t i = 0; i < Files().size(); ++i) {
            const std::string label = Files()[i].label;
            // These keys must match the names registered in main exactly, or the row silently
            // disappears.
            const auto load = millis_.find("LoadPageA/" + label), plain = millis_.find("plain/" + label);
            // A benchmark filter can leave out one or both halves of a pair, and then there is no
            // ratio to print.
            if (load == millis_.end() || plain == millis_.end())
                continue;
            const double ratio = load->second / plain->second;
            // The goal is also written out in the message text, so a change of kGoalRatio has to
            // be made there too. Times of 22 and 20 ms give 1.10 and pass; 24 and 20 give 1.20 and
            // are marked.
            std::printf("%-22s %12.2f %12.2f %8.2f%s\n", label.c_str(), load->second, plain->second, ratio,
                        ratio <= kGoalRatio ? "" : "  (over the 1.15 goal)");
        }
    }

private:
    std::map<std::string, double> millis_, medians_;
};

}  // namespace

int main(int argc, char** argv) {
    for (std::size_t i = 0; i < Files().size(); ++i) {
        const std::string label = Files()[i].label;
        // Only the index is handed over, and each benchmark fetches its entry from Files() when it
        // runs.
        benchmark::RegisterBenchmark(("LoadPageA/" + label).c_str(), LoadPage, i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("plain/" + label).c_str(), PlainDecode, i)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    for (const BenchFile& file : Files())
        std::remove(file.path.c_str());
    benchmark::Shutdown();
    return 0;
}
