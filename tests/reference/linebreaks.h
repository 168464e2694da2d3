// SPDX-License-Identifier: MIT
#pragma once
// The line-break rule read plainly, byte by byte: CR LF, a lone CR and a lone
// LF each end one line, every other byte stays in its line in order, and a
// break at the very end starts no further line. What the input pane's load
// is checked against.

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> ReferenceSplit(std::string_view bytes);
