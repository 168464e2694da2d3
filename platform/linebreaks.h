// SPDX-License-Identifier: MIT
#pragma once
// How a file's bytes become the lines of a pane: CR LF, a lone CR and a lone
// LF each end one line (so LF followed by CR is two breaks). Every other byte
// stays in its line, in order. A break at the very end ends the last line and
// starts none: "a\r\n" is one line, "a\r\n\r\n" two, "" none.

#include <string_view>
#include <vector>

std::vector<std::string_view> SplitLines(std::string_view bytes);
