// viewer_bench.cpp — the keystroke cycle of the viewer beside the load and the engine alone.
//
// Pages: the bundled sample's A4 pages at 300 dpi, as the build writes them: the letter
// (page 1 of the TIFF, 1-bit Group 4), the table (page 2 of the TIFF, 8-bit grey LZW) and
// the photograph's JPEG copy (24-bit colour). Their kinds are checked before anything runs.
//
// The cycle is timed on the real viewer window on the offscreen platform, with the file
// opened as if chosen. One keystroke: the settings text is set, which runs the edit's
// change handler (settings line, LoadPageA, the processing cycle), and then events are
// processed until both panes have received their paint event, so the backing images are
// on the window's surface. The line alternates between the typical line and the same line
// with a trailing blank, as typing and deleting a blank would; the engine reads both alike.
//
// Beside it, in the same run: LoadPageA and Quill_Process alone on the same page with the
// same line. The closing table gives the viewer's own share of the cycle (the copy of the
// page, the fills, the fitted drawing, the texts and the painting): cycle less load and
// engine, over the cycle. The goal is below 20 %. Times are processor time of the one
// thread that does all the work, best of the repetitions, so builds running beside the
// benchmark on the shared machine count as little as possible.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bridge/quill.h"
#include "platform/qt/qt_services.h"
#include "platform/services.h"
#include "toolkit/error_state.h"
#include "toolkit/pages.h"
#include "toolkit/toolkit.h"
#include "viewer/before_after.h"
#include "viewer/resource.h"

namespace {

constexpr const char* kTypicalLine = "output=bw CBinarize.Do_Adv_Clarity.Bool=1";
constexpr double kGoalShare = 20.0;
constexpr int kRepetitions = 5;
constexpr double kA4WidthInches = 8.27, kA4HeightInches = 11.69;
constexpr double kA4Tolerance = 0.05;  // inches
constexpr int kPaintSpinLimit = 1000;

struct SamplePage {
    const char* label;
    std::string path;
    int page;
    int depth;
};

std::vector<SamplePage>& Pages() {
    static const std::string dir = TAMBLIN_SAMPLE_DIR;
    static std::vector<SamplePage> pages = {
        {"A4 1-bit Group 4 TIFF", dir + "/tamblin-sample.tif", 0, 1},
        {"A4 8-bit grey LZW TIFF", dir + "/tamblin-sample.tif", 1, 8},
        {"A4 24-bit colour JPEG", dir + "/tamblin-sample.jpg", 0, 24},
    };
    return pages;
}

// The bundled sample must still hold the three kinds this benchmark is about.
bool CheckSamplePages() {
    for (const SamplePage& p : Pages()) {
        HDIB dib = LoadPageA(p.path.c_str(), p.page);
        const bool a4 = dib && DIB_XResolution(dib) > 0 && DIB_YResolution(dib) > 0 &&
                        std::fabs(DIB_Width(dib) / DIB_XResolution(dib) - kA4WidthInches) < kA4Tolerance &&
                        std::fabs(DIB_Height(dib) / DIB_YResolution(dib) - kA4HeightInches) < kA4Tolerance;
        const bool ok = a4 && DIB_Depth(dib) == p.depth;
        DIB_Free(dib);
        if (!ok) {
            std::fprintf(stderr, "viewer_bench: page %d of %s is not an A4 page of %d bits/pixel\n", p.page + 1,
                         p.path.c_str(), p.depth);
            return false;
        }
    }
    return true;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// Any box or prompt would stop the cycle and spoil the timing: count them instead.
struct Interruptions {
    int boxes = 0;
    int prompts = 0;
};

Interruptions& Seen() {
    static Interruptions seen;
    return seen;
}

void EngineAlone(benchmark::State& state, std::size_t index) {
    const SamplePage& p = Pages()[index];
    Quill_LoadSettings(kTypicalLine);
    for (auto _ : state) {
        HDIB dib = LoadPageA(p.path.c_str(), p.page);
        ClearError();
        if (!Quill_Process(&dib)) state.SkipWithError("Quill_Process failed");
        DIB_Free(dib);
    }
}

void KeystrokeCycle(benchmark::State& state, std::size_t index) {
    const SamplePage& p = Pages()[index];
    CBeforeAfter viewer(nullptr);
    if (!viewer.Create()) return state.SkipWithError("the viewer did not open");
    viewer.OpenFile(p.path);
    for (int i = 0; i < p.page; ++i) viewer.OnNextPage();
    auto* edit = qobject_cast<QLineEdit*>(viewer.GetDlgItem(IDC_SETTINGS)->GetWidget());
    auto* before = new PaintCounter(viewer.m_paneBefore.GetWidget());
    auto* after = new PaintCounter(viewer.m_paneAfter.GetWidget());
    const QString lines[2] = {QString::fromLatin1(kTypicalLine), QString::fromLatin1(kTypicalLine) + ' '};
    const Interruptions start = Seen();

    int keystroke = 0;
    for (auto _ : state) {
        edit->setText(lines[++keystroke % 2]);
        before->count = after->count = 0;
        for (int spins = 0; before->count == 0 || after->count == 0; ++spins) {
            if (spins == kPaintSpinLimit) return state.SkipWithError("the panes were not painted");
            QApplication::processEvents();
        }
    }
    if (Seen().boxes != start.boxes || Seen().prompts != start.prompts)
        return state.SkipWithError("a message box or a prompt opened during the cycle");
    if (DIB_Depth(viewer.m_hAfter) != 1) state.SkipWithError("the line did not binarize the page");
}

// Keeps each benchmark's best processor time per iteration for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred)
                best_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    void PrintTable() const {
        std::printf("\nKeystroke cycle, settings line \"%s\"\n", kTypicalLine);
        std::printf("(processor time in ms, best of %d; share = (cycle - load+engine) / cycle)\n", kRepetitions);
        std::printf("%-24s %10s %14s %14s\n", "page", "cycle", "load+engine", "viewer share");
        for (const SamplePage& p : Pages()) {
            const auto cycle = best_.find(std::string("cycle/") + p.label);
            const auto engine = best_.find(std::string("load+engine/") + p.label);
            if (cycle == best_.end() || engine == best_.end()) {
                std::printf("%-24s %10s\n", p.label, "(not run or failed)");
                continue;
            }
            const double share = 100.0 * (cycle->second - engine->second) / cycle->second;
            std::printf("%-24s %10.1f %14.1f %13.1f%%%s\n", p.label, cycle->second, engine->second, share,
                        share < kGoalShare ? "" : "  (over the 20 % goal)");
        }
    }

private:
    std::map<std::string, double> best_;
};

double Minimum(const std::vector<double>& values) {
    double best = values.empty() ? 0 : values.front();
    for (double v : values) best = v < best ? v : best;
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::InstallQtServices();
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& r) {
        ++Seen().boxes;
        std::fprintf(stderr, "viewer_bench: message box: %s\n", r.text.c_str());
    });
    platform::SetOpenFileHandler([](const platform::OpenFileRequest&, std::string&) {
        ++Seen().prompts;
        return false;
    });
    Toolkit_Attach();
    if (Quill_Init() != 1) {
        std::fprintf(stderr, "viewer_bench: the engine did not start\n");
        return 1;
    }
    if (!CheckSamplePages()) return 1;

    for (std::size_t i = 0; i < Pages().size(); ++i) {
        const std::string label = Pages()[i].label;
        for (auto* b : {benchmark::RegisterBenchmark(("load+engine/" + label).c_str(), EngineAlone, i),
                        benchmark::RegisterBenchmark(("cycle/" + label).c_str(), KeystrokeCycle, i)})
            b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ComputeStatistics("min", Minimum);
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    Toolkit_Detach();
    return 0;
}
