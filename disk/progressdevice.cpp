// SPDX-License-Identifier: MIT
#include "disk/progressdevice.h"

#include <atomic>

namespace disk {

namespace {

// Keeps the pause atomic, so one thread may set it while another saves.
std::atomic<int> SavePauseMs {0};

}  // namespace

void SetSavePauseForTests(int milliseconds)
{
    SavePauseMs.store(milliseconds);
}

int SavePauseForTests()
{
    // Relaxed suffices, as no other data hangs on this value.
    return SavePauseMs.load(std::memory_order_relaxed);
}

}  // namespace disk
