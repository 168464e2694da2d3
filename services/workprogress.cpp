// SPDX-License-Identifier: MIT
#include "services/workprogress.h"

#include <algorithm>

void WorkProgress::report(std::int64_t done, std::int64_t total)
{
    if (total > 0) {
        const double part = double(std::clamp<std::int64_t>(done, 0, total)) / double(total);
        perMille_.store(int(part * 1000), std::memory_order_relaxed);
    }
    checkCancel();
}

void WorkProgress::checkCancel() const
{
    if (cancelled_.load(std::memory_order_relaxed))
        throw WorkCancelled();
}

void WorkProgress::forbidCancel()
{
    cancellable_.store(false, std::memory_order_relaxed);
    // A cancel asked for just before still counts: the work has not yet
    // begun what cannot be undone.
    checkCancel();
}

bool WorkProgress::requestCancel()
{
    if (!cancellable_.load(std::memory_order_relaxed))
        return false;
    cancelled_.store(true, std::memory_order_relaxed);
    return true;
}
