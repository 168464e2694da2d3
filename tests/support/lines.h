// SPDX-License-Identifier: MIT
#pragma once
// A pane's lines (ReadLines, the program's own) as one printable text, so
// that a failed comparison shows both sides: the line count, then each line
// on its own, its bytes beyond letters, digits and spaces as %XX.

#include "panes/linelist.h"

#include <QByteArray>

#include <string>
#include <vector>

QByteArray Shown(const std::vector<std::string>& lines);
