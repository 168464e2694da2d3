// SPDX-License-Identifier: MIT
#pragma once
// Reading a whole file into memory for the input pane. Only regular files are
// read: a FIFO, a socket, a device or a folder is refused at once and never
// waited on. A file is read to its end whatever size it claims, so files of
// /proc and /sys and a log that is still growing load too.

#include <QByteArray>
#include <QString>

#include <string>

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

// Every byte of `file` from where it stands to its end. `name` is the file's
// name as the user sees it, for the messages. Throws FileError when a read
// fails or the file is too large to be held in memory.
std::string ReadFileBytes(const ReadableFile& file, const QString& name);

// Every byte of the file at `path` (named as QFile::encodeName gives it).
// Throws FileError when it cannot be read, is not a regular file, or is too
// large to be held in memory.
std::string ReadFileBytes(const QString& path);

// While one lives, ReadFileBytes(name) reads `file` instead of opening `name`
// again: what a caller loads through an interface that takes a name is then
// the very file it checked, even when the name on disk is not UTF-8 and no
// QString could name it.
class ReadFromOpenFile {
public:
    ReadFromOpenFile(const ReadableFile& file, const QString& name);
    ~ReadFromOpenFile();
    ReadFromOpenFile(const ReadFromOpenFile&) = delete;
    ReadFromOpenFile& operator=(const ReadFromOpenFile&) = delete;

private:
    const ReadableFile* previousFile_;
    QString previousName_;
};
