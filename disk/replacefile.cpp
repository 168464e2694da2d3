// SPDX-License-Identifier: MIT
#include "disk/writepaths.h"
#include "disk/xattrs.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace disk {

namespace {

// Hidden, and saying whose it is and what it was, should the program be
// killed in the middle of a save.
const QByteArray TemporaryPrefix = QByteArrayLiteral(".charcodes-saving-");
// A copy of the old text is for the user to find after a crash: in sight.
const QByteArray BackupInfix = QByteArrayLiteral(".charcodes-backup-");
const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int RandomLetters = 6;
// A target's name is used whole up to this length; beyond it, its start and
// a digest of all of it, so that a side file's name fits beside a name of
// any length the system allows.
constexpr qsizetype WholeNameLength = 200;
constexpr qsizetype NameStartLength = 180;

QByteArray TargetTag(const QByteArray& name)
{
    if (name.size() <= WholeNameLength)
        return name;
    qsizetype cut = NameStartLength;
    while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a UTF-8 character, so the name stays readable
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha256);
    return name.left(cut) + '~' + digest.left(8).toHex();
}

QByteArray SideFilePrefix(const QByteArray& name, SideFile kind)
{
    return kind == SideFile::Temporary ? TemporaryPrefix + TargetTag(name) + '-'
                                       : TargetTag(name) + BackupInfix;
}

bool IsTemporaryOf(const QByteArray& entry, const QByteArray& prefix)
{
    if (entry.size() != prefix.size() + RandomLetters || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i)
        if (!std::strchr(Letters, entry[i]) || entry[i] == '\0')
            return false;
    return true;
}

// The temporary file of a save, locked for as long as the save lives so that
// no other save takes it for a leftover, and removed when it goes unless it
// was renamed to what it was made for.
class TemporaryFile {
public:
    TemporaryFile(const SaveTarget& target, mode_t mode)
        : folder_(target.folder.get())
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name;
            Descriptor fd = MakeSideFile(target, SideFile::Temporary, mode, name);
            if (!fd.isOpen())
                return;
            // Between making it and locking it another save could have
            // taken it for a leftover: then that save removes it, and it is
            // made anew. Where the file system has no locks, it goes unlocked,
            // and no save takes it for a leftover either.
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                continue;
            struct stat made { };
            struct stat named { };
            if (::fstat(fd.get(), &made) != 0
                || ::fstatat(folder_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
                || made.st_dev != named.st_dev || made.st_ino != named.st_ino)
                continue;
            // The lock belongs to the open file, so a second descriptor
            // keeps it while the first is closed to see that writing went
            // well.
            lock_ = Descriptor(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
            if (!lock_.isOpen()) {
                ::unlinkat(folder_, name.constData(), 0);
                return;
            }
            name_ = name;
            fd_ = std::move(fd);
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
    // For a free name, a file that took it meanwhile is not replaced.
    bool renameTo(const QByteArray& name, bool replace)
    {
        if (!rename(name, replace))
            return false;
        name_.clear();
        return true;
    }

private:
    bool rename(const QByteArray& name, bool replace) const
    {
        if (replace)
            return ::renameat(folder_, name_.constData(), folder_, name.constData()) == 0;
        if (::renameat2(folder_, name_.constData(), folder_, name.constData(), RENAME_NOREPLACE)
            == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system that cannot rename so: a hard link fails as well
        // where the name is taken.
        if (::linkat(folder_, name_.constData(), folder_, name.constData(), 0) != 0)
            return false;
        ::unlinkat(folder_, name_.constData(), 0);
        return true;
    }

    int folder_;
    QByteArray name_;
    Descriptor fd_;
    Descriptor lock_;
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

}  // namespace

Descriptor MakeSideFile(const SaveTarget& target, SideFile kind, mode_t mode, QByteArray& name)
{
    const QByteArray prefix = SideFilePrefix(target.name, kind);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < RandomLetters; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        const int fd = ::openat(target.folder.get(), name.constData(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0)
            return Descriptor(fd);
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return Descriptor();
}

bool SyncFolder(const SaveTarget& target)
{
    const Descriptor folder = target.openFolder();
    if (!folder.isOpen())
        return true;  // a folder the user may write but not read cannot be synced
    return ::fsync(folder.get()) == 0 || errno == EINVAL;
}

// The names in the target's folder of its side files of that kind.
static QList<QByteArray> SideFilesOf(const SaveTarget& target, SideFile kind)
{
    QList<QByteArray> found;
    Descriptor listed = target.openFolder();
    if (!listed.isOpen())
        return found;
    DIR* dir = ::fdopendir(listed.get());
    if (!dir)
        return found;
    // fdopendir took the descriptor over, and closedir closes it.
    [[maybe_unused]] const int taken = listed.release();
    const QByteArray prefix = SideFilePrefix(target.name, kind);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (IsTemporaryOf(name, prefix))
            found.append(name);
    }
    ::closedir(dir);
    return found;
}

void RemoveLeftovers(const SaveTarget& target)
{
    const int folder = target.folder.get();
    for (const QByteArray& name : SideFilesOf(target, SideFile::Temporary)) {
        // Only a plain file of the user's own with no other name, not a link
        // and not anything else someone gave our name to; and only one that
        // no save holds.
        Descriptor file(::openat(
            folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!file.isOpen())
            file = Descriptor(::openat(folder, name.constData(),
                O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat status {
        }, named {};
        if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid() || status.st_nlink != 1
            || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == status.st_dev && named.st_ino == status.st_ino)
            ::unlinkat(folder, name.constData(), 0);
    }
}

QList<QByteArray> LeftBackups(const QByteArray& path)
{
    QList<QByteArray> left;
    const std::optional<SaveTarget> target = ResolveSaveTarget(path);
    if (!target || !target->exists)
        return left;
    const QList<QByteArray> found = SideFilesOf(*target, SideFile::Backup);
    const int folder = target->folder.get();
    QByteArray shownFolder = target->folderPath();
    if (!shownFolder.endsWith('/'))
        shownFolder += '/';
    for (const QByteArray& name : found) {
        Descriptor file(::openat(
            folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat status { };
        if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
            || (status.st_mode & 07777) != 0600 || status.st_nlink != 1
            || (status.st_uid != ::geteuid() && status.st_uid != target->status.st_uid))
            continue;
        // A save under way holds its copy locked.
        if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        left.append(shownFolder + name);
    }
    std::sort(left.begin(), left.end());
    return left;
}

WriteOutcome ReplaceFile(const SaveContent& content, const QByteArray& path,
    const SaveTarget& target, int old, const struct stat& status)
{
    const WriteOutcome cannot = target.exists ? WriteOutcome::NeedsInPlace : WriteOutcome::Failed;
    // An old file's text is kept from other users until the copy has its
    // owner and permission bits; a new file gets what the umask gives.
    TemporaryFile temporary(target, target.exists ? 0600 : 0666);
    if (!temporary.isOpen())
        return cannot;
    if (target.exists && !TakeOver(temporary.fd(), old, status))
        return WriteOutcome::NeedsInPlace;
    // The old text goes once the new one has its name, but until then its
    // pages would stay in memory beside the new text's, which must then come
    // from memory not touched for a while: on a virtual machine that gives
    // such memory back to its host, a write of a large file costs several
    // times as much (bench/files/bench_save, over an old file). Only pages
    // that are on disk are let go, so should the save fail the old text is
    // whole, read from the disk again.
    if (target.exists)
        ::posix_fadvise(old, 0, 0, POSIX_FADV_DONTNEED);
    if (!WriteContent(content, temporary.fd()) || ::fsync(temporary.fd()) != 0
        || !temporary.close())
        return WriteOutcome::Failed;
    // The copy took its owner from the file it replaces in this folder; the
    // path must still lead there, or the user would be told of a save to a
    // file the path no longer names.
    if (!StillTarget(path, target) || !temporary.renameTo(target.name, target.exists))
        return WriteOutcome::Failed;
    return SyncFolder(target) ? WriteOutcome::Written : WriteOutcome::Unsynced;
}

}  // namespace disk
