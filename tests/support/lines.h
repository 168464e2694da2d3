// SPDX-License-Identifier: MIT
#pragma once
// A pane's lines, and the same as one printable text, so that a failed
// comparison shows both sides: the line count, then each line on its own,
// its bytes beyond letters, digits and spaces as %XX.

#include <QByteArray>

#include <string>
#include <vector>

class LineList;

std::vector<std::string> ReadLines(const LineList& lines);
QByteArray Shown(const std::vector<std::string>& lines);
