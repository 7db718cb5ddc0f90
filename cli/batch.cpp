// batch.cpp — PlanBatch and RunBatch.
//
// RunBatch has worker threads that run page jobs and one reporting loop, on the calling
// thread, that takes the finished reports strictly in order: it appends their pages to the
// multi-page outputs, prints their lines and moves the progress bar. Slots hold reports
// that are done but not yet reported; a worker takes a new page only while the pages
// ahead of the next report number fewer than the window.
#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/output_names.h"
#include "cli/output_writer.h"
#include "cli/progress_bar.h"
#include "cli/report_lines.h"
#include "toolkit/pages.h"

namespace {

constexpr int kWindowPerWorker = 2;

JobSetup setupFrom(const CliOptions& options) {
    return {options.settingsLine(), options.outputDir, options.beforeDir, options.format, options.overwrite};
}

// The multi-page outputs of one input, and the printing of every report.
class Reporter {
public:
    Reporter(const CliOptions& options, int pages, const BatchStreams& streams)
        : options_(options), streams_(streams), progress_(pages, streams.err) {}

    void report(PageReport& page) {
        if (options_.format == OutputFormat::Tiff)
            addToDocuments(page);
        ReleasePageBitmaps(page);
        if (page.failed())
            ++failures_;
        progress_.hide();
        if (options_.json)
            printLine(streams_.out, JsonLine(page));
        else if (page.failed())
            printLine(streams_.err, "tamblin-cli: " + FailureLine(page));
        else
            printLine(streams_.out, SummaryLine(page));
        progress_.advance();
    }

    void finishDocuments() {
        finish(after_);
        finish(before_);
    }

    int failures() const { return failures_; }

private:
    void addToDocuments(PageReport& page) {
        if (page.input != input_) {
            finishDocuments();
            input_ = page.input;
            if (!options_.outputDir.empty())
                after_ = std::make_unique<DocumentOutput>(DocumentFileName(options_.outputDir, page.file),
                                                          options_.overwrite);
            if (!options_.beforeDir.empty())
                before_ = std::make_unique<DocumentOutput>(DocumentFileName(options_.beforeDir, page.file),
                                                           options_.overwrite);
        }
        WriteFailure failure;
        if (page.beforeDib && before_ && !before_->add(page.beforeDib.get(), failure))
            NoteWriteFailure(page, failure);
        if (page.afterDib && after_ && !after_->add(page.afterDib.get(), failure))
            NoteWriteFailure(page, failure);
    }

    void finish(std::unique_ptr<DocumentOutput>& document) {
        if (!document)
            return;
        WriteFailure failure;
        if (!document->finish(failure)) {
            ++failures_;
            progress_.hide();
            printLine(streams_.err, "tamblin-cli: " + document->path() + " not written: " + failure.text);
        }
        document.reset();
    }

    static void printLine(std::FILE* stream, const std::string& line) {
        std::fputs(line.c_str(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
    }

    const CliOptions& options_;
    BatchStreams streams_;
    ProgressBar progress_;
    int input_ = -1;
    std::unique_ptr<DocumentOutput> after_;
    std::unique_ptr<DocumentOutput> before_;
    int failures_ = 0;
};

// Finished reports waiting for their turn, and the page the workers take next.
class ReportQueue {
public:
    ReportQueue(std::size_t count, std::size_t window) : slots_(count), window_(window) {}

    // The next page for a worker, or false when all are taken.
    bool take(std::size_t& index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return next_ >= slots_.size() || next_ < reported_ + window_; });
        if (next_ >= slots_.size())
            return false;
        index = next_++;
        return true;
    }

    void put(std::size_t index, PageReport report) {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_[index] = std::move(report);
        changed_.notify_all();
    }

    // Waits for the report of page `index` and hands it over; pages are asked in order.
    PageReport await(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slots_[index].has_value(); });
        PageReport report = std::move(*slots_[index]);
        slots_[index].reset();
        reported_ = index + 1;
        changed_.notify_all();
        return report;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<PageReport>> slots_;
    std::size_t window_;
    std::size_t next_ = 0;
    std::size_t reported_ = 0;
};

void addFileTasks(const CliOptions& options, int input, BatchPlan& plan) {
    const std::string& file = options.files[static_cast<std::size_t>(input)];
    const int count = PagesInFile(file.c_str());
    if (count < 0) {
        // As in the viewer: the page is still tried, and fails with the viewer's error.
        plan.tasks.push_back({file, options.pages.first(), count, input});
        return;
    }
    const PageList::Selection selection = options.pages.select(count);
    for (int page : selection.pages)
        plan.tasks.push_back({file, page, count, input});
    if (count == 0)
        plan.problems.push_back(file + " has no pages");
    else if (!selection.missing.empty())
        plan.problems.push_back(file + " has " + std::to_string(count) + (count == 1 ? " page" : " pages") +
                                "; no page " + selection.missing);
}

}  // namespace

BatchPlan PlanBatch(const CliOptions& options) {
    BatchPlan plan;
    for (std::size_t i = 0; i < options.files.size(); ++i)
        addFileTasks(options, static_cast<int>(i), plan);
    return plan;
}

int RunBatch(const BatchPlan& plan, const CliOptions& options, int jobs, const BatchStreams& streams) {
    const std::size_t count = plan.tasks.size();
    const JobSetup setup = setupFrom(options);
    const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(jobs, count));
    ReportQueue queue(count, workers * kWindowPerWorker);

    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers && count > 0; ++w)
        threads.emplace_back([&] {
            std::size_t index;
            while (queue.take(index))
                queue.put(index, RunPageJob(plan.tasks[index], setup));
        });

    Reporter reporter(options, static_cast<int>(count), streams);
    for (std::size_t i = 0; i < count; ++i) {
        PageReport report = queue.await(i);
        reporter.report(report);
    }
    reporter.finishDocuments();
    for (auto& thread : threads)
        thread.join();
    return reporter.failures();
}
