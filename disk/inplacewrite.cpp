// SPDX-License-Identifier: MIT
#include "disk/writedevice.h"
#include "disk/writepaths.h"
#include "services/fileerror.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace disk {

namespace {

constexpr std::size_t CopyBlock = std::size_t(1) << 20;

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

// The first `size` bytes of `from` over those of `to`.
bool CopyBytes(int from, int to, off_t size)
{
    std::vector<char> buffer(CopyBlock);
    off_t at = 0;
    while (at < size) {
        const ssize_t got = ::pread(
            from, buffer.data(), std::size_t(std::min<off_t>(size - at, off_t(CopyBlock))), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;  // the file became shorter under us
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::pwrite(to, buffer.data() + done, std::size_t(got - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        at += got;
    }
    return true;
}

bool NoRoom(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT
        || error == EFBIG;
}

// A copy of the old text beside the file, made and on disk before any old
// byte is overwritten, so that whatever stops the save half-way (a full
// disk, a crash, the program killed) the old text is still there. It is
// named after the file and in sight, for the user to find.
class Backup {
public:
    enum class State { Made, NoRoom, Failed };

    Backup(const SaveTarget& target, const struct stat& status)
        : target_(target)
    {
        // Read through a descriptor of its own: the file may be one the user
        // may write but not read, and then no copy can be had.
        Descriptor old(::openat(target.folder.get(), target.name.constData(),
            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat now { };
        if (!old.isOpen()) {
            state_ = NoRoom(errno) ? State::NoRoom : State::Failed;
            return;
        }
        if (::fstat(old.get(), &now) != 0 || now.st_dev != status.st_dev
            || now.st_ino != status.st_ino)
            return;  // the name went to another file meanwhile
        // Only its owner may read it: its permission bits alone could say
        // more than the file's access control list allows.
        fd_ = MakeSideFile(target, SideFile::Backup, 0600, name_);
        if (!fd_.isOpen()) {
            state_ = NoRoom(errno) ? State::NoRoom : State::Failed;
            return;
        }
        // Held while the save lives, so that no other save tells of it as
        // left behind.
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) { }
        // The file's owner can then recover it; where that cannot be, the
        // copy stays the user's.
        if (now.st_uid != ::geteuid() && ::fchown(fd_.get(), now.st_uid, now.st_gid) != 0) { }
        if (!CopyBytes(old.get(), fd_.get(), status.st_size) || ::fsync(fd_.get()) != 0) {
            state_ = NoRoom(errno) ? State::NoRoom : State::Failed;
            remove();
            return;
        }
        // Its name is on disk once the folder is. Some file systems refuse
        // to sync a folder at all; the copy still outlives a crash of the
        // program, so the save goes on there.
        SyncFolder(target);
        state_ = State::Made;
    }
    ~Backup() { remove(); }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    State state() const { return state_; }
    bool made() const { return state_ == State::Made; }
    // Puts the old text back; true when the file is as it was.
    bool restore(int file, off_t size) const
    {
        return CopyBytes(fd_.get(), file, size) && ::ftruncate(file, size) == 0
            && ::fsync(file) == 0;
    }
    // Leaves the copy for the user and says where it is.
    QByteArray keep()
    {
        const QByteArray folder = target_.folderPath();
        const QByteArray path = (folder.endsWith('/') ? folder : folder + '/') + name_;
        name_.clear();
        return path;
    }
    void remove()
    {
        if (!name_.isEmpty())
            ::unlinkat(target_.folder.get(), name_.constData(), 0);
        name_.clear();
    }

private:
    const SaveTarget& target_;
    State state_ = State::Failed;
    QByteArray name_;
    Descriptor fd_;
};

}  // namespace

SaveResult WriteInPlace(const SaveContent& content, const QByteArray& path,
    const SaveTarget& target, Descriptor& file, const MayRiskOldText& mayRisk,
    const BeforeOverwrite& beforeOverwrite)
{
    SaveResult result;
    ByteCounter counter;
    try {
        content(counter);
    } catch (const FileError&) {
        return result;
    }
    const off_t size = counter.counted();
    const int fd = file.get();
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return result;
    const off_t oldSize = status.st_size;

    Backup backup(target, status);
    if (backup.state() == Backup::State::Failed)
        return result;
    if (!Reserve(fd, size, oldSize))
        return result;
    const auto undoReserve = [&] {
        if (size > oldSize)
            ::ftruncate(fd, oldSize);
    };
    if (!backup.made() && (!mayRisk || !mayRisk())) {
        undoReserve();
        result.outcome = SaveOutcome::Declined;
        return result;
    }
    if (!StillTarget(path, target) || ::lseek(fd, 0, SEEK_SET) != 0) {
        undoReserve();
        return result;
    }
    if (beforeOverwrite) {
        try {
            beforeOverwrite();
        } catch (...) {
            undoReserve();
            throw;
        }
    }
    qint64 written = 0;
    if (!WriteContent(content, fd, &written) || written != size || ::ftruncate(fd, size) != 0) {
        // The position says whether any old byte was overwritten.
        const off_t reached = ::lseek(fd, 0, SEEK_CUR);
        if (reached == 0 && written == 0) {
            undoReserve();
            return result;
        }
        if (!backup.made())
            result.oldTextLost = true;
        else if (!backup.restore(fd, oldSize))
            result.backup = backup.keep();
        return result;
    }
    if (::fsync(fd) != 0 || !file.close()) {
        // The new text is in the file, but what is on disk is not known:
        // the copy stays until the user has seen where.
        result.outcome = SaveOutcome::NotSynced;
        if (backup.made())
            result.backup = backup.keep();
        return result;
    }
    result.outcome = SaveOutcome::Saved;
    return result;
}

}  // namespace disk
