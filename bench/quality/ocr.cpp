// ocr.cpp — see ocr.h.
#include "ocr.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

// Runs one OCR process per job, with up to `parallel` children alive at once, and reads whole
// files back as text. runOcr builds the environment once, and start spawns a child from it. A map
// from process id to job index ties each finished child, in whatever order they end, to the job it
// marks as done.
extern char** environ;

namespace quality {
namespace {

constexpr const char* kProgram = "tesseract";
constexpr const char* kLanguage = "eng";
constexpr const char* kSegmentation = "3";
constexpr const char* kOneThread = "OMP_THREAD_LIMIT=1";

std::vector<std::string> environment() {
    std::vector<std::string> out;
    // An inherited OMP_THREAD_LIMIT is dropped so that the entry added last is the only one. The
    // 17 characters compared include the equals sign, so a longer name that merely begins alike is
    // kept.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OMP_THREAD_LIMIT=", 17) != 0)
            out.emplace_back(*e);
    out.emplace_back(kOneThread);
    return out;
}

// Returns the child's id, or -1 with errno's code in `error`.
pid_t start(const OcrJob& job, const std::vector<std::string>& env, int& error) {
    const std::string log = job.base + ".log";
    std::vector<const char*> argv = {kProgram,  job.image.c_str(), job.base.c_str(), "-l",
                                     kLanguage, "--psm",           kSegmentation,    nullptr};
    // These pointers borrow from the strings in env, which must outlive the spawn call. Both
    // arrays end in a null pointer, as exec needs.
    std::vector<const char*> envp;
    for (const std::string& e : env)
        envp.push_back(e.c_str());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    error = posix_spawnp(&pid, kProgram, &actions, nullptr, const_cast<char* const*>(argv.data()),
                         const_cast<char* const*>(envp.data()));
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}  // namespace

bool runOcr(std::vector<OcrJob>& jobs, int parallel) {
    const std::vector<std::string> env = environment();
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        if (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            int error = 0;
            const pid_t pid = start(jobs[next], env, error);
            // ENOENT with nothing running ends the whole run; after another failure the job is
            // passed over and its done stays as it was.
            if (pid < 0 && error == ENOENT && running.empty())
                return false;
            if (pid > 0)
                running[pid] = next;
            ++next;
            continue;
        }
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const auto it = running.find(ended);
        if (it == running.end())
            continue;
        // A child killed by a signal counts as not done, just like one with a non-zero exit code.
        jobs[it->second].done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        running.erase(it);
    }
    return true;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace quality
