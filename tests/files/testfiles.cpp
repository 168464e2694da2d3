/*
 * Puts fixture files on disk, reads results back, and turns pane lines and typed text into plain
 * values and key events. A failed write ends the process, while a failed open for reading gives
 * empty bytes, the same as an empty file.
 */
#include "testfiles.h"

#include "platform/linelist.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstdlib>

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the fixture %s\n", qPrintable(path));
        std::abort();
    }
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

std::vector<std::string> Lines(const LineList& lines)
{
    std::vector<std::string> all;
    for (int i = 0; i < lines.count(); ++i)
        all.push_back(lines.line(i));
    return all;
}

QByteArray SavedForm(const std::vector<std::string>& lines)
{
    QByteArray bytes;
    // The size is passed along, so a zero byte inside a line is kept; "a" and an empty line give
    // a, CR LF, CR LF.
    for (const std::string& line : lines)
        bytes.append(line.data(), qsizetype(line.size())).append("\r\n");
    return bytes;
}

void TypeText(QWidget* widget, const QString& text)
{
    for (QChar ch : text) {
        // A line break goes as the Return key; other characters travel as the event's text.
        if (ch == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
