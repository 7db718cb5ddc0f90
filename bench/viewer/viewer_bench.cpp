// viewer_bench.cpp — the keystroke cycle of the viewer beside the load and the engine alone.
//
// Pages: the bundled sample's A4 pages at 300 dpi, as the build writes them: the letter
// (page 1 of the TIFF, 1-bit Group 4), the table (page 2 of the TIFF, 8-bit grey LZW) and
// the photograph's JPEG copy (24-bit colour). Their kinds are checked before anything runs.
//
// The cycle is timed on the real viewer window on the offscreen platform, with the file
// opened as if chosen. One keystroke: the settings text is set, which runs the edit's
// change handler (settings line, LoadPageA, the processing cycle, which shows each pane's
// paint as it goes), and then events are processed until both panes have been painted and
// nothing is left pending. The line alternates between the typical line and the same line
// with a trailing blank, as typing and deleting a blank would; the engine reads both alike.
//
// Each keystroke is followed, outside the benchmark's timing, by LoadPageA and
// Quill_Process alone on the same page with the same line, so both are measured under
// the same load of a machine shared with builds. All times are processor time of the one
// thread that does all the work. The cycle falls into three parts:
//   load+engine   LoadPageA and Quill_Process, as measured alone;
//   viewer        the rest of the edit's change handler: the settings line, the copy of
//                 the page, the fills, the fitted drawings into the panes' pictures, the
//                 texts set, and the engine's findings read for the overlays;
//   painting      the toolkit painting the window: the panes' pictures, the texts, the edit
//                 and the overlays, whether the cycle shows them at once (it does, before
//                 the engine runs) or they are painted after the handler.
// Painting is timed around every update request the window receives, so a paint the
// handler asks for counts as painting, not as the viewer's.
// The viewer's own share is its part over the cycle, with a goal below 20 %; the share of
// everything but load and engine is given beside it. The table gives the medians of the
// repetitions, and the best times of two parts on their own: DibCopy of the page, and the
// fitted drawing of both bitmaps into surfaces of the panes' size.
//
// The loupe: held over the before pane of the processed page and moved back and forth by a
// few pixels; one move lasts until the lens has been painted again in both panes. Its goal
// is 16 ms, so the lens keeps up with the mouse.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bridge/quill.h"
#include "platform/memory.h"
#include "platform/qt/qt_services.h"
#include "platform/services.h"
#include "toolkit/draw/draw.h"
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
constexpr int kLoupeStep = 7;        // pixels of one move of the mouse
constexpr double kLoupeGoalMs = 16;  // one move, so the lens keeps up with the mouse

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

double ThreadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The application, adding up the time its windows take to paint: all painting of a window
// happens while it handles an update request, sent at once by a repaint or posted by an
// update.
class PaintTimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    double painting = 0;  // processor milliseconds

    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || painting_)
            return QApplication::notify(receiver, event);
        painting_ = true;
        const double start = ThreadMilliseconds();
        const bool handled = QApplication::notify(receiver, event);
        painting += ThreadMilliseconds() - start;
        painting_ = false;
        return handled;
    }

private:
    bool painting_ = false;  // an update request inside another is already timed
};

double PaintingSoFar() { return static_cast<PaintTimingApplication*>(QCoreApplication::instance())->painting; }

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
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

// The viewer showing one sample page, typed into keystroke by keystroke.
class TypingViewer {
public:
    explicit TypingViewer(const SamplePage& p) : viewer_(nullptr) {
        if (!viewer_.Create())
            return;
        viewer_.OpenFile(p.path);
        for (int i = 0; i < p.page; ++i)
            viewer_.OnNextPage();
        edit_ = qobject_cast<QLineEdit*>(viewer_.GetDlgItem(IDC_SETTINGS)->GetWidget());
        before_ = new PaintCounter(viewer_.m_paneBefore.GetWidget());
        after_ = new PaintCounter(viewer_.m_paneAfter.GetWidget());
    }

    bool Ready() const { return edit_ != nullptr; }
    HDIB After() const { return viewer_.m_hAfter; }

    // One keystroke, until both panes are painted and nothing is left to paint; false if
    // they never are. `handler` is the time the edit's change handler took, `shown` the
    // part of it spent painting what the cycle shows as it goes.
    bool Keystroke(double& handler, double& shown) {
        const QString line = QString::fromLatin1(kTypicalLine);
        before_->count = after_->count = 0;
        const double painted = PaintingSoFar();
        const double start = ThreadMilliseconds();
        edit_->setText(++keystrokes_ % 2 ? line + ' ' : line);
        handler = ThreadMilliseconds() - start;
        shown = PaintingSoFar() - painted;
        // The cycle paints the panes as it goes; what it left pending (the texts, the
        // findings) is painted here.
        for (int spins = 0;; ++spins) {
            if (spins == kPaintSpinLimit)
                return false;
            QApplication::processEvents();
            if (before_->count > 0 && after_->count > 0)
                return true;
        }
    }

    // Holds the loupe down over the middle of the before pane.
    bool HoldLoupe() {
        overlays_[0] = viewer_.m_paneBefore.GetWidget()->findChild<QWidget*>();
        overlays_[1] = viewer_.m_paneAfter.GetWidget()->findChild<QWidget*>();
        if (!overlays_[0] || !overlays_[1])
            return false;
        lensPaints_[0] = new PaintCounter(overlays_[0]);
        lensPaints_[1] = new PaintCounter(overlays_[1]);
        centre_ = QPoint(overlays_[0]->width() / 3, overlays_[0]->height() / 3);
        SendMouse(QEvent::MouseButtonPress, centre_, Qt::MiddleButton);
        return true;
    }

    // One move of the held loupe, until the lens is painted again in both panes.
    bool MoveLoupe() {
        ++moves_;
        const QPoint to = centre_ + QPoint(moves_ % 2 ? kLoupeStep : 0, moves_ % 4 < 2 ? kLoupeStep : 0);
        lensPaints_[0]->count = lensPaints_[1]->count = 0;
        SendMouse(QEvent::MouseMove, to, Qt::NoButton);
        for (int spins = 0;; ++spins) {
            if (spins == kPaintSpinLimit)
                return false;
            QApplication::processEvents();
            if (lensPaints_[0]->count > 0 && lensPaints_[1]->count > 0)
                return true;
        }
    }

private:
    void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(at), QPointF(overlays_[0]->mapToGlobal(at)), button, Qt::MiddleButton,
                          Qt::NoModifier);
        QApplication::sendEvent(overlays_[0], &event);
    }

    CBeforeAfter viewer_;
    QLineEdit* edit_ = nullptr;
    PaintCounter* before_ = nullptr;
    PaintCounter* after_ = nullptr;
    int keystrokes_ = 0;
    QWidget* overlays_[2] = {};
    PaintCounter* lensPaints_[2] = {};
    QPoint centre_;
    int moves_ = 0;
};

bool LoadAndProcess(const SamplePage& p) {
    HDIB dib = LoadPageA(p.path.c_str(), p.page);
    ClearError();
    const bool processed = dib && Quill_Process(&dib);
    DIB_Free(dib);
    return processed;
}

void KeystrokeCycle(benchmark::State& state, std::size_t index) {
    const SamplePage& p = Pages()[index];
    TypingViewer viewer(p);
    if (!viewer.Ready())
        return state.SkipWithError("the viewer did not open");
    const Interruptions start = Seen();

    double cycle = 0, handlers = 0, shownInHandlers = 0, engine = 0;
    for (auto _ : state) {
        double handler = 0, shown = 0;
        const double t0 = ThreadMilliseconds();
        if (!viewer.Keystroke(handler, shown))
            return state.SkipWithError("the panes were not painted");
        const double t1 = ThreadMilliseconds();
        state.PauseTiming();
        // The keystroke left the same line held, so the engine sees what the viewer sent.
        const double t2 = ThreadMilliseconds();
        if (!LoadAndProcess(p))
            return state.SkipWithError("Quill_Process failed");
        engine += ThreadMilliseconds() - t2;
        cycle += t1 - t0;
        handlers += handler;
        shownInHandlers += shown;
        state.ResumeTiming();
    }
    if (Seen().boxes != start.boxes || Seen().prompts != start.prompts)
        return state.SkipWithError("a message box or a prompt opened during the cycle");
    if (DIB_Depth(viewer.After()) != 1)
        return state.SkipWithError("the line did not binarize the page");
    using benchmark::Counter;
    state.counters["cycle_ms"] = Counter(cycle, Counter::kAvgIterations);
    state.counters["load+engine_ms"] = Counter(engine, Counter::kAvgIterations);
    const double viewerPart = handlers - shownInHandlers - engine;
    state.counters["viewer_ms"] = Counter(viewerPart, Counter::kAvgIterations);
    state.counters["painting_ms"] = Counter(cycle - handlers + shownInHandlers, Counter::kAvgIterations);
    state.counters["share_%"] = Counter(cycle > 0 ? 100.0 * viewerPart / cycle : 0);
    state.counters["not_engine_%"] = Counter(cycle > 0 ? 100.0 * (cycle - engine) / cycle : 0);
}

// The loupe held over the page the typical line made, moved back and forth by a few pixels:
// each move repaints the lens in both panes.
void LoupeMove(benchmark::State& state, std::size_t index) {
    TypingViewer viewer(Pages()[index]);
    if (!viewer.Ready())
        return state.SkipWithError("the viewer did not open");
    double handler = 0, shown = 0;
    if (!viewer.Keystroke(handler, shown) || !viewer.HoldLoupe())
        return state.SkipWithError("the loupe could not be held");
    double moves = 0;
    for (auto _ : state) {
        const double start = ThreadMilliseconds();
        if (!viewer.MoveLoupe())
            return state.SkipWithError("the lens was not painted");
        moves += ThreadMilliseconds() - start;
    }
    state.counters["move_ms"] = benchmark::Counter(moves, benchmark::Counter::kAvgIterations);
}

// The bitmaps of one finished cycle.
struct CycleBitmaps {
    HDIB before = nullptr;
    HDIB after = nullptr;
    ~CycleBitmaps() {
        DIB_Free(before);
        DIB_Free(after);
    }
};

bool ProcessedPage(const SamplePage& p, CycleBitmaps& bitmaps) {
    Quill_LoadSettings(kTypicalLine);
    bitmaps.before = LoadPageA(p.path.c_str(), p.page);
    bitmaps.after = DibCopy(bitmaps.before);
    ClearError();
    return bitmaps.after && Quill_Process(&bitmaps.after);
}

platform::SIZE PaneSize() {
    CBeforeAfter viewer(nullptr);
    platform::RECT client{};
    if (viewer.Create())
        viewer.m_paneBefore.GetClientRect(&client);
    return platform::SIZE{client.Width(), client.Height()};
}

void PageCopy(benchmark::State& state, std::size_t index) {
    CycleBitmaps bitmaps;
    if (!ProcessedPage(Pages()[index], bitmaps))
        return state.SkipWithError("the page was not processed");
    for (auto _ : state)
        DIB_Free(DibCopy(bitmaps.before));
}

void FittedDrawing(benchmark::State& state, std::size_t index) {
    CycleBitmaps bitmaps;
    if (!ProcessedPage(Pages()[index], bitmaps))
        return state.SkipWithError("the page was not processed");
    const platform::SIZE pane = PaneSize();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pane.cx) * static_cast<std::size_t>(pane.cy));
    platform::CDC dc(platform::PixelSurface{pixels.data(), pane.cx, pane.cx, pane.cy});
    for (auto _ : state) {
        for (HDIB dib : {bitmaps.before, bitmaps.after}) {
            const platform::SIZE drawn = DIB_FittedSize(dib, pane.cx, pane.cy);
            DrawToDC(dib, &dc, 0, 0, drawn.cx, drawn.cy);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

double Minimum(const std::vector<double>& values) {
    double best = values.empty() ? 0 : values.front();
    for (double v : values)
        best = v < best ? v : best;
    return best;
}

// Keeps the medians of the keystroke counters and the parts' best processor times.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            if (run.aggregate_name == "median")
                for (const auto& [counter, value] : run.counters)
                    values_[name + "/" + counter] = value.value;
            if (run.aggregate_name == "min")
                values_[name] = run.GetAdjustedCPUTime();
        }
    }

    void PrintTable() const {
        std::printf("\nKeystroke cycle, settings line \"%s\"\n", kTypicalLine);
        std::printf(
            "(processor time in ms, medians of %d repetitions; cycle = load+engine + viewer + painting;\n"
            " viewer share = viewer / cycle; not engine = (viewer + painting) / cycle;\n"
            " copy and drawing, best of %d: DibCopy of the page, fitted drawing of both bitmaps;\n"
            " loupe move: median time from a move of the held loupe until both lenses are painted)\n",
            kRepetitions, kRepetitions);
        std::printf("%-24s %7s %12s %7s %9s %13s %11s %6s %8s %11s\n", "page", "cycle", "load+engine", "viewer",
                    "painting", "viewer share", "not engine", "copy", "drawing", "loupe move");
        for (const SamplePage& p : Pages()) {
            const std::string cycle = std::string("cycle/") + p.label;
            if (!values_.count(cycle + "/share_%")) {
                std::printf("%-24s %7s\n", p.label, "(not run or failed)");
                continue;
            }
            const double share = Value(cycle + "/share_%");
            const double move = Value(std::string("loupe/") + p.label + "/move_ms");
            std::printf("%-24s %7.1f %12.1f %7.1f %9.1f %12.1f%% %10.1f%% %6.1f %8.1f %11.2f%s%s\n", p.label,
                        Value(cycle + "/cycle_ms"), Value(cycle + "/load+engine_ms"), Value(cycle + "/viewer_ms"),
                        Value(cycle + "/painting_ms"), share, Value(cycle + "/not_engine_%"),
                        Value(std::string("copy/") + p.label), Value(std::string("drawing/") + p.label), move,
                        share < kGoalShare ? "" : "  (over the 20 % goal)",
                        move <= kLoupeGoalMs ? "" : "  (loupe over 16 ms)");
        }
    }

private:
    double Value(const std::string& name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? 0 : found->second;
    }

    std::map<std::string, double> values_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ReuseLargeBlocks();  // as the program does
    PaintTimingApplication application(argc, argv);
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
    if (!CheckSamplePages())
        return 1;

    for (std::size_t i = 0; i < Pages().size(); ++i) {
        const std::string label = Pages()[i].label;
        for (auto* b : {benchmark::RegisterBenchmark(("cycle/" + label).c_str(), KeystrokeCycle, i),
                        benchmark::RegisterBenchmark(("copy/" + label).c_str(), PageCopy, i),
                        benchmark::RegisterBenchmark(("drawing/" + label).c_str(), FittedDrawing, i),
                        benchmark::RegisterBenchmark(("loupe/" + label).c_str(), LoupeMove, i)})
            b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ComputeStatistics("min", Minimum);
    }
    benchmark::Initialize(&argc, argv);
    const platform::SIZE pane = PaneSize();
    std::printf("The viewer at its opening size: panes of %d x %d pixels\n", pane.cx, pane.cy);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    Toolkit_Detach();
    return 0;
}
