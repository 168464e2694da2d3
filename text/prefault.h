// SPDX-License-Identifier: MIT
#pragma once
// Faulting in memory that is about to be written whole, in one call rather
// than one page fault at a time, where the system offers it.

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

inline void Prefault(void* p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
    if (bytes >= (std::size_t(1) << 20) && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}
