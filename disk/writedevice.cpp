// SPDX-License-Identifier: MIT
#include "disk/writedevice.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace disk {

DescriptorWriter::DescriptorWriter(int fd)
    : fd_(fd)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // Where the writes begin, for the ranges handed to writeback; none are
    // handed where the descriptor has no position.
    handedUntil_ = ::lseek(fd_, 0, SEEK_CUR);
    handedFrom_ = handedUntil_;
}

void DescriptorWriter::startWriteback()
{
    if (handedFrom_ < 0)
        return;
    const qint64 end = handedFrom_ + written_;
    if (end - handedUntil_ < WritebackStep)
        return;
    // Only a hint: it waits for nothing and its failure is no failure of the
    // save, for the fsync that ends every save still writes and reports all.
    ::sync_file_range(fd_, handedUntil_, end - handedUntil_, SYNC_FILE_RANGE_WRITE);
    handedUntil_ = end;
}

qint64 DescriptorWriter::readData(char*, qint64)
{
    return -1;
}

qint64 DescriptorWriter::writeData(const char* data, qint64 size)
{
    if (failed_)
        return -1;
    qint64 done = 0;
    while (done < size) {
        // A short write is no error by itself; the next write says why.
        const ssize_t put =
            ::write(fd_, data + done, std::size_t(std::min<qint64>(size - done, qint64(1) << 30)));
        if (put > 0) {
            done += put;
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        failed_ = true;
        return -1;
    }
    written_ += done;
    startWriteback();
    return done;
}

ByteCounter::ByteCounter()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ByteCounter::readData(char*, qint64)
{
    return -1;
}

qint64 ByteCounter::writeData(const char*, qint64 size)
{
    counted_ += size;
    return size;
}

}  // namespace disk
