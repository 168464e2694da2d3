// SPDX-License-Identifier: MIT
#pragma once

#include "window/Unit1.h"

#include <string>
#include <vector>

// What the output pane must show in immediate mode: the codes of the input
// pane's lines in the checked radix, by the plain reference rules rather than
// the program's own encoder.
std::vector<std::string> ExpectedCodes(const TForm1& form);
