// pdf_bench.cpp — PagesInFile plus loading one page of a 20-page A4 300 dpi PDF, against
// decoding that page's image data alone.
//
// The pages repeat JPEG colour, Flate grey and CCITT Group 4 1-bit; page 20 is a Flate
// grey page, pages 19 and 18 are the last JPEG and Group 4 pages. Each "LoadPage"
// benchmark counts the pages and loads one page through the toolkit's entry points, from
// a file on disk (the reader reads the open file, only the parts it needs);
// "ReaderOnMappedFile" does the same through the PDF reader's entry points on the bytes,
// with the file mapped into memory; each "Decode" benchmark decodes the same page's image
// data from memory with the decoder alone (JpegDecode, zlib, CcittDecode). LoadPage over
// Decode is the goal's ratio: at most 1.3. The machine is shared, so compare the
// minimum or median CPU time of repeated, interleaved runs:
//   pdf_bench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/pdf_writer.h"
#include "toolkit/codecs/ccitt_decode.h"
#include "toolkit/pages.h"
#include "toolkit/readers/jpeg_decode.h"
#include "toolkit/readers/pdf_reader.h"

namespace {

constexpr int kWidth = 2480;  // A4 at 300 dpi
constexpr int kHeight = 3508;
constexpr int kPages = 20;
constexpr double kA4WidthPoints = 595.3, kA4HeightPoints = 841.9;

// Deterministic scan-like noise.
std::uint32_t Noise(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Lines of "words": dark blocks on paper, the way a page of text looks to a codec.
bool IsInk(int x, int y) {
    const int line = y / 70, inLine = y % 70;
    if (inLine < 20 || inLine > 52 || x < 200 || x > kWidth - 200)
        return false;
    const int word = (x + line * 37) / 90;
    return (Noise(word, line) % 5 != 0) && ((x + line * 37) % 90 < 75) && (Noise(x / 6, y / 6) % 3 != 0);
}

struct Document {
    std::string path;
    std::string jpeg, flate, fax;  // the image data of each kind of page
};

std::string GrayPage() {
    std::string pixels(static_cast<std::size_t>(kWidth) * kHeight, '\0');
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<char>((IsInk(x, y) ? 40 : 235) + static_cast<int>(Noise(x, y) % 9) - 4);
    return pixels;
}

std::vector<std::uint8_t> ColourPage() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const int n = static_cast<int>(Noise(x, y) % 7) - 3;
            const bool ink = IsInk(x, y);
            p[0] = static_cast<std::uint8_t>((ink ? 30 : 245) + n);
            p[1] = static_cast<std::uint8_t>((ink ? 40 : 238) + n);
            p[2] = static_cast<std::uint8_t>((ink ? 120 : 225) + n);
        }
    }
    return pixels;
}

std::vector<std::uint8_t> BilevelPage() {
    const std::size_t rowBytes = (kWidth + 7) / 8;
    std::vector<std::uint8_t> rows(rowBytes * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (IsInk(x, y))
                rows[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return rows;
}

const Document& TheDocument() {
    static const Document document = [] {
        Document d;
        d.jpeg = EncodeJpeg(ColourPage(), kWidth, kHeight, JpegKind::kRgb);
        d.flate = Flate(GrayPage());
        d.fax = EncodeFax(BilevelPage(), kWidth, kHeight, FaxKind::kGroup4);
        const std::string size = "/Width " + std::to_string(kWidth) + " /Height " + std::to_string(kHeight);
        const std::string image = "<< /Type /XObject /Subtype /Image " + size;
        const std::string content =
            "q " + std::to_string(kA4WidthPoints) + " 0 0 " + std::to_string(kA4HeightPoints) + " 0 0 cm /Im0 Do Q";
        const std::string page =
            "<< /MediaBox [0 0 " + std::to_string(kA4WidthPoints) + " " + std::to_string(kA4HeightPoints) + "] >>";
        PdfBuilder b;
        for (int i = 0; i < kPages; ++i) {
            QPDFObjectHandle x;
            if (i % 3 == 0)
                x = b.stream(image + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>", d.jpeg);
            else if (i % 3 == 1)
                x = b.stream(image + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>", d.flate);
            else
                x = b.stream(image +
                                 " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                                 "/DecodeParms << /K -1 /Columns " +
                                 std::to_string(kWidth) + " >> >>",
                             d.fax);
            b.addPage(page, content, {x});
        }
        d.path =
            (std::filesystem::temp_directory_path() / ("tamblin-bench-" + std::to_string(getpid()) + ".pdf")).string();
        std::ofstream(d.path, std::ios::binary) << b.write();
        return d;
    }();
    return document;
}

void LoadPage(benchmark::State& state, int page) {
    const Document& d = TheDocument();
    for (auto _ : state) {
        const int pages = PagesInFile(d.path.c_str());
        HDIB dib = LoadPageA(d.path.c_str(), page);
        if (pages != kPages || !dib)
            state.SkipWithError("the page did not load");
        DIB_Free(dib);
    }
}

void ReaderOnMappedFile(benchmark::State& state, int page) {
    const Document& d = TheDocument();
    for (auto _ : state) {
        const int fd = open(d.path.c_str(), O_RDONLY);
        struct stat info {};
        fstat(fd, &info);
        const std::size_t size = static_cast<std::size_t>(info.st_size);
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        const FileBytes file{static_cast<const std::uint8_t*>(mapped), size, "bench.pdf"};
        ReaderError error;
        const int pages = kPdfReader.countPages(file, error);
        HDIB dib = kPdfReader.loadPage(file, page, error);
        if (pages != kPages || !dib)
            state.SkipWithError("the page did not load");
        DIB_Free(dib);
        munmap(mapped, size);
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(d.path)) / 1e6;
}

void DecodeJpeg(benchmark::State& state) {
    const std::string& jpeg = TheDocument().jpeg;
    for (auto _ : state) {
        ReaderError error;
        HDIB dib = JpegDecode(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), error);
        if (!dib)
            state.SkipWithError("JPEG data did not decode");
        DIB_Free(dib);
    }
}

void DecodeFlate(benchmark::State& state) {
    const std::string& flate = TheDocument().flate;
    for (auto _ : state) {
        // A fresh buffer each time, as a decoder hands back a new page.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        uLongf size = pixels.size();
        if (uncompress(pixels.data(), &size, reinterpret_cast<const Bytef*>(flate.data()), flate.size()) != Z_OK)
            state.SkipWithError("Flate data did not decode");
        benchmark::DoNotOptimize(pixels.data());
    }
}

void DecodeFax(benchmark::State& state) {
    const std::string& fax = TheDocument().fax;
    CcittParams params;
    params.k = -1;
    params.columns = kWidth;
    params.rows = kHeight;
    std::string error;
    for (auto _ : state) {
        std::vector<std::uint8_t> rows;
        if (!CcittDecode(reinterpret_cast<const std::uint8_t*>(fax.data()), fax.size(), params, rows, error))
            state.SkipWithError("fax data did not decode");
        benchmark::DoNotOptimize(rows.data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(LoadPage, page20_flate_grey, 19)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReaderOnMappedFile, page20_flate_grey, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeFlate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPage, page19_jpeg_colour, 18)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReaderOnMappedFile, page19_jpeg_colour, 18)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPage, page18_ccitt_g4, 17)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReaderOnMappedFile, page18_ccitt_g4, 17)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeFax)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(TheDocument().path);
    return 0;
}
