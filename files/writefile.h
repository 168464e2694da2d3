// SPDX-License-Identifier: MIT
#pragma once
// Writing the output pane to a file without ever losing the file already
// there, and without ever calling a failed write a success.

#include <QByteArray>

#include <functional>

class QIODevice;

namespace files {

// Writes its whole content to `device`, from the first byte, each time it is
// called: an in-place save calls it once to count the bytes and once to write
// them. Throws FileError when it cannot go on.
using SaveContent = std::function<void(QIODevice& device)>;

// Writes what `content` gives to the file the system names `path`. True only
// once the file holds exactly that and is on disk.
//
// Symbolic links are followed; the file they name is written and the links
// stay. What is found there must be a regular file or nothing: a folder, a
// device, a FIFO, a socket or a loop of links is refused and left alone, and
// so is a file the user may not write.
//
// The new text goes to a temporary file beside the target, which takes the
// old file's owner, group, permission bits and extended attributes and then
// replaces it by rename. A file with several hard links, and one whose copy
// could not be made the same (a folder that takes no new file, an owner the
// user may not give away), is written in place instead: its full new size is
// reserved first, so a full disk is found before any old byte is overwritten.
//
// On false the old file is as it was, byte for byte, and no file of ours is
// left; an in-place write that fails after it has begun can have changed it.
bool WriteFile(const QByteArray& path, const SaveContent& content);

}  // namespace files
