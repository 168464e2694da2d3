// SPDX-License-Identifier: MIT
#pragma once
// Write-only devices for the output pane's SaveToFile: one that puts every
// byte straight into a file descriptor and keeps any failure, and one that
// only counts.

#include <QIODevice>

namespace disk {

// Nothing is buffered, so every failed write is seen at once, and a failure
// stays: a writer that drops an error cannot make the file look complete.
//
// What is written is handed to the disk while the rest is still being made,
// every WritebackStep bytes, so the fsync that ends a save waits only for
// the last of it rather than for the whole file, as it would were the
// system left to start when it pleases (bench/files/bench_save).
class DescriptorWriter : public QIODevice {
public:
    static constexpr qint64 WritebackStep = qint64(4) << 20;

    explicit DescriptorWriter(int fd);

    bool failed() const { return failed_; }
    qint64 written() const { return written_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void startWriteback();

    int fd_;
    bool failed_ = false;
    qint64 written_ = 0;
    // The file's offsets: where the writes began, and how far they have
    // been handed to writeback; -1 for a descriptor without a position.
    qint64 handedFrom_ = -1;
    qint64 handedUntil_ = -1;
};

// How many bytes a save would write, without writing them.
class ByteCounter : public QIODevice {
public:
    ByteCounter();

    qint64 counted() const { return counted_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 counted_ = 0;
};

}  // namespace disk
