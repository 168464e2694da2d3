// SPDX-License-Identifier: MIT
#include "tools.h"

#include "bench/timing.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

// Times a standard tool on a file, first searching PATH so that a missing program gives no figure
// instead of a failed run.
bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    // Empty entries, as in "/bin::/usr/bin", are skipped rather than taken as the current folder.
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::optional<double> TimeTool(const std::vector<std::string>& command, const std::string& path)
{
    if (!OnPath(command.front()))
        return std::nullopt;
    std::vector<std::string> withPath = command;
    withPath.push_back(path);
    const ToolRun run = RunToNull(withPath);
    if (run.seconds < 0)
        return std::nullopt;
    return run.seconds;
}
