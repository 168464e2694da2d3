// SPDX-License-Identifier: MIT
#pragma once
// The file commands New, Open, Save and Save as, called by the window's menu
// handlers. Each works on the window's title and panes and its two dialogs.

#include <QByteArray>
#include <QString>

class QWidget;
class InputPane;
class OutputPane;
class FileDialog;

namespace files {

// The parts of the window the commands work on. The window's title is the
// name of the current document.
struct Document {
    QWidget* window;
    InputPane* input;
    OutputPane* output;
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
