// SPDX-License-Identifier: MIT
#include "disk/xattrs.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <optional>
#include <sys/xattr.h>

namespace disk {

namespace {

// The attribute names of the file open on `fd`; none where the file system
// has no extended attributes.
std::optional<QList<QByteArray>> Names(int fd)
{
    QByteArray list;
    while (true) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::make_optional(QList<QByteArray> {}) : std::nullopt;
        list.resize(size);
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), std::size_t(size));
        if (got >= 0) {
            list.truncate(got);
            break;
        }
        if (errno != ERANGE)  // ERANGE: one was added meanwhile
            return std::nullopt;
    }
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
}

std::optional<QByteArray> Value(int fd, const QByteArray& name)
{
    QByteArray value;
    while (true) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        value.resize(size);
        const ssize_t got =
            size == 0 ? 0 : ::fgetxattr(fd, name.constData(), value.data(), std::size_t(size));
        if (got >= 0) {
            value.truncate(got);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

}  // namespace

bool CopyExtendedAttributes(int from, int to)
{
    const std::optional<QList<QByteArray>> wanted = Names(from);
    const std::optional<QList<QByteArray>> present = Names(to);
    if (!wanted || !present)
        return false;
    // A new file may have been given some of its own, an ACL from its
    // folder's default for one.
    for (const QByteArray& name : *present)
        if (!wanted->contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    for (const QByteArray& name : *wanted) {
        const std::optional<QByteArray> value = Value(from, name);
        if (!value)
            return false;
        if (Value(to, name) == value)
            continue;
        if (::fsetxattr(to, name.constData(), value->constData(), std::size_t(value->size()), 0)
            != 0)
            return false;
    }
    return true;
}

}  // namespace disk
