// SPDX-License-Identifier: MIT
#pragma once
// A save's writes passed on to the device that takes them, counted for the
// progress window of the long work, which may stop the save between writes.

#include "services/workprogress.h"

#include <QIODevice>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace disk {

// A pause after every write of a save, for tests of a slow disk: they can see
// a long Save and cancel it half-way. None unless a test sets one.
void SetSavePauseForTests(int milliseconds);
int SavePauseForTests();

class ProgressDevice : public QIODevice {
public:
    // `expected`: about how many bytes the save writes, for the per cent.
    ProgressDevice(QIODevice& to, WorkProgress& progress, std::int64_t expected)
        : to_(to)
        , progress_(progress)
        , expected_(std::max<std::int64_t>(expected, 1))
    {
        open(QIODevice::WriteOnly);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 written = to_.write(data, size);
        if (written > 0)
            done_ += written;
        if (const int ms = SavePauseForTests())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // Only ever short of the end until the save is done.
        progress_.report(std::min(done_, expected_ - 1), expected_);
        return written;
    }

private:
    QIODevice& to_;
    WorkProgress& progress_;
    std::int64_t expected_;
    std::int64_t done_ = 0;
};

}  // namespace disk
