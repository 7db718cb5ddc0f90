// batch_bench.cpp — tamblin-cli on 16 A4 grey pages, one job against two.
//
// The pages: the fixtures' shaded A4 page at 300 dpi (2480 x 3508, text and specks on a
// grainy, shaded background), each of the 16 shifted down by a different number of rows
// so no two are the same, in one multi-page TIFF (LZW). The line binarizes with advanced
// clarity and straightens the page, the costly road of a scanning bureau:
//   output=bw CBinarize.Do_Adv_Clarity.Bool=1 deskew=1
// Nothing is written: the run is loading, the engine and the reports.
//
// Each run is the built program, started as a user starts it, timed by the wall clock;
// wait4 gives its processor time (user + system, all threads) and its peak resident
// memory. The runs of -j 1 and -j 2 alternate, so both meet the same load of a machine
// shared with builds; the table gives the median of the repetitions. The goal is a
// speed-up of at least 1.8 on 2 cores (wall time of -j 1 over -j 2).
//
// A shared machine cannot give two free cores on demand, so the table also says how
// busy it was: the processor time the rest of the machine used while the run went
// (from /proc/stat, less the run's own), in cores. And it gives the speed-up the run's
// own work allows, which the load does not change: 2 x CPU(-j 1) / CPU(-j 2), the
// speed-up when both workers are kept busy on two free cores and only the extra work of
// running in parallel (shared caches, memory bandwidth, the reporting thread) is lost.
//
//   batch_bench [repetitions]     (default 5)
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/degraded_pages.h"
#include "tests/fixtures/dib_pages.h"
#include "toolkit/toolkit.h"
#include "toolkit/unique_dib.h"
#include "toolkit/writers/tiff_writer.h"

extern char** environ;

namespace {

constexpr int kPages = 16;
constexpr int kRowShiftPerPage = 37;
constexpr int kDefaultRepetitions = 5;
constexpr double kGoalSpeedUp = 1.8;
constexpr const char* kLine = "output=bw CBinarize.Do_Adv_Clarity.Bool=1 deskew=1";
constexpr int kJobs[] = {1, 2};

struct Measure {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    double othersCores = 0;  // cores the rest of the machine kept busy meanwhile
};

// Busy and total processor time of the whole machine so far, in seconds.
struct MachineTimes {
    double busy = 0;
    double total = 0;
};

MachineTimes machineTimes() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double busy = user + nice + system + irq + softirq + steal;
    return {busy / tick, (busy + idle + iowait) / tick};
}

std::string writeDocument(const std::filesystem::path& folder) {
    const pages::Image page = pages::shadedA4Page();
    const std::string path = (folder / "a4-grey-16.tif").string();
    TiffOutput* out = TiffOutput_Open(path.c_str(), kSaveOverwrite);
    for (int k = 0; out && k < kPages; ++k) {
        const int shift = k * kRowShiftPerPage;
        UniqueDib dib(MakeGreyDib(
            page.width, page.height, [&](int x, int y) { return page.grey(x, (y + shift) % page.height); }, page.dpi,
            page.dpi));
        if (!TiffOutput_AddPage(out, dib.get()))
            return {};
    }
    return out && TiffOutput_Close(out) ? path : std::string();
}

bool runTool(int jobs, const std::string& document, Measure& measure) {
    std::vector<std::string> args{TAMBLIN_CLI, "-j", std::to_string(jobs), "-s", kLine, document};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const MachineTimes before = machineTimes();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, TAMBLIN_CLI, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return false;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    const MachineTimes after = machineTimes();

    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    measure.wallSeconds = std::chrono::duration<double>(stop - start).count();
    measure.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    measure.peakMiB = usage.ru_maxrss / 1024.0;
    measure.othersCores = std::max(0.0, (after.busy - before.busy - measure.cpuSeconds) / measure.wallSeconds);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Column {
    std::vector<Measure> runs;
    double wall() const { return median(pick(&Measure::wallSeconds)); }
    double cpu() const { return median(pick(&Measure::cpuSeconds)); }
    double peak() const { return median(pick(&Measure::peakMiB)); }
    double others() const { return median(pick(&Measure::othersCores)); }
    double bestWall() const {
        const auto walls = pick(&Measure::wallSeconds);
        return *std::min_element(walls.begin(), walls.end());
    }

private:
    std::vector<double> pick(double Measure::*field) const {
        std::vector<double> values;
        for (const Measure& m : runs)
            values.push_back(m.*field);
        return values;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;
    Toolkit_Attach();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tamblin-batch-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string document = writeDocument(folder);
    if (document.empty()) {
        std::fprintf(stderr, "batch_bench: cannot write the pages\n");
        return 1;
    }

    Column columns[2];
    for (int r = 0; r < repetitions; ++r)
        for (int k = 0; k < 2; ++k) {
            Measure measure;
            if (!runTool(kJobs[k], document, measure)) {
                std::fprintf(stderr, "batch_bench: tamblin-cli -j %d failed\n", kJobs[k]);
                return 1;
            }
            columns[k].runs.push_back(measure);
        }
    std::filesystem::remove_all(folder);
    Toolkit_Detach();

    std::printf("tamblin-cli -s \"%s\", %d A4 grey pages at 300 dpi, %d repetitions (medians)\n\n", kLine, kPages,
                repetitions);
    std::printf("%-6s %10s %10s %10s %10s %12s %14s\n", "jobs", "wall s", "best s", "CPU s", "CPU/wall", "peak MiB",
                "others' cores");
    for (int k = 0; k < 2; ++k) {
        const Column& c = columns[k];
        std::printf("-j %-3d %10.2f %10.2f %10.2f %10.2f %12.1f %14.2f\n", kJobs[k], c.wall(), c.bestWall(), c.cpu(),
                    c.cpu() / c.wall(), c.peak(), c.others());
    }
    const double speedUp = columns[0].wall() / columns[1].wall();
    const double workBound = 2 * columns[0].cpu() / columns[1].cpu();
    std::printf("\nspeed-up, wall (-j 1 / -j 2):            %.2f  (goal %.1f on 2 free cores)\n", speedUp,
                kGoalSpeedUp);
    std::printf("speed-up, best walls:                    %.2f\n", columns[0].bestWall() / columns[1].bestWall());
    std::printf("speed-up the work allows (2 CPU1 / CPU2): %.2f\n", workBound);
    return 0;
}
