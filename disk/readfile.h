// SPDX-License-Identifier: MIT
#pragma once
// Reading a whole file into memory for the input pane. Only regular files are
// read: a FIFO, a socket, a device or a folder is refused at once and never
// waited on.

#include "text/textbuffer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

class WorkProgress;

namespace disk {

// A regular file open for reading; closed when it goes.
class ReadableFile {
public:
    // Opens the file the system names `localPath` (the bytes of its name,
    // which need not be UTF-8). Not open when it is missing, unreadable or
    // not a regular file. Never blocks, and never opens anything but a
    // regular file: opening a device can have effects of its own.
    explicit ReadableFile(const QByteArray& localPath);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

// The bytes `file` holds from where it stands: as many as its size says when
// the read starts, so a file that keeps growing still ends, or to its end
// when it says 0, as files of /proc do. A size is believed only once the
// file gives a byte at its last place: a sparse file really holds its zeros
// and is refused when memory cannot take them, while a size that the file
// does not hold (a file system that gives a wrong one) is read for what is
// there. `name` is the file's name as the user sees it, for the messages.
// Throws FileError when a read fails or the bytes cannot be held in memory.
std::string ReadFileBytes(const ReadableFile& file, const QString& name);
// The same, with `claimedSize` in place of the size the system gives.
std::string ReadFileBytes(const ReadableFile& file, const QString& name, long long claimedSize,
    WorkProgress* progress = nullptr);
// The bytes of the file at `path` (named as QFile::encodeName gives it), as
// above. Throws FileError also when it cannot be opened or is not a regular
// file.
std::string ReadFileBytes(const QString& path);

// A pause after every piece that is read, for tests of a slow file: they can
// see a long Open and cancel it half-way. None unless a test sets one.
void SetReadPauseForTests(int milliseconds);

// The text of `file` as the input pane holds it (see TextBuffer::fromFileBytes):
// what Open loads. Throws FileError as ReadFileBytes does, and when the text
// cannot be held. Tells `progress` how far it is, which may stop it.
TextBuffer ReadText(
    const ReadableFile& file, const QString& name, WorkProgress* progress = nullptr);
// The same for the file at `path`.
TextBuffer ReadText(const QString& path);

// What a turn of a piece of bytes did: how many bytes it wrote, and how many
// of those it was given it took.
struct Turned {
    std::size_t written = 0;
    std::size_t taken = 0;
};
// Turns bytes where they were read. Given [data, data + size), the bytes
// read and not yet taken, and whether the file ends after them, it writes
// its own bytes from `data` on, never past those it has taken, and takes
// all of them when the file ends. What it leaves (a character cut off, say)
// comes first in what it is given next. May throw, which the read throws on.
using TurnPiece = std::function<Turned(char* data, std::size_t size, bool ended)>;

// The text of the first `size` bytes of `file`, from where it stands, as
// ReadText gives it of what `turn` makes of them: read piece by piece into
// the text's own storage and turned there, so that no byte is held twice
// and the text's memory is what `turn` writes. Throws as ReadText does.
TextBuffer ReadTurnedText(const ReadableFile& file, const QString& name, long long size,
    const TurnPiece& turn, WorkProgress* progress = nullptr);

}  // namespace disk
