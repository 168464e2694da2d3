// SPDX-License-Identifier: MIT
#include "codelines.h"

#include <algorithm>
#include <vector>

// Serves lines held in memory through the LineSource interface, with a table built once that gives
// each byte its text, so 65 reads " 65". Views of that table and of the joined text point into
// this object. A change made through replace reaches the observer; one made through lines() does
// not.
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
    // substr throws if it starts past the end, so the start is held to the line's length and such
    // a read gives an empty text.
    from = std::clamp<std::int64_t>(from, 0, std::int64_t(line.size()));
    out = line.substr(std::size_t(from), std::size_t(std::max<std::int64_t>(0, count)));
}

std::vector<StoredRun> CodeLines::storedLines(std::int64_t piece) const
{
    if (!stored_)
        return {};
    joined_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        joined_ += lines_[i];
        if (i + 1 < lines_.size())
            joined_ += '\n';
    }
    std::vector<StoredRun> runs;
    Line line = 0;
    for (std::size_t at = 0; at < joined_.size(); at += std::size_t(piece)) {
        const std::string_view run = std::string_view(joined_).substr(at, std::size_t(piece));
        runs.push_back({run, line});
        line += Line(std::count(run.begin(), run.end(), '\n'));
    }
    return runs;
}

void CodeLines::replace(int first, int removed, std::vector<std::string> lines)
{
    const int added = int(lines.size());
    lines_.erase(lines_.begin() + first, lines_.begin() + first + removed);
    lines_.insert(lines_.begin() + first, lines.begin(), lines.end());
    // Told last, so an observer that reads back sees the new lines.
    notifyReplaced(first, removed, added);
}
