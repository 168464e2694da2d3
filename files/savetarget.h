// SPDX-License-Identifier: MIT
#pragma once
// Where a save really writes.

#include <QByteArray>

#include <optional>
#include <sys/stat.h>

namespace files {

struct SaveTarget {
    QByteArray folder;  // the folder that holds it
    QByteArray name;  // its name in that folder
    bool exists = false;
    struct stat status { };  // when it exists

    QByteArray path() const;
};

// The file a save of `path` writes: symbolic links are followed to the file
// they name, which is then replaced while the links stay. Nothing when that
// is neither a regular file nor a free name: a folder, a FIFO, a socket, a
// device, a loop of links, or a path that cannot be looked up.
std::optional<SaveTarget> ResolveSaveTarget(const QByteArray& path);

}  // namespace files
