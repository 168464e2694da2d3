// SPDX-License-Identifier: MIT
#include "panes/linelist.h"

std::vector<std::string> ReadLines(const LineList& lines)
{
    // The count is taken once, so the list must not shrink while it is read.
    const int count = lines.count();
    std::vector<std::string> result;
    result.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        result.push_back(lines.line(i));
    return result;
}
