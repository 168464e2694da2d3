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
    if (cancelled())
        throw WorkCancelled();
}

void WorkProgress::forbidCancel()
{
    int was = Open;
    // A cancel asked for just before still counts: the work has not yet
    // begun what cannot be undone.
    if (!state_.compare_exchange_strong(was, Forbidden) && was == Cancelled)
        throw WorkCancelled();
}

bool WorkProgress::requestCancel()
{
    int was = Open;
    return state_.compare_exchange_strong(was, Cancelled) || was == Cancelled;
}
