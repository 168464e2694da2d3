// SPDX-License-Identifier: MIT
#pragma once
// Every test case starts from a freshly made window, shown and active, as
// main() leaves it.

#include "window/Unit1.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

class LineList;

std::unique_ptr<TForm1> MakeForm();

// A pane's lines, and the same as one printable text, so that a failed
// comparison shows both sides: the line count, then each line on its own.
std::vector<std::string> Lines(const LineList& lines);
QByteArray Shown(const std::vector<std::string>& lines);

// What the output pane must show in immediate mode: the codes of the input
// pane's lines in the checked radix.
std::vector<std::string> ExpectedCodes(const TForm1& form);
