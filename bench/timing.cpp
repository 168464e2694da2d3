// SPDX-License-Identifier: MIT
#include "bench/timing.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a command as a child with its standard output discarded, and reports wall time and peak
// memory. RunTool builds the argument list, RunToNull forks and execs it, and WaitBounded polls,
// reaps the child and fills the usage RunToNull reads. Summary separately sorts timings.
bool WaitBounded(pid_t pid, double deadline, rusage& usage, bool& timedOut)
{
    const Clock::time_point start = Clock::now();
    timedOut = false;
    int status = 0;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0)
            return false;
        if (SecondsSince(start) > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so no zombie stays behind and usage is filled.
            wait4(pid, &status, 0, &usage);
            timedOut = true;
            return false;
        }
        usleep(2000);
    }
}

ToolRun RunToNull(const std::vector<std::string>& command, double deadline)
{
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    // These pointers aim into args, which must stay unchanged until execvp.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    rusage usage {};
    bool timedOut = false;
    // A failed fork must stop here, since wait4 on -1 waits for any child.
    if (pid < 0 || !WaitBounded(pid, deadline, usage, timedOut))
        return {};
    return {SecondsSince(start), usage.ru_maxrss};
}

ToolRun RunTool(const char* tool, const char* option, const char* file, double deadline)
{
    std::vector<std::string> command {tool};
    if (option)
        command.emplace_back(option);
    command.emplace_back(file);
    return RunToNull(command, deadline);
}

Times Summary(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // An even count takes the upper middle: of 4 values, index 2.
    return {values[values.size() / 2], values.back()};
}
