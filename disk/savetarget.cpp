// SPDX-License-Identifier: MIT
#include "disk/savetarget.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace disk {

namespace {

// As many links as the system itself follows before it calls it a loop.
constexpr int MaxLinks = 40;

// The parts of a path, the first last so that the next is taken from the
// end. An empty last part stands for a path that ends in "/", which names a
// folder; empty parts elsewhere are doubled slashes and say nothing.
QList<QByteArray> PartsOf(const QByteArray& path)
{
    QList<QByteArray> parts;
    const QList<QByteArray> split = path.split('/');
    for (qsizetype i = split.size() - 1; i >= 0; --i)
        if (!split[i].isEmpty() || i == split.size() - 1)
            parts.append(split[i]);
    return parts;
}

Descriptor OpenRoot(bool absolute)
{
    return Descriptor(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<QByteArray> LinkText(int link)
{
    QByteArray text(PATH_MAX, '\0');
    while (true) {
        const ssize_t length = ::readlinkat(link, "", text.data(), std::size_t(text.size()));
        if (length < 0)
            return std::nullopt;
        if (length < text.size()) {
            text.truncate(length);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The system's rule for links in shared folders such as /tmp: there anyone
// may plant a link, so one is followed only when it is the user's own or
// the folder owner's. The system applies it only where it is switched on,
// only to links it follows itself, and only to the last of a path; a save
// follows its links itself and applies the rule always and to every link,
// for a planted link on the way would choose the folder the save writes in.
bool MayFollow(const struct stat& folder, const struct stat& link)
{
    if (link.st_uid == ::geteuid())
        return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return folder.st_uid == link.st_uid;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

Descriptor SaveTarget::openFolder() const
{
    return Descriptor(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

QByteArray SaveTarget::folderPath() const
{
    QByteArray text(PATH_MAX, '\0');
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder.get());
    const ssize_t length = ::readlink(link.constData(), text.data(), std::size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return QByteArrayLiteral(".");
    text.truncate(length);
    return text;
}

std::optional<SaveTarget> ResolveSaveTarget(const QByteArray& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QList<QByteArray> parts = PartsOf(path);
    Descriptor folder = OpenRoot(path.startsWith('/'));
    int links = 0;
    while (folder.isOpen()) {
        struct stat folderStatus { };
        if (::fstat(folder.get(), &folderStatus) != 0)
            return std::nullopt;
        const QByteArray part = parts.takeLast();
        const bool last = parts.isEmpty();
        if (part.isEmpty() || part == "." || part == "..") {
            // A path that ends in a folder names no file to write.
            if (last)
                return std::nullopt;
            if (part == "..")
                folder = Descriptor(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            continue;
        }
        // Opened for lookups only, not through a link: nothing of a FIFO or
        // a device happens, and what is looked at is what is then used. On
        // the way, as a folder first, for only then does a folder that is
        // mounted on demand get mounted.
        Descriptor found;
        if (!last)
            found = Descriptor(::openat(
                folder.get(), part.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!found.isOpen())
            found = Descriptor(
                ::openat(folder.get(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!found.isOpen()) {
            // A free name; whether its folder takes a new file shows when
            // the file is made.
            if (last && errno == ENOENT) {
                SaveTarget target;
                target.folder = std::move(folder);
                target.folderStatus = folderStatus;
                target.name = part;
                return target;
            }
            return std::nullopt;
        }
        struct stat status { };
        if (::fstat(found.get(), &status) != 0)
            return std::nullopt;
        if (S_ISLNK(status.st_mode)) {
            if (++links > MaxLinks || !MayFollow(folderStatus, status))
                return std::nullopt;
            const std::optional<QByteArray> text = LinkText(found.get());
            if (!text || text->isEmpty())
                return std::nullopt;
            // A relative link is read from the folder that holds it.
            parts += PartsOf(*text);
            if (text->startsWith('/'))
                folder = OpenRoot(true);
            continue;
        }
        if (last) {
            if (!S_ISREG(status.st_mode))
                return std::nullopt;
            SaveTarget target;
            target.folder = std::move(folder);
            target.folderStatus = folderStatus;
            target.name = part;
            target.exists = true;
            target.status = status;
            return target;
        }
        if (!S_ISDIR(status.st_mode))
            return std::nullopt;
        folder = std::move(found);
    }
    return std::nullopt;
}

bool StillTarget(const QByteArray& path, const SaveTarget& target)
{
    const std::optional<SaveTarget> now = ResolveSaveTarget(path);
    return now && SameFile(now->folderStatus, target.folderStatus) && now->name == target.name
        && now->exists == target.exists && (!target.exists || SameFile(now->status, target.status));
}

}  // namespace disk
