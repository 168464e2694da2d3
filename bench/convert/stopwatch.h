// SPDX-License-Identifier: MIT
#pragma once
// Wall-clock timing of a piece of work.

#include <algorithm>
#include <chrono>

template<class Work>
double Seconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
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
