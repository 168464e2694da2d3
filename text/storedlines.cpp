// SPDX-License-Identifier: MIT
#include "text/storedlines.h"

#include <algorithm>

std::int64_t StoredLines::unitCount(int index) const
{
    return index >= 0 && index < lineCount() ? std::int64_t(lines_[std::size_t(index)].size()) : 0;
}

void StoredLines::readUnits(
    int index, std::int64_t from, std::int64_t count, std::string& out) const
{
    // Old contents are dropped here, whereas appendText keeps them.
    out.clear();
    out.append(slice(index, from, count));
}

void StoredLines::appendText(
    int index, std::int64_t from, std::int64_t count, std::string& out) const
{
    out.append(slice(index, from, count));
}

void StoredLines::forEachText(const std::function<void(std::string_view)>& visit) const
{
    for (const std::string& line : lines_)
        visit(line);
}

void StoredLines::assign(std::vector<std::string> lines)
{
    lines_ = std::move(lines);
    // The new lines may all be shorter, so the maximum starts from zero.
    longest_ = 0;
    for (const std::string& line : lines_)
        longest_ = std::max(longest_, std::int64_t(line.size()));
}

void StoredLines::add(std::string_view line)
{
    lines_.emplace_back(line);
    longest_ = std::max(longest_, std::int64_t(line.size()));
    // Told last, so that an observer reading back finds the line and the new maximum in place.
    notifyReplaced(lineCount() - 1, 0, 1);
}

std::string_view StoredLines::slice(int index, std::int64_t from, std::int64_t count) const
{
    // A negative count must stop here, since the cast below would make it huge.
    if (index < 0 || index >= lineCount() || count <= 0)
        return {};
    const std::string& line = lines_[std::size_t(index)];
    // Clamped because substr throws for a start past the end; a count that runs over is cut by
    // substr itself.
    const std::size_t begin =
        std::size_t(std::clamp<std::int64_t>(from, 0, std::int64_t(line.size())));
    return std::string_view(line).substr(begin, std::size_t(count));
}
