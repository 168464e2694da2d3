// SPDX-License-Identifier: MIT
#include "files/savetarget.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace files {

namespace {

// As many links as the system itself follows before it calls it a loop.
constexpr int MaxLinks = 40;

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

std::optional<QByteArray> LinkText(const QByteArray& path)
{
    QByteArray text(PATH_MAX, '\0');
    while (true) {
        const ssize_t length = ::readlink(path.constData(), text.data(), std::size_t(text.size()));
        if (length < 0)
            return std::nullopt;
        if (length < text.size()) {
            text.truncate(length);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

QByteArray SaveTarget::path() const
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

std::optional<SaveTarget> ResolveSaveTarget(const QByteArray& path)
{
    QByteArray current = path;
    for (int links = 0; links <= MaxLinks; ++links) {
        if (current.isEmpty() || current.endsWith('/'))
            return std::nullopt;
        SaveTarget target;
        target.folder = FolderOf(current);
        target.name = NameOf(current);
        if (::lstat(current.constData(), &target.status) != 0) {
            // A free name; whether its folder takes a new file shows when the
            // file is made.
            if (errno == ENOENT)
                return target;
            return std::nullopt;
        }
        if (S_ISREG(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        if (!S_ISLNK(target.status.st_mode))
            return std::nullopt;
        const std::optional<QByteArray> text = LinkText(current);
        if (!text || text->isEmpty())
            return std::nullopt;
        // A relative link is read from the folder that holds it.
        current =
            text->startsWith('/') ? *text : current.left(current.lastIndexOf('/') + 1) + *text;
    }
    return std::nullopt;
}

}  // namespace files
