// SPDX-License-Identifier: MIT
#pragma once
// Timing child processes, for the benchmarks that run a reference tool (or
// a part of the program) in a process of its own beside ours.

#include <QByteArray>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits for the child at most `deadline` seconds, then kills it (timedOut).
// True when it exited with status 0; its resource use lands in `usage`.
inline bool WaitBounded(pid_t pid, double deadline, rusage& usage, bool& timedOut)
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
            wait4(pid, &status, 0, &usage);
            timedOut = true;
            return false;
        }
        usleep(2000);
    }
}

struct ToolRun {
    double seconds = -1;  // -1 when the tool failed or ran out of time
    long peakKb = 0;
};

// Wall time and peak memory of `tool [option] file > /dev/null`.
inline ToolRun RunTool(
    const char* tool, const char* option, const QByteArray& file, double deadline = 120)
{
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        if (option)
            execlp(tool, tool, option, file.constData(), static_cast<char*>(nullptr));
        else
            execlp(tool, tool, file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    rusage usage {};
    bool timedOut = false;
    if (pid < 0 || !WaitBounded(pid, deadline, usage, timedOut))
        return {};
    return {SecondsSince(start), usage.ru_maxrss};
}
