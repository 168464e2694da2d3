// SPDX-License-Identifier: MIT
#pragma once
// Reading a large file into memory at the speed of the machine rather than of
// one core: most of the time of a plain read() into fresh memory goes into
// the kernel giving the process zeroed pages, which several threads do side
// by side.

#include <cstddef>
#include <cstdint>
#include <functional>

// Told of every piece read: how many bytes so far. May throw to stop the
// read (the long work's cancel); the read then throws that on.
using ReadProgress = std::function<void(std::size_t done)>;

// Told, on the thread that read them, of bytes [at, at + length) of `dest`
// just read, each byte once, in runs of at most a megabyte: still in that
// core's cache, for a look at each byte that would otherwise read them
// from memory again.
using PieceLanded = std::function<void(std::size_t at, std::size_t length)>;

// Reads bytes [0, size) of the regular file open on `fd` into `dest`, in
// pieces, on as many threads as pay. Returns how many bytes the file held of
// them: less than `size` when it was cut short meanwhile (then what follows
// in `dest` is not part of it). -1 when a read failed (errno tells why).
std::int64_t ReadInParallel(int fd, char* dest, std::size_t size, const ReadProgress& progress = {},
    const PieceLanded& landed = {});
