// SPDX-License-Identifier: MIT
#pragma once
// The window title as the name of the current document.

#include "files/currentfilename.h"

#include <QString>

class QWidget;

namespace files {

// The window title while there is no document.
inline const QString NoFileTitle = QStringLiteral("Нет файла");

// What Save as appends, and what makes a title a document Save writes in place.
inline const QString AsciiExtension = QStringLiteral(".ASCII");

// Whether a title names an ".ASCII" document that Save writes in place:
// longer than six characters and ending in exactly ".ASCII" (case counts).
bool NamesAsciiDocument(const QString& title);

// Makes the path `names` holds the window's title, as the user reads it, and
// has `names` keep its bytes.
void SetDocumentTitle(QWidget* window, FileNameBuffer& names);

// The file the window's title names: the one `names` last gave it while the
// title still shows that name, otherwise the title's text as a path.
disk::FileName TitleFileName(const QWidget& window, const FileNameBuffer& names);

}  // namespace files
