// SPDX-License-Identifier: MIT
#pragma once
// Work too long for an event handler: Open and Save of large files. It runs on
// a thread of its own while the window goes on repainting but takes no input;
// after a moment a progress window says what is being done and how far it
// is, with a button "Отмена". The handler that started the work waits for it,
// so to the rest of the program it is one step, as before.

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

class QWidget;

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
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // From here on the work can no longer be cancelled (a save that has begun
    // to write over the old file); the progress window says so.
    void forbidCancel();

    // Per mille of the work done, -1 while not known.
    int perMille() const { return perMille_.load(std::memory_order_relaxed); }
    bool cancellable() const { return cancellable_.load(std::memory_order_relaxed); }
    // The window's side: asks the work to stop. False when too late.
    bool requestCancel();

private:
    std::atomic<int> perMille_ {-1};
    std::atomic<bool> cancelled_ {false};
    std::atomic<bool> cancellable_ {true};
};

struct LongWorkText {
    QString title;  // what is being done, shown in the progress window
    // Shown in place of the button once the work can no longer be cancelled.
    QString noCancel;
};

// Runs `work` on a thread of its own and waits for it, the event loop
// running. No input reaches any window meanwhile but the progress window,
// which shows once the work has taken `showAfterMs`. True when the work ran to
// its end; false when the user cancelled it. Whatever else the work threw is
// thrown again here, on the caller's thread.
bool RunLongWork(QWidget* window, const LongWorkText& text,
    const std::function<void(WorkProgress&)>& work, int showAfterMs = 300);

// The one progress window for the work in hand, for tests that answer it;
// null while none shows.
QWidget* LongWorkWindow();
