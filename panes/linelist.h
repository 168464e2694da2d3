// SPDX-License-Identifier: MIT
#pragma once
// The lines of a pane as the program reads and writes them.

#include <string>
#include <string_view>
#include <vector>

class LineList {
public:
    virtual ~LineList() = default;
    // An empty last line after a final line break is not counted: "abc\r\n"
    // has one line, "abc\r\n\r\n" two, an empty pane none. Lines are counted
    // so wherever the panes give or report them (LineSource, linesReplaced).
    virtual int count() const = 0;
    // The bytes of line `index` (from 0) without its line break, whole.
    virtual std::string line(int index) const = 0;
    // The pane's text gains the line followed by a line break.
    virtual void append(std::string_view line) = 0;
    // Empties the pane. Raises no change event.
    virtual void clear() = 0;
};

// Every line of `lines`, in order: what a converter takes.
std::vector<std::string> ReadLines(const LineList& lines);
