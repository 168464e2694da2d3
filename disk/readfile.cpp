// SPDX-License-Identifier: MIT
#include "disk/readfile.h"

#include "disk/parallelread.h"
#include "services/fileerror.h"
#include "services/workprogress.h"
#include "text/prefault.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <thread>
#include <unistd.h>

namespace disk {

namespace {

QString ReadError(const QString& name)
{
    return QStringLiteral("Не удается прочитать файл ") + name;
}

QString NoMemoryError(const QString& name)
{
    return QStringLiteral("Недостаточно памяти, чтобы открыть файл ") + name;
}

// More than this can never be held: the address space the process may have,
// or all memory and swap of the machine.
unsigned long long MemoryBound()
{
    unsigned long long bound = ~0ULL;
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bound = limit.rlim_cur;
    struct sysinfo info { };
    if (sysinfo(&info) == 0) {
        const unsigned long long machine =
            (unsigned long long)(info.totalram + info.totalswap) * info.mem_unit;
        bound = std::min(bound, machine);
    }
    return bound;
}

// The first room to read into when the size is not known: files of /proc
// claim 0 whatever they hold. It doubles as it fills.
constexpr std::size_t FirstRoom = std::size_t(64) << 10;
// The most one read asks for, so that progress is told and a cancel is seen
// while a large file is read.
constexpr std::size_t ReadPiece = std::size_t(8) << 20;
// From this size a file is read on several threads.
constexpr std::size_t ParallelFrom = std::size_t(64) << 20;

std::atomic<int> ReadPauseMs {0};

void PauseAfterPiece()
{
    if (const int ms = ReadPauseMs.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Whether the file really holds a byte at `offset`: a sparse file gives a
// zero there, a size the file system made up gives the end.
bool HoldsByteAt(int fd, off_t offset)
{
    char byte;
    while (true) {
        const ssize_t got = ::pread(fd, &byte, 1, offset);
        if (got >= 0)
            return got == 1;
        if (errno != EINTR)
            return false;
    }
}

}  // namespace

ReadableFile::ReadableFile(const QByteArray& localPath)
{
    // Looked at before it is opened: opening a FIFO would wait for a writer,
    // and opening a device may do something (start a tape or a watchdog).
    struct stat status { };
    if (::stat(localPath.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    // Without blocking all the same, should the name have been given to a
    // FIFO meanwhile. The flag stays on for reading: it changes nothing for a
    // file on disk, and a kernel file that is regular in name but waits for
    // data (/proc/kmsg) then gives what it has instead of waiting forever.
    const int fd = ::open(localPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ReadableFile::~ReadableFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string ReadFileBytes(const ReadableFile& file, const QString& name)
{
    if (!file.isOpen())
        throw FileError(ReadError(name));
    struct stat status { };
    if (::fstat(file.descriptor(), &status) != 0)
        throw FileError(ReadError(name));
    return ReadFileBytes(file, name, status.st_size);
}

std::string ReadFileBytes(
    const ReadableFile& file, const QString& name, long long claimedSize, WorkProgress* progress)
{
    if (!file.isOpen())
        throw FileError(ReadError(name));
    const int fd = file.descriptor();
    const off_t at = std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0);
    // What is left from here to the claimed end, if the file claims one.
    const auto left = static_cast<unsigned long long>(std::max<long long>(claimedSize - at, 0));
    const bool sized = claimedSize > 0;
    // Believed only where asking costs more than a read: a small claim is
    // read as it is, and a false one merely leaves room unused.
    const bool believed =
        sized && left > 0 && (left <= FirstRoom || HoldsByteAt(fd, off_t(claimedSize - 1)));
    if (believed && left >= MemoryBound())
        throw FileError(NoMemoryError(name));
    const unsigned long long limit = sized ? left : ~0ULL;
    // Read from its start by several threads at once, whose pages of fresh
    // memory the system then fills side by side.
    const bool parallel = believed && at == 0 && left >= ParallelFrom;

    std::string data;
    std::size_t used = 0;
    try {
        const std::size_t first =
            believed ? std::max<std::size_t>(std::size_t(left), 1) : FirstRoom;
        // Zeroing a large string faults its pages in one at a time; faulted
        // in at once first, the zeroing only writes them.
        data.reserve(first);
        Prefault(data.data(), first);
        data.resize(first);
        if (parallel) {
            const std::int64_t got =
                ReadInParallel(fd, data.data(), std::size_t(left), [&](std::size_t done) {
                    PauseAfterPiece();
                    if (progress)
                        progress->report(std::int64_t(done), std::int64_t(left));
                });
            if (got < 0)
                throw FileError(ReadError(name));
            used = std::size_t(got);
        }
        while (!parallel && used < limit) {
            if (used == data.size())
                data.resize(std::size_t(std::min<unsigned long long>(data.size() * 2, limit)));
            const ssize_t got = ::read(fd, data.data() + used,
                std::size_t(
                    std::min<unsigned long long>({data.size() - used, limit - used, ReadPiece})));
            if (got > 0) {
                used += std::size_t(got);
                PauseAfterPiece();
                if (progress)
                    progress->report(std::int64_t(used), sized ? std::int64_t(limit) : 0);
                continue;
            }
            if (got == 0)
                break;
            if (errno == EINTR)
                continue;
            // Nothing more just now, from a file that would wait for more.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            throw FileError(ReadError(name));
        }
    } catch (const std::bad_alloc&) {
        throw FileError(NoMemoryError(name));
    } catch (const std::length_error&) {
        throw FileError(NoMemoryError(name));
    }
    data.resize(used);
    // A file of unknown size may have left twice the room it needs; what the
    // pane keeps should not carry that.
    if (data.capacity() - used > used / 4 + FirstRoom) {
        try {
            data.shrink_to_fit();
        } catch (const std::bad_alloc&) {
        }
    }
    return data;
}

void SetReadPauseForTests(int milliseconds)
{
    ReadPauseMs.store(milliseconds);
}

std::string ReadFileBytes(const QString& path)
{
    const ReadableFile file(QFile::encodeName(path));
    if (!file.isOpen())
        throw FileError(ReadError(path));
    return ReadFileBytes(file, path);
}

TextBuffer ReadText(const ReadableFile& file, const QString& name, WorkProgress* progress)
{
    if (!file.isOpen())
        throw FileError(ReadError(name));
    struct stat status { };
    if (::fstat(file.descriptor(), &status) != 0)
        throw FileError(ReadError(name));
    const int fd = file.descriptor();
    const long long size = status.st_size;
    try {
        // A large file whose size holds, read from its start: read straight
        // into the text's own storage, on several threads, and turned there.
        if (size > 0 && std::size_t(size) >= ParallelFrom && ::lseek(fd, 0, SEEK_CUR) == 0
            && HoldsByteAt(fd, off_t(size - 1))) {
            if ((unsigned long long)size >= MemoryBound())
                throw FileError(NoMemoryError(name));
            const TextBuffer::TallyingReader read = [&](char* dest, std::size_t want,
                                                        TextBuffer::BreakTally& tally) {
                const std::int64_t got = ReadInParallel(
                    fd, dest, want,
                    [&](std::size_t done) {
                        PauseAfterPiece();
                        if (progress)
                            progress->report(std::int64_t(done), std::int64_t(want));
                    },
                    [&](std::size_t at, std::size_t length) { tally.landed(at, length); });
                if (got < 0)
                    throw FileError(ReadError(name));
                return std::size_t(got);
            };
            return TextBuffer::fromFile(std::size_t(size), read);
        }
        std::string bytes = ReadFileBytes(file, name, size, progress);
        return TextBuffer::fromFileBytes(std::move(bytes));
    } catch (const std::bad_alloc&) {
        throw FileError(NoMemoryError(name));
    } catch (const TextBuffer::TooManyLines&) {
        throw FileError(QStringLiteral("Слишком много строк, чтобы открыть файл ") + name);
    }
}

TextBuffer ReadTurnedText(const ReadableFile& file, const QString& name, long long size,
    const TurnPiece& turn, WorkProgress* progress)
{
    if (!file.isOpen())
        throw FileError(ReadError(name));
    const std::size_t want = std::size_t(std::max<long long>(size, 0));
    if (want >= MemoryBound())
        throw FileError(NoMemoryError(name));
    const int fd = file.descriptor();
    try {
        return TextBuffer::fromFile(want, [&](char* dest, std::size_t room) {
            // The text so far lies at [dest, dest + written), and after it
            // the bytes read and not yet taken: each piece is read just past
            // them, so that memory is touched only as far as the text goes,
            // plus a piece.
            std::size_t written = 0;
            std::size_t held = 0;
            std::size_t read = 0;
            bool ended = false;
            while (!ended) {
                const std::size_t ask = std::min(ReadPiece, room - read);
                ssize_t got = 0;
                if (ask > 0) {
                    got = ::read(fd, dest + written + held, ask);
                    if (got < 0 && errno == EINTR)
                        continue;
                    // Nothing more just now, from a file that would wait for more.
                    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        got = 0;
                    if (got < 0)
                        throw FileError(ReadError(name));
                }
                read += std::size_t(got);
                held += std::size_t(got);
                ended = got == 0 || read == room;
                const Turned t = turn(dest + written, held, ended);
                if (t.written > t.taken || t.taken > held)
                    throw std::logic_error("a turn wrote past what it took");
                std::memmove(dest + written + t.written, dest + written + t.taken, held - t.taken);
                written += t.written;
                held = ended ? 0 : held - t.taken;
                PauseAfterPiece();
                if (progress)
                    progress->report(std::int64_t(read), std::int64_t(room));
            }
            return written;
        });
    } catch (const std::bad_alloc&) {
        throw FileError(NoMemoryError(name));
    } catch (const TextBuffer::TooManyLines&) {
        throw FileError(QStringLiteral("Слишком много строк, чтобы открыть файл ") + name);
    }
}

TextBuffer ReadText(const QString& path)
{
    const ReadableFile file(QFile::encodeName(path));
    if (!file.isOpen())
        throw FileError(ReadError(path));
    return ReadText(file, path);
}

}  // namespace disk
