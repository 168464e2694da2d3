// SPDX-License-Identifier: MIT
// Preloaded into a child that saves, this makes chosen system calls fail the
// way a sick disk or a network file system makes them fail, so the tests can
// see what the save then tells the user and leaves on disk. Each fault is
// asked for in the environment:
//   CHARCODES_SHIM_NO_BACKUP=1    no copy of the old text can be made beside a
//                                 file written in place (ENOSPC)
//   CHARCODES_SHIM_FSYNC=folder   fsync of a folder fails with EIO
//   CHARCODES_SHIM_FSYNC=file     fsync of CHARCODES_SHIM_FILE fails with EIO
//   CHARCODES_SHIM_RENAME=1       every rename fails with EIO
//   CHARCODES_SHIM_NO_FALLOCATE=1 fallocate is not supported (EOPNOTSUPP)
//   CHARCODES_SHIM_WRITE_LIMIT=N  writing CHARCODES_SHIM_FILE past its first
//                                 N written bytes fails with ENOSPC...
//   CHARCODES_SHIM_WRITE_FAILURES=K ...K times, and then works again (0 or
//                                 unset: never again)
//   CHARCODES_SHIM_PAUSE_MS=N     the first write to a regular file waits N ms
//                                 first, so that the save lives that long
//   CHARCODES_SHIM_PWRITE_PAUSE_MS=N the first pwrite (the copy of the old
//                                 text that a save in place makes) waits N ms

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Faults {
    const char* fsync = nullptr;
    bool rename = false;
    bool noFallocate = false;
    bool fileKnown = false;
    dev_t device = 0;
    ino_t inode = 0;
    long long writeLimit = -1;
    long long failures = 0;  // left; negative: for ever
    long long written = 0;
    // Still to come. The window's thread writes too (to its own pipes),
    // beside the save's.
    std::atomic<long long> pauseMs {0};
    std::atomic<long long> pwritePauseMs {0};
};

Faults& TheFaults()
{
    static Faults faults;
    static const bool read = [] {
        Faults& f = faults;
        f.fsync = std::getenv("CHARCODES_SHIM_FSYNC");
        f.rename = std::getenv("CHARCODES_SHIM_RENAME") != nullptr;
        f.noFallocate = std::getenv("CHARCODES_SHIM_NO_FALLOCATE") != nullptr;
        struct stat status { };
        if (const char* file = std::getenv("CHARCODES_SHIM_FILE");
            file && ::stat(file, &status) == 0) {
            f.fileKnown = true;
            f.device = status.st_dev;
            f.inode = status.st_ino;
        }
        if (const char* limit = std::getenv("CHARCODES_SHIM_WRITE_LIMIT"))
            f.writeLimit = std::atoll(limit);
        if (const char* pause = std::getenv("CHARCODES_SHIM_PAUSE_MS"))
            f.pauseMs = std::atoll(pause);
        if (const char* pause = std::getenv("CHARCODES_SHIM_PWRITE_PAUSE_MS"))
            f.pwritePauseMs = std::atoll(pause);
        const char* failures = std::getenv("CHARCODES_SHIM_WRITE_FAILURES");
        f.failures = failures && std::atoll(failures) > 0 ? std::atoll(failures) : -1;
        return true;
    }();
    (void)read;
    return faults;
}

template<class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool IsTheFile(int fd)
{
    const Faults& f = TheFaults();
    struct stat status { };
    return f.fileKnown && ::fstat(fd, &status) == 0 && status.st_dev == f.device
        && status.st_ino == f.inode;
}

// How much of a write of `size` bytes to `fd` may go through; -1 with errno
// set when none.
ssize_t Allowed(int fd, size_t size)
{
    Faults& f = TheFaults();
    if (f.writeLimit < 0 || f.failures == 0 || !IsTheFile(fd))
        return ssize_t(size);
    const long long room = f.writeLimit - f.written;
    if (room > 0)
        return ssize_t(size < size_t(room) ? size : size_t(room));
    if (f.failures > 0)
        --f.failures;
    errno = ENOSPC;
    return -1;
}

void Count(int fd, ssize_t put)
{
    if (put > 0 && TheFaults().writeLimit >= 0 && IsTheFile(fd))
        TheFaults().written += put;
}

}  // namespace

extern "C" {

int fsync(int fd)
{
    const char* which = TheFaults().fsync;
    struct stat status { };
    if (which && ::fstat(fd, &status) == 0
        && ((std::strcmp(which, "folder") == 0 && S_ISDIR(status.st_mode))
            || (std::strcmp(which, "file") == 0 && IsTheFile(fd)))) {
        errno = EIO;
        return -1;
    }
    return Next<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to)
{
    if (TheFaults().rename) {
        errno = EIO;
        return -1;
    }
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (TheFaults().rename) {
        errno = EIO;
        return -1;
    }
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(
        fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    if (TheFaults().rename) {
        errno = EIO;
        return -1;
    }
    return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromFolder, from, toFolder, to, flags);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    if (TheFaults().rename) {
        errno = EIO;
        return -1;
    }
    return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(
        fromFolder, from, toFolder, to, flags);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    if (TheFaults().noFallocate) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Next<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off_t offset, off_t length)
{
    return fallocate(fd, mode, offset, length);
}

ssize_t write(int fd, const void* data, size_t size)
{
    struct stat status { };
    if (TheFaults().pauseMs.load() > 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (const long long ms = TheFaults().pauseMs.exchange(0); ms > 0)
            ::usleep(useconds_t(ms * 1000));
    }
    const ssize_t allowed = Allowed(fd, size);
    if (allowed < 0)
        return -1;
    const ssize_t put =
        Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size_t(allowed));
    Count(fd, put);
    return put;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    if (const long long ms = TheFaults().pwritePauseMs.exchange(0); ms > 0)
        ::usleep(useconds_t(ms * 1000));
    const ssize_t allowed = Allowed(fd, size);
    if (allowed < 0)
        return -1;
    const ssize_t put = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(
        fd, data, size_t(allowed), offset);
    Count(fd, put);
    return put;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    return pwrite(fd, data, size, offset);
}

// Where a save in place makes its copy of the old text, as a full disk or a
// folder the user may not write refuses it.
int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    static const bool noBackup = std::getenv("CHARCODES_SHIM_NO_BACKUP") != nullptr;
    if (noBackup && (flags & O_CREAT) && std::strstr(path, ".charcodes-backup-")) {
        errno = ENOSPC;
        return -1;
    }
    return Next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    return openat(folder, path, flags, mode);
}

}  // extern "C"
