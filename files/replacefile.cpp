// SPDX-License-Identifier: MIT
#include "files/writepaths.h"
#include "files/xattrs.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace files {

namespace {

// Short, so that it fits beside a name of any length the system allows, and
// hidden; should the program be killed in the middle of a save, it says
// whose it is and what it was.
const QByteArray TemporaryPrefix = QByteArrayLiteral(".charcodes-saving-");
constexpr int RandomLetters = 6;

// A new file under a temporary name in a folder, removed when it goes unless
// it was renamed to what it was made for.
class TemporaryFile {
public:
    TemporaryFile(int folder, mode_t mode)
        : folder_(folder)
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = TemporaryPrefix;
            for (int i = 0; i < RandomLetters; ++i)
                name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
            const int fd = ::openat(folder, name.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
            if (fd >= 0) {
                name_ = name;
                fd_ = Descriptor(fd);
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    ~TemporaryFile()
    {
        if (!name_.isEmpty())
            ::unlinkat(folder_, name_.constData(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return fd_.isOpen(); }
    int fd() const { return fd_.get(); }
    bool close() { return fd_.close(); }
    bool renameTo(const QByteArray& name)
    {
        if (::renameat(folder_, name_.constData(), folder_, name.constData()) != 0)
            return false;
        name_.clear();
        return true;
    }

private:
    int folder_;
    QByteArray name_;
    Descriptor fd_;
};

// Gives the new file the old one's owner, group, permission bits and
// extended attributes; false when it cannot have all of them, for then it
// would not be the same file with a new text.
bool TakeOver(int file, int old, const struct stat& status)
{
    struct stat now { };
    if (::fstat(file, &now) != 0)
        return false;
    if ((now.st_uid != status.st_uid || now.st_gid != status.st_gid)
        && ::fchown(file, status.st_uid, status.st_gid) != 0)
        return false;
    // After the owner: changing the owner clears the set-user-ID bit.
    if (::fchmod(file, status.st_mode & 07777) != 0)
        return false;
    if (!CopyExtendedAttributes(old, file))
        return false;
    // The system may drop a bit silently (set-group-ID for a group the user
    // is not in), so what counts is what the file has now.
    if (::fstat(file, &now) != 0)
        return false;
    return now.st_uid == status.st_uid && now.st_gid == status.st_gid
        && (now.st_mode & 07777) == (status.st_mode & 07777);
}

// The rename is on disk only once the folder is.
bool SyncFolder(int folder, bool readable)
{
    if (!readable)
        return true;  // a folder the user may write but not read cannot be synced
    return ::fsync(folder) == 0 || errno == EINVAL;
}

}  // namespace

WriteOutcome ReplaceFile(
    const SaveContent& content, const SaveTarget& target, int old, const struct stat& status)
{
    const WriteOutcome cannot = target.exists ? WriteOutcome::NeedsInPlace : WriteOutcome::Failed;
    Descriptor folder(::open(target.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool readable = folder.isOpen();
    if (!readable)
        folder = Descriptor(::open(target.folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return cannot;
    // An old file's text is kept from other users until the copy has its
    // owner and permission bits; a new file gets what the umask gives.
    TemporaryFile temporary(folder.get(), target.exists ? 0600 : 0666);
    if (!temporary.isOpen())
        return cannot;
    if (target.exists && !TakeOver(temporary.fd(), old, status))
        return WriteOutcome::NeedsInPlace;
    if (!WriteContent(content, temporary.fd()) || ::fsync(temporary.fd()) != 0
        || !temporary.close())
        return WriteOutcome::Failed;
    if (!temporary.renameTo(target.name))
        return WriteOutcome::Failed;
    return SyncFolder(folder.get(), readable) ? WriteOutcome::Written : WriteOutcome::Failed;
}

}  // namespace files
