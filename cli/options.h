// options.h — the command line of tamblin-cli.
//
//   ParseOptions(args, options, error)   GNU-style options ("-s LINE", "-sLINE",
//                                        "--settings LINE", "--settings=LINE", "--" ends
//                                        them); what to do, or a usage error
//   UsageText()                          the --help text
//
// Checks that need no file system are made here (both settings sources, a bad page list,
// a --jobs that is not a number, a bad --shard, no input, -0 without a list, --resume
// without outputs); the rest is the run's business.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/input_list.h"
#include "cli/page_list.h"

enum class OutputFormat { Png, Tiff };

struct CliOptions {
    enum class Action { Run, Help, Version, ListProperties };
    Action action = Action::Run;

    std::string settings;      // the settings line, as typed in the viewer's box
    std::string settingsFile;  // read the line from this file instead
    bool settingsGiven = false;
    bool strict = false;  // refuse a settings line the engine warns about
    PageList pages;
    std::string outputDir;  // after images; "" writes none
    std::string beforeDir;  // pages as loaded; "" writes none
    OutputFormat format = OutputFormat::Png;
    bool overwrite = false;
    bool json = false;
    int jobs = 0;  // 0: one per core
    std::vector<std::string> files;
    std::string filesFrom;      // more inputs listed in this file ("-": standard input)
    bool nulSeparated = false;  // the list's names end with NUL bytes, not line ends
    Shard shard;                // this process's share of the inputs
    bool resume = false;        // skip the pages whose outputs exist

    // The line for every page; none, as before the viewer's first edit, when none was given.
    std::optional<std::string> settingsLine() const {
        return settingsGiven ? std::optional<std::string>(settings) : std::nullopt;
    }
};

bool ParseOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);
const char* UsageText();

// The most pages worked on at once: every worker keeps an entry in the toolkit's table of
// 16 per-thread error states, which must never be handed to another thread mid-page.
constexpr int kMaxJobs = 12;
