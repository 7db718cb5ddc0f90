// bench_main.cpp — runs the engine benchmarks and prints, after Google Benchmark's own
// table, one line per task: our best-of-five milliseconds beside the peers' and the ratio
// to the faster peer (below 1 means we are faster). Processor time is compared rather
// than wall time, because the machines that run this are shared with builds.
//
// Benchmarks are named "task/who"; who is "quillon", "opencv", "leptonica" or "memcpy".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "bench_registry.h"
#include "platform/memory.h"

namespace {

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<std::string, double>> times;  // task -> who -> ms
    std::vector<std::string> order;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.aggregate_name != "min")
                continue;
            const std::string name = run.run_name.function_name;
            const auto slash = name.find('/');
            const std::string task = name.substr(0, slash), who = name.substr(slash + 1);
            if (!times.count(task))
                order.push_back(task);
            times[task][who] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double peer(const std::map<std::string, double>& row, const char* who) {
    const auto it = row.find(who);
    return it == row.end() ? 0 : it->second;
}

void printTable(const Collector& c) {
    std::printf("\n%-28s %10s %10s %10s %10s %8s\n", "task (A4, 300 dpi, 1 thread)", "quillon", "opencv", "leptonica",
                "memcpy", "ratio");
    for (const auto& task : c.order) {
        const auto& row = c.times.at(task);
        const double ours = peer(row, "quillon"), cv = peer(row, "opencv"), lept = peer(row, "leptonica"),
                     copy = peer(row, "memcpy");
        double best = 0;
        for (double t : {cv, lept, copy})
            if (t > 0 && (best == 0 || t < best))
                best = t;
        const auto cell = [](double t) {
            static char text[4][16];
            static int slot = 0;
            slot = (slot + 1) % 4;
            if (t > 0)
                std::snprintf(text[slot], sizeof text[slot], "%.2f", t);
            else
                std::snprintf(text[slot], sizeof text[slot], "-");
            return text[slot];
        };
        std::printf("%-28s %10s %10s %10s %10s", task.c_str(), cell(ours), cell(cv), cell(lept), cell(copy));
        if (ours > 0 && best > 0)
            std::printf(" %8.2f", ours / best);
        std::printf("\n");
    }
    std::printf("ratio: quillon / fastest other column (processor ms of this thread, best of five)\n");
}

}  // namespace

int main(int argc, char** argv) {
    // As the programs do: freed page-sized blocks are kept, so a run does not time the
    // system faulting a new page's memory in.
    platform::ReuseLargeBlocks();
    cv::setNumThreads(0);
    bench::registerAll();
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printTable(collector);
    benchmark::Shutdown();
    return 0;
}

namespace bench {

void add(const std::string& name, std::function<void()> prepare, std::function<void()> run) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [prepare, run](benchmark::State& state) {
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         prepare();
                                         state.ResumeTiming();
                                         run();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

void registerAll() {
    registerEngine();
    registerOpenCv();
    registerLeptonica();
}

}  // namespace bench
