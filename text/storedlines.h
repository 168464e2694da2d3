// SPDX-License-Identifier: MIT
#pragma once
// Lines held whole, each byte a unit that reads as itself: what the output
// pane shows after a decode, or after lines were appended to it.

#include "text/linesource.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class StoredLines final : public LineSource {
public:
    int lineCount() const override { return int(lines_.size()); }
    std::int64_t unitCount(int index) const override;
    std::int64_t maxUnitCount() const override { return longest_; }
    void readUnits(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override;
    void appendText(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override;
    void forEachText(const std::function<void(std::string_view)>& visit) const override;

    // Replaces every line, telling no observer: whoever shows the lines
    // starts over with them.
    void assign(std::vector<std::string> lines);
    // One more line at the end, which the observer is told of.
    void add(std::string_view line);

private:
    std::string_view slice(int index, std::int64_t from, std::int64_t count) const;

    std::vector<std::string> lines_;
    std::int64_t longest_ = 0;
};
