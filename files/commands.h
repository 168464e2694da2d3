#pragma once
// The file commands New, Open, Save and Save as, called by the window's menu
// handlers. Each works on the window's title and panes and its two dialogs.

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
// Asks for a path in the open dialog and opens it.
void Open(const Document& document);
// Opens `path` as Open does with the path chosen in its dialog.
void OpenPath(const Document& document, const QString& path);
void Save(const Document& document);
void SaveAs(const Document& document);

// The filter both dialogs are given at start.
inline const QString DialogFilter = QStringLiteral("Файлы ASCII|*.ASCII|Все файлы|*.*");

}  // namespace files
