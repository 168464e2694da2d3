// SPDX-License-Identifier: MIT
#pragma once
// The file commands New, Open, Save and Save as, called by the window's menu
// handlers. Each works on the window's title and panes and its two dialogs.

#include <QByteArray>
#include <QString>

#include <functional>

class FileDialog;
class LineSource;
class QWidget;
class TextBuffer;

namespace files {

// The input pane as the commands use it.
struct InputText {
    // Empties it, raising no change event.
    std::function<void()> clear;
    // Gives it a file's text as ReadText builds it: when that equals its
    // text nothing changes and no change event is raised; otherwise it takes
    // its place and raises the change event once. Named as the classic
    // line-list call it stands for.
    std::function<void(TextBuffer&&)> LoadFromFile;
};

// The output pane as the commands use it.
struct OutputLines {
    // Empties it.
    std::function<void()> clear;
    // The lines it shows: what Save writes.
    std::function<const LineSource&()> lines;
};

// The parts of the window the commands work on. The window's title is the
// name of the current document.
struct Document {
    QWidget* window;
    InputText input;
    OutputLines output;
    FileDialog* openDialog;
    FileDialog* saveDialog;
};

void New(const Document& document);
// Asks for a path in the open dialog and opens it. Open and OpenPath return
// true when the file was loaded into the input pane (its text may have been
// there already), false when nothing was opened.
bool Open(const Document& document);
// Opens the file the system names `localPath`, as Open does with the path
// chosen in its dialog. The bytes need not be UTF-8: the file opened is the
// one they name, and messages and the title show the name readably. For a
// dropped file or one named on the command line.
bool OpenPath(const Document& document, const QByteArray& localPath);
// The same for a path that is text already.
bool OpenPath(const Document& document, const QString& path);
void Save(const Document& document);
void SaveAs(const Document& document);

// The filter both dialogs are given at start.
inline const QString DialogFilter = QStringLiteral("Файлы ASCII|*.ASCII|Все файлы|*.*");

}  // namespace files
