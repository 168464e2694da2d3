// SPDX-License-Identifier: MIT
#pragma once
// Lines as the output pane shows the codes of the input pane: each unit a
// space and its decimal code, so texts of two to four characters.

#include "text/linesource.h"

#include <array>
#include <string>
#include <vector>

class CodeLines final : public LineSource {
public:
    explicit CodeLines(std::vector<std::string> lines);

    int lineCount() const override { return int(lines_.size()); }
    std::int64_t unitCount(int index) const override;
    std::int64_t maxUnitCount() const override;
    void readUnits(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override;
    std::string_view unitText(unsigned char unit) const override { return texts_[unit]; }
    // Given only when the lines are said to be stored one after another,
    // as the input pane's are (none may then hold a '\n').
    std::vector<StoredRun> storedLines(std::int64_t piece) const override;
    void setStoredAsOneText(bool stored) { stored_ = stored; }

    // Lines [first, first + removed) become `lines`, and the observer is told.
    void replace(int first, int removed, std::vector<std::string> lines);
    // The same, telling no one.
    std::vector<std::string>& lines() { return lines_; }

private:
    std::vector<std::string> lines_;
    std::array<std::string, 256> texts_;
    bool stored_ = false;
    mutable std::string joined_;
};
