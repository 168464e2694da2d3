// SPDX-License-Identifier: MIT
#pragma once
// Where things are in long lines, for both panes. A line is a run of units
// (a byte each); each unit reads as some characters of some width, both
// given by a table of the 256 units. A line's index holds the characters and
// the width before every Step-th unit, made when first asked for, so that any
// place in the line is found by reading at most Step units; it is kept for
// the lines used lately, and an edit drops only what follows the place it
// changed.

#include "layout/width.h"
#include "layout/widthsum.h"
#include "text/units.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The lines an index reads.
class UnitLines {
public:
    virtual std::int64_t unitCount(Line line) const = 0;
    // Units [from, from + count) of `line`, clipped to it; in `scratch` or
    // wherever they lie.
    virtual std::string_view units(
        Line line, std::int64_t from, std::int64_t count, std::string& scratch) const = 0;

protected:
    ~UnitLines() = default;
};

class LineIndexes {
public:
    static constexpr std::int64_t Step = 4096;
    // A unit's width and characters in one number, characters in the low
    // bits: one sum over a run of at most Step units gives both without a
    // carry.
    static constexpr int CharBits = 24;
    using Table = std::array<std::int64_t, 256>;
    static constexpr std::int64_t Pack(Width width, std::int64_t chars)
    {
        return width << CharBits | chars;
    }
    static Width WidthOf(std::int64_t packed) { return packed >> CharBits; }
    static std::int64_t CharsOf(std::int64_t packed)
    {
        return packed & ((std::int64_t(1) << CharBits) - 1);
    }

    // A place between two units of a line and what lies before it.
    struct Spot {
        std::int64_t unit = 0;
        std::int64_t chars = 0;
        Width x = 0;
    };

    explicit LineIndexes(const UnitLines& lines);
    void setLines(const UnitLines& lines);  // and forgets every index
    // Forgets every index.
    void setTable(const Table& table);
    // With a stop, the unit '\t' reaches the next tab stop (its width in the
    // table is ignored, its characters are not); without one (0) it is a
    // unit like any other. Forgets every index.
    void setTabStop(Width stop);
    // Where `units` end when they start at `at`; of packed entries, over at
    // most Step units.
    Spot advance(Spot at, std::string_view units) const;
    const Table& table() const { return sum_.table(); }
    // Sums of the table; of packed entries, over at most Step units.
    const WidthSum& sum() const { return sum_; }
    void clear();

    // Lines [first, first + removed) became [first, first + added), of
    // which the first `unchanged` units of line `first` are as they were.
    void replace(Line first, Line removed, Line added, std::int64_t unchanged);
    // The whole of `line` is known to be `end` (an edit measured it), so
    // that asking for it reads nothing.
    void setEnd(Line line, Spot end);

    // The end of the line: all its units.
    Spot end(Line line) const;
    // Before unit `unit`.
    Spot atUnit(Line line, std::int64_t unit) const;
    // The last unit boundary with at most `chars` characters before it.
    Spot atChars(Line line, std::int64_t chars) const;
    // The first unit whose right edge is past `x`, and its left edge.
    Spot atX(Line line, Width x) const;

private:
    struct Index {
        std::int64_t units = 0;
        // marks[k]: before unit k * Step. Until the marks reach the end, the
        // last one is where reading goes on.
        std::vector<Spot> marks;
        bool complete = false;  // marks up to the end
        bool endKnown = false;
        Spot end;
        std::uint64_t used = 0;
    };

    Index& indexOf(Line line) const;
    // Marks on from the last one, at least up to unit `upTo`.
    void extend(Line line, Index& index, std::int64_t upTo) const;
    // Marks from `at` up to unit `upTo` read on several threads, as far as
    // they can be; returns where they got to, which is not marked yet.
    Spot extendSideBySide(Line line, Index& index, Spot at, std::int64_t upTo) const;
    // Marks on while `before(last mark)` holds, a chunk at a time.
    template<typename Before>
    void extendWhile(Line line, Index& index, Before before) const;
    // From the last mark that `before` holds for, on over the units for
    // which `before(spot after it)` still holds.
    template<typename Before>
    Spot walk(Line line, const Index& index, Before before) const;

    const UnitLines* lines_;
    WidthSum sum_;
    Width tabStop_ = 0;
    mutable std::map<Line, Index> indexes_;  // of lines used lately
    mutable std::uint64_t uses_ = 0;
    mutable std::string scratch_;
};
