// SPDX-License-Identifier: MIT
#pragma once
// How the lines of a TextBuffer lie on screen: the width of each line and of
// any part of it, the column under an x, and the widest line. It follows the
// text's edits through the text's observer, so an edit measures only what it
// brought in: the rest of an edited line is measured before the edit, a long
// line through its index, and the widest line through blocks of lines.

#include "layout/fontwidths.h"
#include "layout/lineindex.h"
#include "layout/widestline.h"
#include "text/textbuffer.h"

#include <string_view>
#include <vector>

class TextLayout : private TextBuffer::Observer, private UnitLines {
public:
    // Observes `text` from now on, until destroyed; every byte of width 0
    // until given a table.
    explicit TextLayout(TextBuffer& text);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // New widths: every line is measured again, all in one walk.
    void setTable(const FontWidths::Table& table);
    const FontWidths::Table& table() const { return table_; }

    Width maxLineWidth() const;
    Width lineWidth(Line line) const;
    // The width of the first `column` bytes of a line.
    Width xOf(Line line, Column column) const;
    // The column whose left edge is nearest to `x`.
    Column columnAt(Line line, Width x) const;
    // The first column whose right edge is past `x`, and its left edge; 0
    // for an x left of the line.
    Column firstColumnEndingAfter(Line line, Width x, Width& left) const;

private:
    void textReplacing(const TextBuffer& text, Position pos, Position removed) override;
    void linesReplaced(const TextBuffer& text, const TextBuffer::Change& change) override;
    std::int64_t unitCount(Line line) const override;
    std::string_view units(
        Line line, std::int64_t from, std::int64_t count, std::string& scratch) const override;

    void reset();
    // The widths in a run of stored bytes: of the part before its first
    // break, of each line between breaks, and of the part after the last.
    struct Piece {
        Width head = 0;
        bool broken = false;  // holds a break
        std::vector<Width> lines;
        Width tail = 0;
    };
    Piece walk(std::string_view bytes) const;
    // Bytes [from, to) of the text, summed directly.
    Width widthOfRange(Position from, Position to) const;
    // Bytes [from, to) of one line, directly when short, else by its index.
    Width widthInLine(Line line, Position from, Position to) const;
    Width measure(Line line, Width atLeast) const;

    TextBuffer& text_;
    FontWidths::Table table_ {};
    Width widestByte_ = 1;
    mutable LineIndexes index_;
    mutable WidestLine widest_;
    mutable std::string scratch_;

    // What stays of the edge lines of the edit under way, measured before it.
    bool editing_ = false;
    Position editPos_ = 0;
    Position sizeAfterRemoval_ = 0;
    Width prefix_ = 0;
    Width suffix_ = 0;
};
