// SPDX-License-Identifier: MIT
#include "tests/reference/linebreaks.h"

// Gathers bytes into a line and stores it at each break; empty input gives no lines.
std::vector<std::string> ReferenceSplit(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // bytes seen since the last break
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            // Otherwise the LF would end an extra empty line, and "a\r\nb" would give three lines.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    // True for "a\nb", where "b" is still unstored; false after "a\n".
    if (open)
        lines.push_back(line);
    return lines;
}
