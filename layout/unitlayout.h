// SPDX-License-Identifier: MIT
#pragma once
// How the lines of a LineSource lie on screen: each unit reads as its text,
// each character of which is as wide as the font's table says, so the place
// of any character, the character under an x and the widest line follow from
// two tables of the 256 units. A long line is found through its index, so
// only what is asked about is read, however long the line.

#include "layout/fontwidths.h"
#include "layout/lineindex.h"
#include "layout/widestline.h"
#include "layout/widthsum.h"
#include "text/linesource.h"
#include "text/units.h"

#include <array>
#include <string>
#include <string_view>

class UnitLayout : private UnitLines {
public:
    using Spot = LineIndexes::Spot;  // a unit of a line and what lies before it

    UnitLayout();
    UnitLayout(const UnitLayout&) = delete;
    UnitLayout& operator=(const UnitLayout&) = delete;

    // Lays out `source` (not owned) with the characters as wide as `widths`
    // says from now on: every line is to be measured again.
    void reset(const LineSource& source, const FontWidths::Table& widths);
    // Lines [first, first + removed) became [first, first + added), of which
    // the first `unchanged` units of line `first` are as they were. False
    // when the layout lost count of the lines and must be reset.
    bool replace(Line first, Line removed, Line added, Column unchanged);
    Line lineCount() const { return widest_.count(); }

    Width unitWidth(unsigned char unit) const { return unitWidth_[unit]; }
    const std::string& unitText(unsigned char unit) const { return unitText_[unit]; }
    Width charWidth(unsigned char c) const { return table_[c]; }
    // The widest character of a code line, in pixels.
    double codeCharWidth() const { return codeCharWidth_; }

    // The widest line; the lines a whole text brings are measured side by
    // side on several threads.
    Width maxLineWidth() const;
    Column lineChars(Line line) const;  // characters of all its units' texts
    Spot lineEnd(Line line) const { return index_.end(line); }
    Spot atUnit(Line line, std::int64_t unit) const { return index_.atUnit(line, unit); }
    // The last unit boundary with at most `column` characters before it.
    Spot atChar(Line line, Column column) const { return index_.atChars(line, column); }
    // The first unit whose right edge is past `x`, and its left edge.
    Spot atX(Line line, Width x) const { return index_.atX(line, x); }
    // The width of the first `column` characters of a line.
    Width xOf(Line line, Column column) const;
    // The column whose left edge is nearest to `x`.
    Column columnAt(Line line, Width x) const;
    // Appends characters [from, to) of a line.
    void appendSlice(Line line, Column from, Column to, std::string& out) const;

private:
    std::int64_t unitCount(Line line) const override;
    std::string_view units(
        Line line, std::int64_t from, std::int64_t count, std::string& scratch) const override;

    Width measure(Line line, Width atLeast) const;
    // The same, safe on several threads at once; a long line, which is
    // measured through the index, is left for later.
    Width measureShort(Line line, Width atLeast) const;
    // The text of the unit before which `spot` lies, empty at the end.
    const std::string& textAt(Line line, const Spot& spot) const;

    const LineSource* source_ = nullptr;
    FontWidths::Table table_ {};
    std::array<Width, 256> unitWidth_ {};  // each unit's text
    WidthSum widths_;  // of the units' texts
    // Every line is still to be measured: a source stored as one text is
    // measured in one walk over it.
    mutable bool wholeUnmeasured_ = false;
    std::array<std::string, 256> unitText_;
    Column sameChars_ = 0;  // characters of every unit, when all agree
    Width widestUnit_ = 1;
    double codeCharWidth_ = 8;
    mutable LineIndexes index_ {*this};
    mutable WidestLine widest_;
    mutable std::string units_;  // scratch for reading units
};
