// SPDX-License-Identifier: MIT
#pragma once
// Write-only devices for the output pane's SaveToFile: one that puts every
// byte straight into a file descriptor and keeps any failure, and one that
// only counts.

#include <QIODevice>

namespace disk {

// Nothing is buffered, so every failed write is seen at once, and a failure
// stays: a writer that drops an error cannot make the file look complete.
class DescriptorWriter : public QIODevice {
public:
    explicit DescriptorWriter(int fd);

    bool failed() const { return failed_; }
    qint64 written() const { return written_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int fd_;
    bool failed_ = false;
    qint64 written_ = 0;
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
