// main.cpp — tamblin-cli: the viewer's processing, in batch, without windows.
//
// The flow: read the command line; answer --help, --version and --list-properties; check
// what can be checked before any page is touched (the settings file, the list of inputs,
// the output folders, inputs that would write the same names); start the toolkit and the
// engine; show the engine's warnings about the settings line once (--strict refuses to go
// on); take this process's share of the inputs; hand the line to every page as the viewer
// does; leave out the pages a resumed run has written; work through the rest.
//
// Exit status: 0 when every page was processed and written, 1 when some failed, 2 for a
// usage error (bad option, no input, an output folder that cannot be used) and for a
// settings line that --strict refuses.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/quill.h"
#include "cli/batch.h"
#include "cli/input_list.h"
#include "cli/options.h"
#include "cli/output_names.h"
#include "cli/property_listing.h"
#include "cli/settings_warnings.h"
#include "cli/resume.h"
#include "platform/memory.h"
#include "toolkit/toolkit.h"
#include "toolkit/writers/atomic_file.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;

int usageError(const std::string& message) {
    std::fprintf(stderr, "tamblin-cli: %s\nTry 'tamblin-cli --help' for more information.\n", message.c_str());
    return kExitUsage;
}

// The whole file, less the line ends at its end: an editor's last newline is not part of
// what the user typed.
bool readSettingsFile(const std::string& path, std::string& line, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the settings file '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    line = content.str();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return true;
}

// Checks come before the folders are made, so a refused run leaves nothing behind.
bool prepareOutputs(const CliOptions& options, std::string& error) {
    const bool writes = !options.outputDir.empty() || !options.beforeDir.empty();
    if (writes && FindStemClash(options.files, error))
        return false;
    if (!options.outputDir.empty() && !options.beforeDir.empty() && SameFolder(options.outputDir, options.beforeDir)) {
        error = "--output and --save-before name the same folder; the pages would collide";
        return false;
    }
    for (const std::string* dir : {&options.outputDir, &options.beforeDir})
        if (!dir->empty() && !PrepareFolder(*dir, error))
            return false;
    return true;
}

int jobCount(const CliOptions& options) {
    const int wanted = options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(wanted, 1, kMaxJobs);
}

// An interrupted run takes its unfinished files with it, then ends as the signal asks.
void onTerminatingSignal(int signal) {
    RemovePendingTemporaryFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void removeTemporaryFilesOnSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onTerminatingSignal);
}

int printVersion() {
    Quill_Init();
    std::printf("tamblin-cli %s\nQuillon engine %s\n", TAMBLIN_VERSION, Quill_GetVersionText());
    return kExitOk;
}

int listProperties() {
    const std::string listing = PropertyListing();
    if (listing.empty()) {
        std::fputs("tamblin-cli: the engine did not list its properties\n", stderr);
        return kExitFailures;
    }
    std::fputs(listing.c_str(), stdout);
    return kExitOk;
}

// The whole list of inputs, command line first; a share of it is taken only after the
// checks, so that every share of a job refuses what the whole run would.
bool gatherInputs(CliOptions& options, std::string& error) {
    if (!options.filesFrom.empty() && !ReadInputList(options.filesFrom, options.nulSeparated, options.files, error))
        return false;
    if (options.files.empty()) {
        error = "no input files in '" + options.filesFrom + "'";
        return false;
    }
    return true;
}

void noteSkippedPages(int skipped) {
    if (skipped > 0)
        std::fprintf(stderr, "tamblin-cli: %d %s written before, skipped\n", skipped,
                     skipped == 1 ? "page was" : "pages were");
}

int runPages(CliOptions& options) {
    std::string error;
    if (!options.settingsFile.empty() && !readSettingsFile(options.settingsFile, options.settings, error))
        return usageError(error);
    if (!gatherInputs(options, error))
        return usageError(error);

    Toolkit_Attach();
    Quill_Init();
    // Before any folder is made: a line refused by --strict leaves nothing behind.
    if (!ShowSettingsWarnings(SettingsWarnings(options.settingsLine()), options.strict, stderr)) {
        Toolkit_Detach();
        return kExitUsage;
    }
    if (!prepareOutputs(options, error)) {
        Toolkit_Detach();
        return usageError(error);
    }
    options.files = ShareOf(options.files, options.shard);
    removeTemporaryFilesOnSignals();

    BatchPlan plan = PlanBatch(options);
    if (options.resume) {
        noteSkippedPages(SkipFinishedPages(plan, options));
        // A page done again lacked one of its outputs; the other one found is its own,
        // from the stopped run, and is written anew.
        options.overwrite = true;
    }
    for (const auto& problem : plan.problems)
        std::fprintf(stderr, "tamblin-cli: %s\n", problem.c_str());
    const int failures = RunBatch(plan, options, jobCount(options));
    Toolkit_Detach();
    return failures == 0 && plan.problems.empty() ? kExitOk : kExitFailures;
}

}  // namespace

int main(int argc, char** argv) {
    platform::ReuseLargeBlocks();
    CliOptions options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return usageError(error);

    switch (options.action) {
    case CliOptions::Action::Help:
        std::fputs(UsageText(), stdout);
        return kExitOk;
    case CliOptions::Action::Version:
        return printVersion();
    case CliOptions::Action::ListProperties:
        return listProperties();
    case CliOptions::Action::Run:
        break;
    }
    return runPages(options);
}
