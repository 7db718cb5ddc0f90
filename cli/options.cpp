// options.cpp — ParseOptions and the help text.
//
// One table names every option once: its short letter, long name and whether it takes a
// value. The parser walks the arguments against it and hands each option and value to
// apply(), which fills CliOptions.
#include "cli/options.h"

#include <charconv>

namespace {

// Turns the argument list into a filled CliOptions or one error message, stopping at the first
// thing that is wrong. ParseOptions sorts arguments into file names and options; takeLong and
// takeShort look an option up, work out where its value comes from and move the shared index past
// it. Each value is judged in apply(), while conditions that span several options wait for
// checkRun(), since options may come in any order. A false return leaves whatever was set before
// the error in the struct.
enum class Id {
    Settings,
    SettingsFile,
    Pages,
    Output,
    Format,
    SaveBefore,
    Overwrite,
    Json,
    ListProperties,
    Jobs,
    Strict,
    Help,
    Version,
    FilesFrom,
    NulSeparated,
    Shard,
    Resume,
};

// A new option needs an Id, a row in kOptions, a case in apply() and a line in UsageText();
// nothing ties these together except the Id.
struct OptionDefinition {
    Id id;
    char letter;  // 0: long form only
    // Stored without the leading dashes, because takeLong strips them before the lookup and the
    // messages put them back.
    const char* name;
    bool takesValue;
};

// Both lookups return the first match, so letters and names must stay unique. The letter '0' of
// "null" is the digit character, not the 0 that marks a long-only row.
constexpr OptionDefinition kOptions[] = {
    {Id::Settings, 's', "settings", true},
    {Id::SettingsFile, 0, "settings-file", true},
    {Id::Pages, 'p', "pages", true},
    {Id::Output, 'o', "output", true},
    {Id::Format, 0, "format", true},
    {Id::SaveBefore, 0, "save-before", true},
    {Id::Overwrite, 0, "overwrite", false},
    {Id::Json, 0, "json", false},
    {Id::ListProperties, 0, "list-properties", false},
    {Id::Jobs, 'j', "jobs", true},
    {Id::Strict, 0, "strict", false},
    {Id::FilesFrom, 0, "files-from", true},
    {Id::NulSeparated, '0', "null", false},
    {Id::Shard, 0, "shard", true},
    {Id::Resume, 0, "resume", false},
    {Id::Help, 'h', "help", false},
    {Id::Version, 0, "version", false},
};

// Only the full name matches: "--set" is unknown rather than short for "--settings". Returns a
// pointer into the static table, or null.
const OptionDefinition* findLong(const std::string& name) {
    for (const auto& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// The test against 0 keeps a NUL character in an argument from matching the first long-only row.
const OptionDefinition* findShort(char letter) {
    for (const auto& option : kOptions)
        if (option.letter != 0 && option.letter == letter)
            return &option;
    return nullptr;
}

// Accepts plain digits only. "4x" fails because parsing stops before the end, " 4" and "+4"
// because from_chars skips neither blanks nor a plus, and a number too large for int through ec.
// An explicit 0 is refused too, so 0 in CliOptions::jobs still means that the option was not
// given.
bool parseJobs(const std::string& text, int& jobs) {
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, jobs);
    return ec == std::errc() && stop == end && jobs >= 1;
}

// Stores one option that has already been looked up; flags arrive with an empty value. Apart from
// the two settings options, a repeated option is not an error: a later --format or --pages
// replaces the earlier one.
bool apply(const OptionDefinition& option, const std::string& value, CliOptions& options, std::string& error) {
    switch (option.id) {
    case Id::Settings:
    case Id::SettingsFile:
        // Both settings options share this flag, so a second --settings is refused just like a mix
        // of the two.
        if (options.settingsGiven) {
            error = "give the settings line once, with --settings or --settings-file";
            return false;
        }
        // An empty --settings value still counts as given: settingsLine() then returns an empty
        // line, not nullopt.
        options.settingsGiven = true;
        (option.id == Id::Settings ? options.settings : options.settingsFile) = value;
        if (option.id == Id::SettingsFile && value.empty()) {
            error = "--settings-file needs a file name";
            return false;
        }
        return true;
    case Id::Pages:
        if (!PageList::parse(value, options.pages, error)) {
            // PageList::parse has put its own message in error; the option name goes in front of
            // it.
            error = "--pages: " + error;
            return false;
        }
        return true;
    case Id::Output:
    case Id::SaveBefore:
        // An empty folder must not get through, as "" in outputDir or beforeDir means that nothing
        // is written; "--output=" would otherwise silently drop the output.
        if (value.empty()) {
            error = std::string("--") + option.name + " needs a folder";
            return false;
        }
        (option.id == Id::Output ? options.outputDir : options.beforeDir) = value;
        return true;
    case Id::Format:
        if (value == "png")
            options.format = OutputFormat::Png;
        else if (value == "tiff" || value == "tif")
            options.format = OutputFormat::Tiff;
        else {
            error = "--format takes png or tiff, not '" + value + "'";
            return false;
        }
        return true;
    case Id::Overwrite:
        options.overwrite = true;
        return true;
    case Id::Json:
        options.json = true;
        return true;
    case Id::Strict:
        options.strict = true;
        return true;
    case Id::ListProperties:
        // ListProperties, Help and Version share one field, so the last one on the command line
        // wins: "--help --version" ends as Version.
        options.action = CliOptions::Action::ListProperties;
        return true;
    case Id::Help:
        options.action = CliOptions::Action::Help;
        return true;
    case Id::Version:
        options.action = CliOptions::Action::Version;
        return true;
    case Id::Jobs:
        if (!parseJobs(value, options.jobs)) {
            error = "--jobs takes a whole number from 1, not '" + value + "'";
            return false;
        }
        return true;
    case Id::FilesFrom:
        // An empty name would look to checkRun() as if the option had never been given.
        if (value.empty()) {
            error = "--files-from needs a file name, or - for standard input";
            return false;
        }
        options.filesFrom = value;
        return true;
    case Id::NulSeparated:
        options.nulSeparated = true;
        return true;
    case Id::Shard:
        return ParseShard(value, options.shard, error);
    case Id::Resume:
        options.resume = true;
        return true;
    }
    // Every Id returns from its case above; this line only gives the function a value after the
    // switch.
    return true;
}

// Reads "--name", "--name=value" or "--name value"; `i` moves past what was used.
bool takeLong(const std::vector<std::string>& args, std::size_t& i, CliOptions& options, std::string& error) {
    const std::string body = args[i].substr(2);
    // Splits at the first '=', so "--settings=a=b" gives the name "settings" and the value "a=b".
    // Without '=', equals is npos and substr takes the whole body as the name.
    const auto equals = body.find('=');
    const std::string name = body.substr(0, equals);
    const OptionDefinition* option = findLong(name);
    if (!option) {
        error = "unknown option '--" + name + "'";
        return false;
    }
    if (!option->takesValue) {
        // Even "--json=" is refused: the '=' alone counts as giving a value.
        if (equals != std::string::npos) {
            error = "--" + name + " takes no value";
            return false;
        }
        return apply(*option, "", options, error);
    }
    if (equals != std::string::npos)
        return apply(*option, body.substr(equals + 1), options, error);
    if (i + 1 >= args.size()) {
        error = "--" + name + " needs a value";
        return false;
    }
    // The next argument is taken as it stands, even when it starts with a dash: "--settings
    // --json" makes "--json" the settings line. Advancing i keeps ParseOptions from reading it
    // again as a file or an option.
    return apply(*option, args[++i], options, error);
}

// Reads "-x", "-xVALUE", "-x VALUE" or a group of flags such as "-h".
bool takeShort(const std::vector<std::string>& args, std::size_t& i, CliOptions& options, std::string& error) {
    const std::string& arg = args[i];
    // Starts at 1 to skip the dash. Flags are applied one by one until a letter takes a value,
    // which ends the group: "-0j4" sets nulSeparated, then passes "4" to --jobs.
    for (std::size_t k = 1; k < arg.size(); ++k) {
        const OptionDefinition* option = findShort(arg[k]);
        if (!option) {
            error = std::string("unknown option '-") + arg[k] + "'";
            return false;
        }
        if (!option->takesValue) {
            if (!apply(*option, "", options, error))
                return false;
            continue;
        }
        // The rest of the argument is the value, with no '=' removed: "-p3-5" gives "3-5", but
        // "-p=3" gives "=3".
        if (k + 1 < arg.size())
            return apply(*option, arg.substr(k + 1), options, error);
        if (i + 1 >= args.size()) {
            error = std::string("-") + arg[k] + " needs a value";
            return false;
        }
        return apply(*option, args[++i], options, error);
    }
    return true;
}

// The checks between options, once all are read.
bool checkRun(const CliOptions& options, std::string& error) {
    // With --files-from the list itself is not opened here, so a list that names no inputs passes
    // this check.
    if (options.files.empty() && options.filesFrom.empty()) {
        error = "no input files";
        return false;
    }
    if (options.nulSeparated && options.filesFrom.empty()) {
        error = "-0 goes with --files-from";
        return false;
    }
    // Either folder is enough, since each one yields outputs whose presence can be tested.
    if (options.resume && options.outputDir.empty() && options.beforeDir.empty()) {
        error = "--resume needs --output or --save-before: it skips the pages already written";
        return false;
    }
    return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and becomes a file name. After "--" everything
        // is a file name, including "-x" and a second "--".
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (arg.empty()) {
                error = "an empty file name was given";
                return false;
            }
            options.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg.compare(0, 2, "--") == 0) {
            if (!takeLong(args, i, options, error))
                return false;
        } else if (!takeShort(args, i, options, error)) {
            return false;
        }
    }
    // Help, Version and ListProperties need no inputs, so the cross-checks are skipped for them.
    // The arguments themselves have still been checked: "--help --bogus" fails in the loop.
    return options.action != CliOptions::Action::Run || checkRun(options, error);
}

// Returns a string literal, so the caller must not free it. The defaults and limits quoted here
// are typed by hand and have to be kept in step with the code.
const char* UsageText() {
    return "Usage: tamblin-cli [OPTIONS] FILE...\n"
           "Runs the pages of image files (BMP, JPEG, TIFF, PNG, GIF, DCX, PDF) through the\n"
           "Quillon engine with a settings line, as the viewer does, and reports each page.\n"
           "\n"
           "  -s, --settings LINE     the settings line, as typed in the viewer\n"
           "      --settings-file F   read the settings line from file F\n"
           "  -p, --pages LIST        pages to process, from 1: 1,3-5,9- (default: all)\n"
           "  -o, --output DIR        write each processed page to DIR as NAME-pN.png\n"
           "      --format FORMAT     png (default), or tiff: one multi-page NAME.tif per\n"
           "                          input (Group 4 for 1-bit pages, Deflate for colour,\n"
           "                          LZW otherwise)\n"
           "      --save-before DIR   write each page as loaded, before the engine, to DIR\n"
           "      --overwrite         replace output files that exist already\n"
           "      --json              one JSON object per page on standard output\n"
           "      --list-properties   print the engine's properties and exit\n"
           "  -j, --jobs N            pages worked on at once (default: one per core, at\n"
           "                          most 12); the output is the same for any N\n"
           "      --files-from LIST   also take the inputs named in file LIST, one per line\n"
           "                          (- reads standard input)\n"
           "  -0, --null              the names in LIST end with NUL bytes, not line ends\n"
           "      --shard K/N         take only the K-th of N equal, contiguous blocks of\n"
           "                          the inputs (K from 1): N processes, on any machines,\n"
           "                          share one list; their reports in order make the\n"
           "                          whole run's\n"
           "      --resume            skip the pages whose outputs exist already (outputs\n"
           "                          appear only when complete; a TIFF output is a whole\n"
           "                          input)\n"
           "      --strict            refuse to start when the engine warns about the\n"
           "                          settings line (warnings are always shown first)\n"
           "  -h, --help              print this help and exit\n"
           "      --version           print the versions and exit\n"
           "\n"
           "Exit status: 0 when every page was processed, 1 when some failed, 2 for a\n"
           "usage error or a settings line refused by --strict.\n";
}
