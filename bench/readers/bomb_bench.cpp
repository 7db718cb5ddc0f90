// bomb_bench.cpp — how long the page loader takes to refuse a file claiming an enormous page.
//
// Each file of fuzz/regressions whose name starts with "bomb-" (PNG, TIFF, GIF, BMP and PDF
// pages claiming 100000 x 100000 pixels, or a 65535 x 65535 GIF screen) is loaded with
// LoadPageA; the refusal comes from the declared size, before anything is allocated or
// decoded. The goal is 50 ms or less for each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "toolkit/dib.h"
#include "toolkit/error_state.h"
#include "toolkit/pages.h"

namespace {

constexpr double kGoalMilliseconds = 50.0;

void RefuseBomb(benchmark::State& state, const std::string& path) {
    int code = 0;
    for (auto _ : state) {
        ClearError();
        HDIB dib = LoadPageA(path.c_str(), 0);
        code = CurrentErrorState()->code;
        DIB_Free(dib);
        benchmark::DoNotOptimize(code);
    }
    state.counters["code"] = code;
    state.counters["goal_ms"] = kGoalMilliseconds;
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& entry : std::filesystem::directory_iterator(TAMBLIN_FUZZ_REGRESSIONS)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("bomb-", 0) == 0)
            benchmark::RegisterBenchmark(name.c_str(), RefuseBomb, entry.path().string())
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
