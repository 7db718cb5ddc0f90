// tool_runner.cpp — RunTool with posix_spawn, standard output and error sent to files.
#include "tests/cli/tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

// Starts the tool as a child process, waits for it to end and returns its exit status with both
// output streams. The streams pass through two files in the caller's folder, read after the child
// has ended and then removed, so runs that share a folder must follow one another.
extern char** environ;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<std::string> ToolRun::outLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    // A final newline adds no empty line, but an empty line in between is kept.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder, const std::string& input) {
    const std::string outPath = folder + "/.stdout", errPath = folder + "/.stderr";
    std::vector<std::string> all{TAMBLIN_CLI};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    ToolRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, TAMBLIN_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and gives -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readAll(outPath);
    run.err = readAll(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}
