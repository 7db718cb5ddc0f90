// geometry_speed.cpp — deskew, crop, turns and patch detection on an A4 page at 300 dpi,
// beside Leptonica's pixFindSkew + pixRotate and OpenCV's warpAffine on the same pixels.
//
// The page is a generated text page turned by 3.3 degrees; "/1", "/8" and "/24" are the
// depths. Leptonica's skew search runs over its default range (+-7 degrees), ours over
// +-10; its 1-bit rotation is by shears, its grey and colour one by area mapping. OpenCV
// runs bilinear on one thread. After Google Benchmark's own lines comes the geometry
// table: each step's best-of-five processor milliseconds beside its peer's (a plain copy
// of the page for the turns and the crop), and the ratio of the two.
#include "geometry_peers.h"
#include "platform/memory.h"
#include "tests/fixtures/synthetic_pages.h"

#include "quillon/geometry/crop.h"
#include "quillon/geometry/patch_codes.h"
#include "quillon/geometry/rotate.h"
#include "quillon/image/histogram.h"
#include "quillon/image/paper.h"
#include "quillon/geometry/skew.h"
#include "quillon/geometry/turn.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quillon;

constexpr double kAngle = 3.3;

const Page& a4(int bpp) {
    static std::map<int, Page> pages;
    auto found = pages.find(bpp);
    if (found == pages.end()) {
        static const Page grey =
            testing::textPage(testing::TextPageOptions{testing::Layout::OneColumn, 11, 300, kAngle});
        found = pages.emplace(bpp, testing::toDepth(grey, bpp)).first;
    }
    return found->second;
}

constexpr int kRepetitions = 5;
constexpr double kMinSeconds = 0.1;  // each repetition; the best one counts

void timing(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void setDepths(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(8)->Arg(24);
    timing(b);
}

void BM_Copy(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Page copy = makePage(page.width, page.height, page.bpp, page.xDpi, page.yDpi);
        std::memcpy(copy.pixels.get(), page.pixels.get(), page.bytes());
        benchmark::DoNotOptimize(copy.pixels.get());
    }
}
BENCHMARK(BM_Copy)->Apply(setDepths);

void BM_FindSkew(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry::findSkew(page, 10));
}
BENCHMARK(BM_FindSkew)->Apply(setDepths);

void BM_LeptonicaFindSkew(benchmark::State& state) {
    PIX* pix = geometry_bench::toPix(a4(1));
    for (auto _ : state) {
        l_float32 angle = 0, confidence = 0;
        pixFindSkew(pix, &angle, &confidence);
        benchmark::DoNotOptimize(angle);
    }
    pixDestroy(&pix);
}
BENCHMARK(BM_LeptonicaFindSkew)->Apply(timing);

void BM_Rotate(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    const PaperColour paper = paperColour(page, paperLevel(levelHistogram(page)));
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry::rotatePage(page, -kAngle, paper).pixels.get());
}
BENCHMARK(BM_Rotate)->Apply(setDepths);

void BM_Deskew(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const geometry::Skew skew = geometry::findSkew(page, 10);
        benchmark::DoNotOptimize(
            geometry::rotatePage(page, -skew.angle, paperColour(page, paperLevel(levelHistogram(page)))).pixels.get());
    }
}
BENCHMARK(BM_Deskew)->Apply(setDepths);

void BM_LeptonicaRotate(benchmark::State& state) {
    PIX* pix = geometry_bench::toPix(a4(static_cast<int>(state.range(0))));
    const float radians = static_cast<float>(-kAngle * 3.14159265358979 / 180);
    for (auto _ : state) {
        PIX* turned =
            pixRotate(pix, radians, pixGetDepth(pix) == 1 ? L_ROTATE_SHEAR : L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
        pixDestroy(&turned);
    }
    pixDestroy(&pix);
}
BENCHMARK(BM_LeptonicaRotate)->Apply(setDepths);

void BM_OpenCVWarpAffine(benchmark::State& state) {
    cv::setNumThreads(1);
    Page page = testing::toDepth(a4(8), static_cast<int>(state.range(0)));
    const cv::Mat source = geometry_bench::toMat(page);
    const cv::Mat turn =
        cv::getRotationMatrix2D(cv::Point2f((page.width - 1) / 2.0f, (page.height - 1) / 2.0f), -kAngle, 1.0);
    cv::Mat out;
    for (auto _ : state) {
        cv::warpAffine(source, out, turn, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVWarpAffine)->Arg(8)->Arg(24)->Apply(timing);

void BM_Crop(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const quillon::Box box = geometry::findCropBox(page, 0);
        benchmark::DoNotOptimize(geometry::cropPage(page, box).pixels.get());
    }
}
BENCHMARK(BM_Crop)->Apply(setDepths);

// The cut alone, the box found once: beside the copy of the whole page.
void BM_CropCut(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    const quillon::Box box = geometry::findCropBox(page, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry::cropPage(page, box).pixels.get());
}
BENCHMARK(BM_CropCut)->Apply(setDepths);

void BM_Turn90(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry::turnPage(page, 90).pixels.get());
}
BENCHMARK(BM_Turn90)->Apply(setDepths);

void BM_Turn180(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry::turnPage(page, 180).pixels.get());
}
BENCHMARK(BM_Turn180)->Apply(setDepths);

// A page that holds no patch code: the cost every page pays with the default settings.
void BM_PatchDetectNone(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry::detectPatchCodes(page, 10).size());
}
BENCHMARK(BM_PatchDetectNone)->Apply(setDepths);

// Best-of-five processor milliseconds of each benchmark, by name ("BM_Turn90/8").
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> best;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.aggregate_name != "min")
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            best[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

struct TableRow {
    const char* step;
    const char* ours;
    const char* peer;
    const char* peerName;
};

constexpr TableRow kTable[] = {
    {"90 degree turn, 1-bit", "BM_Turn90/1", "BM_Copy/1", "copy"},
    {"90 degree turn, grey", "BM_Turn90/8", "BM_Copy/8", "copy"},
    {"90 degree turn, colour", "BM_Turn90/24", "BM_Copy/24", "copy"},
    {"180 degree turn, 1-bit", "BM_Turn180/1", "BM_Copy/1", "copy"},
    {"180 degree turn, grey", "BM_Turn180/8", "BM_Copy/8", "copy"},
    {"180 degree turn, colour", "BM_Turn180/24", "BM_Copy/24", "copy"},
    {"rotation, 1-bit", "BM_Rotate/1", "BM_LeptonicaRotate/1", "Leptonica shear"},
    {"rotation, grey", "BM_Rotate/8", "BM_OpenCVWarpAffine/8", "OpenCV warpAffine"},
    {"rotation, colour", "BM_Rotate/24", "BM_OpenCVWarpAffine/24", "OpenCV warpAffine"},
    {"crop (find + cut), 1-bit", "BM_Crop/1", "BM_Copy/1", "copy"},
    {"crop (find + cut), grey", "BM_Crop/8", "BM_Copy/8", "copy"},
    {"crop (find + cut), colour", "BM_Crop/24", "BM_Copy/24", "copy"},
    {"crop cut, 1-bit", "BM_CropCut/1", "BM_Copy/1", "copy"},
    {"crop cut, grey", "BM_CropCut/8", "BM_Copy/8", "copy"},
    {"crop cut, colour", "BM_CropCut/24", "BM_Copy/24", "copy"},
    {"find skew, 1-bit", "BM_FindSkew/1", "BM_LeptonicaFindSkew", "Leptonica pixFindSkew"},
};

void printTable(const Collector& c) {
    auto ms = [&](const char* name) {
        const auto found = c.best.find(name);
        return found == c.best.end() ? 0.0 : found->second;
    };
    std::printf("\n%-28s %10s %10s  %-26s %8s\n", "step (A4, 300 dpi, 1 thread)", "quillon", "peer", "peer is",
                "ratio");
    for (const TableRow& row : kTable) {
        const double ours = ms(row.ours), peer = ms(row.peer);
        if (ours <= 0)
            continue;  // filtered out of this run
        std::printf("%-28s %10.2f ", row.step, ours);
        if (peer > 0)
            std::printf("%10.2f  %-26s %8.2f\n", peer, row.peerName, ours / peer);
        else
            std::printf("%10s  %-26s %8s\n", "-", row.peerName, "-");
    }
    std::printf("ratio: quillon / peer (processor ms of this thread, best of %d)\n", kRepetitions);
}

}  // namespace

int main(int argc, char** argv) {
    // As the programs do: freed page-sized blocks are kept, so a run does not time the
    // system faulting a new page's memory in.
    platform::ReuseLargeBlocks();
    setMsgSeverity(L_SEVERITY_WARNING);  // pixRotate names its method on every call
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printTable(collector);
    benchmark::Shutdown();
    return 0;
}
