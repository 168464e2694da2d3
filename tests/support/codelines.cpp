// SPDX-License-Identifier: MIT
#include "codelines.h"

#include <algorithm>

CodeLines::CodeLines(std::vector<std::string> lines)
    : lines_(std::move(lines))
{
    for (int u = 0; u < 256; ++u)
        texts_[std::size_t(u)] = std::to_string(u).insert(0, 1, ' ');
}

std::int64_t CodeLines::unitCount(int index) const
{
    return std::int64_t(lines_[std::size_t(index)].size());
}

std::int64_t CodeLines::maxUnitCount() const
{
    std::int64_t n = 0;
    for (const std::string& l : lines_)
        n = std::max(n, std::int64_t(l.size()));
    return n;
}

void CodeLines::readUnits(int index, std::int64_t from, std::int64_t count, std::string& out) const
{
    const std::string& line = lines_[std::size_t(index)];
    from = std::clamp<std::int64_t>(from, 0, std::int64_t(line.size()));
    out = line.substr(std::size_t(from), std::size_t(std::max<std::int64_t>(0, count)));
}

void CodeLines::replace(int first, int removed, std::vector<std::string> lines)
{
    const int added = int(lines.size());
    lines_.erase(lines_.begin() + first, lines_.begin() + first + removed);
    lines_.insert(lines_.begin() + first, lines.begin(), lines.end());
    notifyReplaced(first, removed, added);
}
