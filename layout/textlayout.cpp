// SPDX-License-Identifier: MIT
#include "layout/textlayout.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Lines up to this long are measured by adding up their bytes; longer ones
// through their index.
constexpr Column LongLine = LineIndexes::Step;

}  // namespace

TextLayout::TextLayout(const TextBuffer& text)
    : text_(text)
    , index_(*this)
{
    text_.addObserver(this);
    setTable(table_);
}

TextLayout::~TextLayout()
{
    text_.removeObserver(this);
}

void TextLayout::setTable(const FontWidths::Table& table)
{
    table_ = table;
    sum_ = WidthSum(table_);
    LineIndexes::Table packed {};
    widestByte_ = 1;
    for (std::size_t b = 0; b < 256; ++b) {
        packed[b] = LineIndexes::Pack(table_[b], 1);
        if (b != '\n')
            widestByte_ = std::max(widestByte_, table_[b]);
    }
    index_.setTable(packed);
    index_.setTabStop(table_['\t']);
    reset();
}

void TextLayout::reset()
{
    index_.clear();
    tabs_ = 0;
    if (text_.maxLineLength() == 0) {
        widest_.resetEmpty(text_.lineCount());
        return;
    }
    // Every line at once, in one walk over the text in the order it is
    // stored, so that no line is looked up; a large text in pieces walked
    // side by side. A piece with a tab is walked again from tab to tab.
    const std::vector<StoredRun> runs = text_.storedRuns(MeasuredPiece);
    const std::vector<WidestLine::Widest> blocks = MeasureRuns(
        runs, text_.lineCount(), table_['\t'],
        [this](const StoredRun& run) {
            RunWidths widths;
            if (!WalkPlain(sum_, run, '\t', widths))
                widths = walkTabs(run);
            return widths;
        },
        tabs_);
    widest_.resetMeasured(text_.lineCount(), blocks);
}

RunWidths TextLayout::walkTabs(const StoredRun& run) const
{
    const std::string_view bytes = run.bytes;
    RunWidths piece;
    piece.lines = BlockWidest(run.line + 1);
    // The part before the first break continues a line begun in an earlier
    // piece, at an x not known yet; every later line starts at 0.
    auto breakFrom = [&bytes](std::size_t p) {
        const void* found =
            p < bytes.size() ? std::memchr(bytes.data() + p, '\n', bytes.size() - p) : nullptr;
        return found ? std::size_t(static_cast<const char*>(found) - bytes.data()) : bytes.size();
    };
    std::size_t end = breakFrom(0);
    piece.head = runOf(bytes.substr(0, end), &piece.tabs);
    if (end == bytes.size())
        return piece;
    piece.broken = true;
    while (true) {
        const std::size_t p = end + 1;
        end = breakFrom(p);
        const Width width = advance(0, bytes.substr(p, end - p), &piece.tabs);
        if (end == bytes.size()) {
            piece.tail = width;
            return piece;
        }
        piece.lines.add(width);
    }
}

Width TextLayout::advance(Width x, std::string_view bytes, std::int64_t* tabs) const
{
    const Width stop = table_['\t'];
    while (true) {
        const void* tab = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\t', bytes.size());
        const std::size_t n =
            tab ? std::size_t(static_cast<const char*>(tab) - bytes.data()) : bytes.size();
        x += sum_(bytes.substr(0, n));
        if (!tab)
            return x;
        if (tabs)
            ++*tabs;
        x = TabEnd(x, stop);
        bytes.remove_prefix(n + 1);
    }
}

TextLayout::Run TextLayout::runOf(std::string_view bytes, std::int64_t* tabs) const
{
    const void* tab = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\t', bytes.size());
    if (!tab)
        return {sum_(bytes), false, 0};
    const std::size_t n = std::size_t(static_cast<const char*>(tab) - bytes.data());
    // After the tab the x is a stop, and from a stop the rest is as wide as
    // from the line's start.
    if (tabs)
        ++*tabs;
    return {sum_(bytes.substr(0, n)), true, advance(0, bytes.substr(n + 1), tabs)};
}

std::int64_t TextLayout::tabsIn(Position from, Position to) const
{
    std::int64_t tabs = 0;
    text_.forEachRun(from, to, [&tabs](Position, std::string_view bytes) {
        tabs += std::count(bytes.begin(), bytes.end(), '\t');
        return false;
    });
    return tabs;
}

// ---- the text as units ------------------------------------------------------

std::int64_t TextLayout::unitCount(Line line) const
{
    return text_.lineLength(line);
}

std::string_view TextLayout::units(
    Line line, std::int64_t from, std::int64_t count, std::string& scratch) const
{
    const Column length = text_.lineLength(line);
    // from is clamped first so that length - from cannot be negative; a start past the end gives
    // an empty view.
    from = std::clamp<std::int64_t>(from, 0, length);
    count = std::clamp<std::int64_t>(count, 0, length - from);
    return text_.view(text_.lineStart(line) + from, count, scratch);
}

// ---- widths -----------------------------------------------------------------

Width TextLayout::advanceOver(Width x, Position from, Position to) const
{
    return advance(x, text_.view(from, to - from, scratch_));
}

TextLayout::Run TextLayout::suffixRun(Line line, Position from) const
{
    const Position start = text_.lineStart(line);
    const Position end = text_.lineEnd(line);
    if (end - start <= LongLine || end - from <= LongLine)
        return runOf(text_.view(from, end - from, scratch_));
    const Width xFrom = index_.atUnit(line, from - start).x;
    const Width xEnd = index_.end(line).x;
    // Without tabs the suffix is equally wide from any x, so the difference is enough.
    if (tabs_ == 0)
        return {xEnd - xFrom, false, 0};
    // The first tab is looked for where the bytes lie, without copying them;
    // the widths on either side of it come from the line's index.
    Position tab = -1;
    text_.forEachRun(from, end, [&tab](Position at, std::string_view bytes) {
        const void* found = std::memchr(bytes.data(), '\t', bytes.size());
        if (found)
            tab = at + Position(static_cast<const char*>(found) - bytes.data());
        return found != nullptr;
    });
    if (tab < 0)
        return {xEnd - xFrom, false, 0};
    const Width xTab = index_.atUnit(line, tab - start).x;
    // Left edges of 40 at `from` and 56 at the tab, and an end at 80, with stops every 32, give a
    // head of 16 and, past the stop at 64, a rest of 16. If the edit moves the suffix to x = 8,
    // endAt goes to 24, to the stop at 32, and ends at 48.
    return {xTab - xFrom, true, xEnd - TabEnd(xTab, table_['\t'])};
}

Width TextLayout::xOf(Line line, Column column) const
{
    const Position start = text_.lineStart(line);
    const Column length = text_.lineEnd(line) - start;
    column = std::clamp<Column>(column, 0, length);
    if (length <= LongLine)
        return advanceOver(0, start, start + column);
    return index_.atUnit(line, column).x;
}

Width TextLayout::lineWidth(Line line) const
{
    return xOf(line, text_.lineLength(line));
}

Width TextLayout::measure(Line line, Width atLeast) const
{
    const Column length = text_.lineLength(line);
    // No byte, tab included, moves x by more than widestByte_, so a line of 80 bytes at most 10
    // wide cannot pass 800 and need not be read. The 0 is then not a width: it tells the caller
    // only that the line is no wider than atLeast.
    if (length * widestByte_ <= atLeast)
        return 0;
    return lineWidth(line);
}

Width TextLayout::maxLineWidth() const
{
    // The form with a single measure keeps the work on the calling thread, as measure() uses the
    // shared scratch_ and index_.
    return widest_.widest([this](int line, Width atLeast) { return measure(line, atLeast); });
}

Column TextLayout::firstColumnEndingAfter(Line line, Width x, Width& left) const
{
    const Position start = text_.lineStart(line);
    const Column length = text_.lineEnd(line) - start;
    left = 0;
    if (x < 0)
        return 0;
    if (length > LongLine) {
        const LineIndexes::Spot spot = index_.atX(line, x);
        left = spot.x;
        return spot.unit;
    }
    Column column = 0;
    const std::string_view bytes = text_.view(start, length, scratch_);
    for (const unsigned char b : bytes) {
        const Width right = after(left, b);
        // An x on a byte's right edge belongs to the next byte: with bytes 10 wide, x = 10 gives
        // column 1 and left 10. Past the last byte the result is the length, and left is the
        // line's width.
        if (right > x)
            break;
        left = right;
        ++column;
    }
    return column;
}

Column TextLayout::columnAt(Line line, Width x) const
{
    if (x <= 0)
        return 0;
    Width left = 0;
    const Column column = firstColumnEndingAfter(line, x, left);
    if (column >= text_.lineLength(line))
        return column;
    const Width w = after(left, (unsigned char)text_.at(text_.lineStart(line) + column)) - left;
    // A tie goes right: in a byte from 10 to 20, x = 14 is 4 from the left edge against 6 and
    // stays, while x = 15 is 5 against 5 and gives column + 1.
    return x - left < w - (x - left) ? column : column + 1;
}

// ---- following edits ----------------------------------------------------------

void TextLayout::textReplacing(const TextBuffer&, Position pos, Position removed)
{
    // What stays of the two edge lines, measured while it is still there.
    const Line first = text_.lineOf(pos);
    const Line last = removed == 0 ? first : text_.lineOf(pos + removed);
    prefix_ = xOf(first, pos - text_.lineStart(first));
    // Kept as a Run, not a width, since the x it will start at is known only after the insertion,
    // and a tab in it can take up part of the shift.
    suffix_ = suffixRun(last, pos + removed);
    tabs_ -= tabsIn(pos, pos + removed);
    editPos_ = pos;
    // The inserted length follows from this later: 100 bytes less 10 removed is 90, and a size of
    // 115 after the edit means that 25 came in.
    sizeAfterRemoval_ = text_.size() - removed;
    editing_ = true;
}

void TextLayout::linesReplaced(const TextBuffer&, const TextBuffer::Change& change)
{
    if (!editing_) {  // a new text as a whole
        reset();
        return;
    }
    editing_ = false;
    const Line first = change.first;
    const Line last = first + change.addedLines - 1;
    // The index has to be renumbered before anything below uses it: its entries go by line number,
    // and setEnd and measure pass the new ones.
    index_.replace(first, change.removedLines, change.addedLines, change.unchanged);
    // The edge lines are what stayed of them and what came in: a long one is
    // not read again.
    const Position insertedEnd = editPos_ + (text_.size() - sizeAfterRemoval_);
    tabs_ += tabsIn(editPos_, insertedEnd);
    const Position firstEnd = text_.lineEnd(first);
    const Width stop = table_['\t'];
    // The first line is the kept prefix and the inserted bytes up to its own end. The kept suffix
    // belongs to it only when the edit leaves a single line; otherwise it ends the last one.
    Width width = advanceOver(prefix_, editPos_, std::min(insertedEnd, firstEnd));
    if (first == last)
        width = suffix_.endAt(width, stop);
    if (firstEnd - text_.lineStart(first) > LongLine)
        index_.setEnd(
            first, {firstEnd - text_.lineStart(first), firstEnd - text_.lineStart(first), width});
    if (last > first && text_.lineLength(last) > LongLine) {
        const Position lastStart = text_.lineStart(last);
        const Column length = text_.lineLength(last);
        index_.setEnd(
            last, {length, length, suffix_.endAt(advanceOver(0, lastStart, insertedEnd), stop)});
    }
    // Comes after setEnd, so that measuring a long edge line finds its end already known.
    widest_.replace(first, change.removedLines, change.addedLines,
        [this](int line, Width atLeast) { return measure(line, atLeast); });
    // replace() clamps a range that does not fit its own count; if the totals then differ, the
    // blocks no longer match the text and are built anew.
    if (widest_.count() != text_.lineCount())
        reset();
}
