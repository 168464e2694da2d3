// SPDX-License-Identifier: MIT
#pragma once
// Large work split over the machine's cores: loading, measuring and looking
// at a whole text.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// The threads such work is split over: one a core, at most 8, past which
// the parts only share the memory's bandwidth.
inline std::size_t WorkThreads()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Runs `work(part)` for parts [0, parts) on as many threads, this one among
// them (part 0), and returns when all are done.
template<typename Work>
void Parallel(std::size_t parts, const Work& work)
{
    std::vector<std::thread> threads;
    for (std::size_t p = 1; p < parts; ++p) {
        try {
            threads.emplace_back(work, p);
        } catch (const std::system_error&) {
            // Fewer threads: this one does what they could not.
            for (std::size_t q = p; q < parts; ++q)
                work(q);
            break;
        }
    }
    work(0);
    for (std::thread& t : threads)
        t.join();
}

// Runs `work(i, thread)` for every i of [0, count) on `threads` threads (this
// one among them, as thread 0), each taking the next i not yet taken, so that
// items of uneven cost spread over them.
template<typename Work>
void ForEachTaken(std::size_t count, std::size_t threads, const Work& work)
{
    std::atomic<std::size_t> next {0};
    Parallel(std::max<std::size_t>(1, threads), [&](std::size_t thread) {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            work(i, thread);
    });
}
