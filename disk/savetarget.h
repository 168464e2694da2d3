// SPDX-License-Identifier: MIT
#pragma once
// Where a save really writes: a name in a folder that is held open, so that
// nothing is looked up by its path a second time.

#include "disk/descriptor.h"

#include <QByteArray>

#include <optional>
#include <sys/stat.h>

namespace disk {

struct SaveTarget {
    Descriptor folder;  // the folder that holds it, open for lookups only
    struct stat folderStatus { };
    QByteArray name;  // its name in that folder
    bool exists = false;
    struct stat status { };  // when it exists

    // The folder open for reading, for listing and syncing it; not open
    // when the user may not read it.
    Descriptor openFolder() const;
    // Where the folder is now, for showing a name in it to the user.
    QByteArray folderPath() const;
};

// The file a save of `path` writes: symbolic links are followed to the file
// they name, which is then replaced while the links stay. Each part of the
// path is looked up in the folder found before it, and links are read and
// followed here, never by the system, under the system's own rule for
// shared folders, at every link of the path: a link in a folder that is
// sticky and writable by all is followed only when it is the user's own or
// its folder owner's, for anyone else may have put it there. Nothing when the file is neither a
// regular file nor a free name: a folder, a FIFO, a socket, a device, a loop
// of links, a link that rule refuses, or a path that cannot be looked up.
std::optional<SaveTarget> ResolveSaveTarget(const QByteArray& path);

// True while `path` still leads to what `target` found: the same folder, and
// in it the same file or still no file. A save checks it before it changes
// anything, so a folder swapped under it fails the save.
bool StillTarget(const QByteArray& path, const SaveTarget& target);

}  // namespace disk
