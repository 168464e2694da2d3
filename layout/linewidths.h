// SPDX-License-Identifier: MIT
#pragma once
// Every line of a whole text measured at once: its stored runs walked side by
// side on several threads, each keeping only the widest line of every block
// of lines it met, and the lines that span two runs joined from their ends.
// No list of one width a line is made, however many lines there are.

#include "layout/widestline.h"
#include "layout/width.h"
#include "layout/widthsum.h"
#include "text/units.h"

#include <functional>
#include <span>
#include <vector>

// The widths of lines in order, from line `first` on, kept as the widest of
// each block of lines.
class BlockWidest {
public:
    explicit BlockWidest(Line first = 0)
        : next_(first)
    {
    }
    void add(Width width)
    {
        const std::size_t b = std::size_t(next_ / WidestLine::BlockLines);
        if (blocks_.empty())
            firstBlock_ = b;
        if (b - firstBlock_ >= blocks_.size())
            blocks_.resize(b - firstBlock_ + 1);
        WidestLine::Widest& widest = blocks_[b - firstBlock_];
        if (width > widest.width)
            widest = {width, next_};
        ++next_;
    }
    // The line the next width is of.
    Line next() const { return next_; }
    // Into the blocks of the whole text: each the wider of the two, the
    // earlier line of two as wide.
    void mergeInto(std::vector<WidestLine::Widest>& blocks) const;

private:
    Line next_;
    std::size_t firstBlock_ = 0;
    std::vector<WidestLine::Widest> blocks_;
};

// The widths in a stored run of a text.
struct RunWidths {
    WidthRun head;  // before its first break, on a line begun before it
    bool broken = false;  // holds a break
    BlockWidest lines;  // between its breaks
    Width tail = 0;  // after its last break, from the line's start
    std::int64_t tabs = 0;
};

// The widths of `run` summed by `sum`, a tab like any other byte; false
// where a `stop` byte is met.
bool WalkPlain(const WidthSum& sum, const StoredRun& run, int stop, RunWidths& widths);

// The widest line of each block of `lineCount` lines stored in `runs` (in
// order, together the whole text), each run walked by `walk` on one of
// several threads; `tabs` becomes the tabs the walks counted. Tabs go to
// stops every `tabStop` from a line's start.
std::vector<WidestLine::Widest> MeasureRuns(std::span<const StoredRun> runs, Line lineCount,
    Width tabStop, const std::function<RunWidths(const StoredRun&)>& walk, std::int64_t& tabs);
// The same with every run summed by `sum`, a tab like any other byte.
std::vector<WidestLine::Widest> MeasureRuns(
    std::span<const StoredRun> runs, Line lineCount, const WidthSum& sum);

// The runs a whole text is measured in.
inline constexpr std::int64_t MeasuredPiece = std::int64_t(8) << 20;
