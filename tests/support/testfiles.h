// SPDX-License-Identifier: MIT
#pragma once
// Small helpers for tests on real files.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// A path as the system names it.
QByteArray Native(const QString& path);
bool IsRoot();

QByteArray ReadBytes(const QString& path);
// Creates or replaces the file; fails the process loudly if it cannot.
void WriteBytes(const QString& path, const QByteArray& bytes);
// The names in a folder, hidden ones included, sorted; bytes that are not
// UTF-8 show as U+FFFD.
QStringList FolderEntries(const QString& folder);
// The same as the system names them.
QList<QByteArray> RawFolderEntries(const QByteArray& folder);
// The entries of FolderEntries whose names begin with `start`.
QStringList EntriesStarting(const QString& folder, const QString& start);

// What a save must not change about a file, as lstat sees it.
struct FileFacts {
    QString type = QStringLiteral("missing");  // "file", "FIFO", "link", ...
    int mode = 0;  // permission bits and the three above them
    unsigned owner = 0;
    unsigned group = 0;
    int links = 0;
    unsigned long long inode = 0;

    static FileFacts of(const QString& path);
    QString describe() const;
    bool operator==(const FileFacts&) const = default;
};

// Lines joined, each followed by CR LF: what a save of them writes.
QByteArray SavedForm(const std::vector<std::string>& lines);
