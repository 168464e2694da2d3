// SPDX-License-Identifier: MIT
#pragma once
// The work's side of long work: how far it is, and whether the user asked it
// to stop. Qt-free, so that the disk work reports through it without knowing
// of any window.

#include <atomic>
#include <cstdint>
#include <exception>

// Thrown inside the work once the user has cancelled it.
class WorkCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The work's side: how far it is, and whether to stop. Safe to call from the
// work's thread while the window reads it.
class WorkProgress {
public:
    // `done` of `total` units (bytes, mostly). Throws WorkCancelled once the
    // user has cancelled, so a loop that reports also stops.
    void report(std::int64_t done, std::int64_t total);
    // Throws WorkCancelled once the user has cancelled.
    void checkCancel() const;
    bool cancelled() const { return state_.load() == Cancelled; }
    // From here on the work can no longer be cancelled (a save that has begun
    // to write over the old file); the progress window says so.
    void forbidCancel();

    // Per mille of the work done, -1 while not known.
    int perMille() const { return perMille_.load(std::memory_order_relaxed); }
    bool cancellable() const { return state_.load() != Forbidden; }
    // The window's side: asks the work to stop. False when too late.
    bool requestCancel();

private:
    // One word for both sides, changed only from Open: with two flags, a
    // cancel and forbidCancel() on two threads could each miss the other's
    // flag, so that the window said it cancelled while the work went on to
    // overwrite the file, and was then stopped half-way by its next report.
    enum State { Open, Cancelled, Forbidden };
    std::atomic<int> perMille_ {-1};
    std::atomic<int> state_ {Open};
};
