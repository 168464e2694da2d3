#pragma once

#include <QString>

namespace files {

// The window title while there is no document.
inline const QString NoFileTitle = QStringLiteral("Нет файла");

// Whether a title names an ".ASCII" document that Save writes in place:
// longer than six characters and ending in exactly ".ASCII" (case counts).
bool NamesAsciiDocument(const QString& title);

}  // namespace files
