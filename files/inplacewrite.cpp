// SPDX-License-Identifier: MIT
#include "files/writedevice.h"
#include "files/writepaths.h"
#include "platform/fileerror.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace files {

namespace {

// Gives the file the blocks for `size` bytes before a byte of it changes, so
// that a full disk, a quota or a file-size limit is met while the old text is
// whole. The blocks are reserved past the end without moving it, so a crash
// right after leaves the file as it was. On false the file is as it was.
bool Reserve(int fd, off_t size, off_t oldSize)
{
    if (size == 0)
        return true;
    // Reserving past the end does not look at the file-size limit; writing
    // would, half-way through the old text.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(size) > limit.rlim_cur)
        return false;
    int result;
    do
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    if (size <= oldSize)
        return true;  // a file system that cannot reserve: the old blocks take it
    // There the blocks past the old end are had by writing them, which
    // changes no old byte; they go again should that fail.
    const std::vector<char> zeros(std::size_t(64) << 10, '\0');
    off_t at = oldSize;
    while (at < size) {
        const ssize_t put = ::pwrite(
            fd, zeros.data(), std::size_t(std::min<off_t>(size - at, off_t(zeros.size()))), at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::ftruncate(fd, oldSize);
            return false;
        }
        at += put;
    }
    return true;
}

}  // namespace

bool WriteInPlace(const SaveContent& content, Descriptor& file, const struct stat& status)
{
    ByteCounter counter;
    try {
        content(counter);
    } catch (const FileError&) {
        return false;
    }
    const off_t size = counter.counted();
    const int fd = file.get();
    if (!Reserve(fd, size, status.st_size))
        return false;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    qint64 written = 0;
    if (!WriteContent(content, fd, &written) || written != size)
        return false;
    return ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0 && file.close();
}

}  // namespace files
