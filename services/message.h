// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QFontMetrics;

// The program's title: its file name without the folder and without
// everything from the first full stop on, the first letter in upper case and
// every letter after it in lower case ("charcodes" gives "Charcodes",
// "CODES.EXE" gives "Codes").
QString ApplicationTitle();
// The same rule for any program path.
QString ApplicationTitleFor(const QString& programPath);

// A modal box centred on the screen, without an icon, with the text broken
// into lines at half the screen's width and one "OK" button that Enter and
// Esc also press. Returns once the user has closed it. The box is a QDialog
// named "ShowMessage"; its text is the QLabel named "text", whose text() is
// the text as given, while it shows the lines of MessageLines.
void ShowMessage(const QString& text);

// The lines a message box shows `text` in, none wider than `width` pixels:
// broken at spaces (the space at a break is not shown), and a word wider
// than that broken inside, after its last "/" that fits, or else after its
// last character that fits. Line breaks in the text stay.
QStringList MessageLines(const QString& text, const QFontMetrics& metrics, int width);
