// SPDX-License-Identifier: MIT
#pragma once
// How the lines of a TextBuffer lie on screen: the width of each line and of
// any part of it, the column under an x, and the widest line. It follows the
// text's edits as one of the text's observers, so an edit measures only what it
// brought in: the rest of an edited line is measured before the edit, a long
// line through its index, and the widest line through blocks of lines.

#include "layout/fontwidths.h"
#include "layout/lineindex.h"
#include "layout/linewidths.h"
#include "layout/widestline.h"
#include "layout/widthsum.h"
#include "text/textbuffer.h"

#include <string_view>
#include <vector>

class TextLayout : private TextBuffer::Observer, private UnitLines {
public:
    // Observes `text` from now on, until destroyed; every byte of width 0
    // until given a table.
    explicit TextLayout(const TextBuffer& text);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // New widths: every line is measured again, all in one walk. A tab goes
    // to the next tab stop, the stops lying every table['\t'] from the
    // line's start.
    void setTable(const FontWidths::Table& table);
    const FontWidths::Table& table() const { return table_; }

    // Where a byte drawn at `x` of its line ends.
    Width after(Width x, unsigned char byte) const
    {
        return byte == '\t' ? TabEnd(x, table_['\t']) : x + table_[byte];
    }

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
    using Run = WidthRun;
    // Each adds the tabs it met to `tabs`, when given.
    Run runOf(std::string_view bytes, std::int64_t* tabs = nullptr) const;
    // Where `bytes` end when they start at `x`.
    Width advance(Width x, std::string_view bytes, std::int64_t* tabs = nullptr) const;
    // Tabs in bytes [from, to) of the text, read where they lie.
    std::int64_t tabsIn(Position from, Position to) const;
    // The widths in a run of stored bytes that holds tabs.
    RunWidths walkTabs(const StoredRun& run) const;
    // Where bytes [from, to) of the text end when they start at `x`.
    Width advanceOver(Width x, Position from, Position to) const;
    // Bytes [from, end of the line), directly when short, else by its index.
    Run suffixRun(Line line, Position from) const;
    Width measure(Line line, Width atLeast) const;

    const TextBuffer& text_;
    FontWidths::Table table_ {};
    WidthSum sum_;
    Width widestByte_ = 1;
    mutable LineIndexes index_;
    mutable WidestLine widest_;
    mutable std::string scratch_;
    // Tabs in the whole text: without any, no edit looks for one.
    std::int64_t tabs_ = 0;

    // What stays of the edge lines of the edit under way, measured before it.
    bool editing_ = false;
    Position editPos_ = 0;
    Position sizeAfterRemoval_ = 0;
    Width prefix_ = 0;
    Run suffix_;
};
