// SPDX-License-Identifier: MIT
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads, writes, lists and describes files for tests. Paths go through QFile::encodeName wherever
// the system's own calls need bytes. The folder listing is built in layers: raw names first, then
// decoded ones, then those with a given prefix.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the fixture %s\n", qPrintable(path));
        std::abort();
    }
}

QList<QByteArray> RawFolderEntries(const QByteArray& folder)
{
    // Read by the system's calls: Qt leaves out names that are not UTF-8,
    // and a stray file could have one.
    QList<QByteArray> names;
    DIR* dir = opendir(folder.constData());
    // A folder that cannot be opened lists as an empty one.
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QStringList FolderEntries(const QString& folder)
{
    QStringList names;
    for (const QByteArray& name : RawFolderEntries(QFile::encodeName(folder)))
        names.append(QFile::decodeName(name));
    // Sorted again because the order of decoded UTF-16 names can differ from the order of their
    // bytes.
    names.sort();
    return names;
}

FileFacts FileFacts::of(const QString& path)
{
    FileFacts facts;
    struct stat status { };
    // lstat does not follow a link, so a link is described itself, not its target. On failure the
    // defaults stay, with type "missing".
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return facts;
    facts.type = S_ISREG(status.st_mode) ? "file"
        : S_ISDIR(status.st_mode)        ? "folder"
        : S_ISLNK(status.st_mode)        ? "link"
        : S_ISFIFO(status.st_mode)       ? "FIFO"
        : S_ISSOCK(status.st_mode)       ? "socket"
        : S_ISCHR(status.st_mode)        ? "character device"
                                         : "block device";
    // Drops the file type bits: 0100644 becomes 0644.
    facts.mode = int(status.st_mode & 07777);
    facts.owner = status.st_uid;
    facts.group = status.st_gid;
    facts.links = int(status.st_nlink);
    facts.inode = status.st_ino;
    return facts;
}

QString FileFacts::describe() const
{
    return QStringLiteral("%1, mode %2, owner %3:%4, %5 link(s), inode %6")
        .arg(type, QString::number(mode, 8))
        .arg(owner)
        .arg(group)
        .arg(links)
        .arg(inode);
}

QByteArray SavedForm(const std::vector<std::string>& lines)
{
    QByteArray bytes;
    // The last line gets its CR LF too: "a" and an empty line give "a\r\n\r\n", and no lines give
    // no bytes.
    for (const std::string& line : lines)
        bytes.append(line.data(), qsizetype(line.size())).append("\r\n");
    return bytes;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

QStringList EntriesStarting(const QString& folder, const QString& start)
{
    QStringList found;
    for (const QString& entry : FolderEntries(folder))
        if (entry.startsWith(start))
            found.append(entry);
    return found;
}
