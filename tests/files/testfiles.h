#pragma once
// Small helpers for tests on real files and on the panes' lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class LineList;
class QWidget;

QByteArray ReadBytes(const QString& path);
// Creates or replaces the file; fails the process loudly if it cannot.
void WriteBytes(const QString& path, const QByteArray& bytes);
// The names in a folder, hidden ones included, sorted.
QStringList FolderEntries(const QString& folder);

std::vector<std::string> Lines(const LineList& lines);
// Lines joined, each followed by CR LF: what a save of them writes.
QByteArray SavedForm(const std::vector<std::string>& lines);

// Types `text` into `widget` key by key, as a keyboard would send it; unlike
// QTest::keyClicks this takes letters outside ASCII.
void TypeText(QWidget* widget, const QString& text);
