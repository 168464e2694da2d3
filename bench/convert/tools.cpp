// SPDX-License-Identifier: MIT
#include "tools.h"

#include "stopwatch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

static bool RunToNull(const std::vector<std::string>& command, const std::string& path)
{
    std::vector<std::string> args = command;
    args.push_back(path);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<double> TimeTool(const std::vector<std::string>& command, const std::string& path)
{
    if (!OnPath(command.front()))
        return std::nullopt;
    bool ok = true;
    const double seconds = Seconds([&] { ok = RunToNull(command, path); });
    if (!ok)
        return std::nullopt;
    return seconds;
}
