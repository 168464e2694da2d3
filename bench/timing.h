// SPDX-License-Identifier: MIT
#pragma once
// The one way the benchmarks time things: a piece of work in this process,
// a child process (a part of the program, so that its peak memory is its
// own) and a reference tool run beside ours, and the medians of the runs.
// The standard library and POSIX only, so the conversion benchmark stays
// without Qt.

#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template<class Work>
double Seconds(Work&& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return SecondsSince(start);
}

// The best of a few runs, so that one unlucky run (a context switch, a cold
// cache) does not set the figure.
template<class Work>
double BestSeconds(int runs, Work&& work)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, Seconds(work));
    return best;
}

// Waits for the child at most `deadline` seconds, then kills it (timedOut).
// True when it exited with status 0; its resource use lands in `usage`.
bool WaitBounded(pid_t pid, double deadline, rusage& usage, bool& timedOut);

struct ToolRun {
    double seconds = -1;  // -1 when the tool failed or ran out of time
    long peakKb = 0;
};

// Wall time and peak memory of `command` (searched on PATH) with its
// standard output on /dev/null.
ToolRun RunToNull(const std::vector<std::string>& command, double deadline = 120);
// The same for `tool [option] file`; no option when it is null.
ToolRun RunTool(const char* tool, const char* option, const char* file, double deadline = 120);

// The middle and the largest of a set of timings; -1 for none.
struct Times {
    double median = -1;
    double worst = -1;
};
Times Summary(std::vector<double> values);
inline double Median(std::vector<double> values)
{
    return Summary(std::move(values)).median;
}
