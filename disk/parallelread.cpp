// SPDX-License-Identifier: MIT
#include "disk/parallelread.h"

#include "text/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <unistd.h>

namespace {

constexpr std::size_t Piece = std::size_t(8) << 20;
// What one read asks for when its bytes are looked at as they land: about
// what a core's cache holds.
constexpr std::size_t Landing = std::size_t(1) << 20;
// Below this one thread reads: starting more costs more than it saves.
constexpr std::size_t ParallelFrom = std::size_t(64) << 20;

}  // namespace

std::int64_t ReadInParallel(
    int fd, char* dest, std::size_t size, const ReadProgress& progress, const PieceLanded& landed)
{
    const std::size_t ask = landed ? Landing : Piece;
    std::atomic<std::size_t> next {0};
    std::size_t done = 0;  // under `reporting`
    // The file's end as found: the start of the first piece that came short.
    std::atomic<std::size_t> end {size};
    std::atomic<int> error {0};
    std::atomic<bool> stop {false};
    std::exception_ptr stopped;
    std::mutex reporting;

    const auto work = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t at = next.fetch_add(Piece);
            if (at >= size || at >= end.load())
                return;
            const std::size_t length = std::min(Piece, size - at);
            std::size_t got = 0;
            while (got < length) {
                const ssize_t n =
                    ::pread(fd, dest + at + got, std::min(length - got, ask), off_t(at + got));
                if (n > 0) {
                    if (landed)
                        landed(at + got, std::size_t(n));
                    got += std::size_t(n);
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    error.store(errno);
                    stop.store(true);
                    return;
                }
                break;  // the end of the file, earlier than it said
            }
            if (got < length) {
                std::size_t seen = end.load();
                while (at + got < seen && !end.compare_exchange_weak(seen, at + got)) { }
            }
            if (progress) {
                // Counted under the lock, so the reports only ever grow.
                const std::lock_guard lock(reporting);
                if (stopped)
                    return;
                const std::size_t total = done += got;
                try {
                    progress(total);
                } catch (...) {
                    stopped = std::current_exception();
                    stop.store(true);
                    return;
                }
            }
        }
    };

    // Each thread takes the next piece still to be read, so a thread that
    // could not be started leaves nothing unread.
    const std::size_t threads =
        size < ParallelFrom ? 1 : std::min<std::size_t>(WorkThreads(), size / Piece);
    Parallel(threads, [&work](std::size_t) { work(); });

    if (stopped)
        std::rethrow_exception(stopped);
    if (error.load() != 0) {
        errno = error.load();
        return -1;
    }
    return std::int64_t(end.load());
}
