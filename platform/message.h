#pragma once

#include <QString>

// The program's title: its file name without the folder and without
// everything from the first full stop on, every letter after the first in
// lower case ("charcodes" gives "Charcodes", "CODES.EXE" gives "Codes").
QString ApplicationTitle();

// A modal box centred on the screen, without an icon, with the text broken
// into lines at half the screen's width and one "OK" button that Enter and
// Esc also press. Returns once the user has closed it.
void ShowMessage(const QString& text);
