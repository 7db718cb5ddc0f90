// tool_runner.h — runs the built tamblin-cli as a separate process and collects what it
// printed and how it ended.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    int status = -1;  // the exit status; -1 when the process did not end normally
    std::string out;
    std::string err;
    std::vector<std::string> outLines() const;
};

// `folder` holds the captured output for the time of the call; standard input reads the
// file `input`.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder,
                const std::string& input = "/dev/null");
