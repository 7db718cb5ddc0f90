// geometry_speed.cpp — deskew, crop, turns and patch detection on an A4 page at 300 dpi,
// beside Leptonica's pixFindSkew + pixRotate and OpenCV's warpAffine on the same pixels.
//
// The page is a generated text page turned by 3.3 degrees; "/1", "/8" and "/24" are the
// depths. Leptonica's skew search runs over its default range (+-7 degrees), ours over
// +-10. OpenCV runs bilinear on one thread.
#include "geometry_peers.h"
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

#include <cstring>
#include <map>

namespace {

using namespace quillon;

constexpr double kAngle = 3.3;

const Page& a4(int bpp) {
    static std::map<int, Page> pages;
    auto found = pages.find(bpp);
    if (found == pages.end()) {
        static const Page grey = testing::textPage(testing::TextPageOptions{testing::Layout::OneColumn, 11, 300, kAngle});
        found = pages.emplace(bpp, testing::toDepth(grey, bpp)).first;
    }
    return found->second;
}

void setDepths(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond); }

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
    for (auto _ : state) benchmark::DoNotOptimize(geometry::findSkew(page, 10));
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
BENCHMARK(BM_LeptonicaFindSkew)->Unit(benchmark::kMillisecond);

void BM_Rotate(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    const PaperColour paper = paperColour(page, paperLevel(levelHistogram(page)));
    for (auto _ : state) benchmark::DoNotOptimize(geometry::rotatePage(page, -kAngle, paper).pixels.get());
}
BENCHMARK(BM_Rotate)->Apply(setDepths);

void BM_Deskew(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const geometry::Skew skew = geometry::findSkew(page, 10);
        benchmark::DoNotOptimize(geometry::rotatePage(page, -skew.angle, paperColour(page, paperLevel(levelHistogram(page)))).pixels.get());
    }
}
BENCHMARK(BM_Deskew)->Apply(setDepths);

void BM_LeptonicaRotate(benchmark::State& state) {
    PIX* pix = geometry_bench::toPix(a4(static_cast<int>(state.range(0))));
    const float radians = static_cast<float>(-kAngle * 3.14159265358979 / 180);
    for (auto _ : state) {
        PIX* turned = pixRotate(pix, radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
        pixDestroy(&turned);
    }
    pixDestroy(&pix);
}
BENCHMARK(BM_LeptonicaRotate)->Apply(setDepths);

void BM_OpenCVWarpAffine(benchmark::State& state) {
    cv::setNumThreads(1);
    Page page = testing::toDepth(a4(8), static_cast<int>(state.range(0)));
    const cv::Mat source = geometry_bench::toMat(page);
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f((page.width - 1) / 2.0f, (page.height - 1) / 2.0f), -kAngle, 1.0);
    cv::Mat out;
    for (auto _ : state) {
        cv::warpAffine(source, out, turn, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVWarpAffine)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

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
    for (auto _ : state) benchmark::DoNotOptimize(geometry::cropPage(page, box).pixels.get());
}
BENCHMARK(BM_CropCut)->Apply(setDepths);

void BM_Turn90(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(geometry::turnPage(page, 90).pixels.get());
}
BENCHMARK(BM_Turn90)->Apply(setDepths);

void BM_Turn180(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(geometry::turnPage(page, 180).pixels.get());
}
BENCHMARK(BM_Turn180)->Apply(setDepths);

// A page that holds no patch code: the cost every page pays with the default settings.
void BM_PatchDetectNone(benchmark::State& state) {
    const Page& page = a4(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(geometry::detectPatchCodes(page, 10).size());
}
BENCHMARK(BM_PatchDetectNone)->Apply(setDepths);

}  // namespace

BENCHMARK_MAIN();
