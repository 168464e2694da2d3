// SPDX-License-Identifier: MIT
#include "layout/textlayout.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Lines up to this long are measured by adding up their bytes; longer ones
// through their index.
constexpr Column LongLine = LineIndexes::Step;

}  // namespace

TextLayout::TextLayout(TextBuffer& text)
    : text_(text)
    , index_(*this)
{
    text_.setObserver(this);
    setTable(table_);
}

TextLayout::~TextLayout()
{
    text_.setObserver(nullptr);
}

void TextLayout::setTable(const FontWidths::Table& table)
{
    table_ = table;
    LineIndexes::Table packed {};
    widestByte_ = 1;
    for (std::size_t b = 0; b < 256; ++b) {
        packed[b] = LineIndexes::Pack(table_[b], 1);
        if (b != '\n')
            widestByte_ = std::max(widestByte_, table_[b]);
    }
    index_.setTable(packed);
    reset();
}

void TextLayout::reset()
{
    index_.clear();
    if (text_.maxLineLength() == 0) {
        widest_.resetEmpty(text_.lineCount());
        return;
    }
    // Every line at once, in one walk over the text in the order it is
    // stored, so that no line is looked up.
    widest_.resetMeasured(text_.lineCount(), [this](const std::function<void(Width)>& add) {
        Width width = 0;
        const Position gap = text_.gapPosition();
        for (const auto& [from, to] : {std::pair(Position(0), gap), std::pair(gap, text_.size())}) {
            std::string scratch;
            const std::string_view run = text_.view(from, to - from, scratch);
            std::size_t p = 0;
            while (true) {
                const void* found =
                    p < run.size() ? std::memchr(run.data() + p, '\n', run.size() - p) : nullptr;
                const std::size_t end =
                    found ? std::size_t(static_cast<const char*>(found) - run.data()) : run.size();
                width += LineIndexes::Sum(table_, run.substr(p, end - p));
                if (!found)
                    break;
                add(width);
                width = 0;
                p = end + 1;
            }
        }
        add(width);
    });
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
    from = std::clamp<std::int64_t>(from, 0, length);
    count = std::clamp<std::int64_t>(count, 0, length - from);
    return text_.view(text_.lineStart(line) + from, count, scratch);
}

// ---- widths -----------------------------------------------------------------

Width TextLayout::widthOfRange(Position from, Position to) const
{
    return LineIndexes::Sum(table_, text_.view(from, to - from, scratch_));
}

Width TextLayout::widthInLine(Line line, Position from, Position to) const
{
    const Position start = text_.lineStart(line);
    const Column length = text_.lineEnd(line) - start;
    if (length <= LongLine || to - from <= LongLine)
        return widthOfRange(from, to);
    return index_.atUnit(line, to - start).x - index_.atUnit(line, from - start).x;
}

Width TextLayout::xOf(Line line, Column column) const
{
    const Position start = text_.lineStart(line);
    const Column length = text_.lineEnd(line) - start;
    column = std::clamp<Column>(column, 0, length);
    if (length <= LongLine)
        return widthOfRange(start, start + column);
    return index_.atUnit(line, column).x;
}

Width TextLayout::lineWidth(Line line) const
{
    return xOf(line, text_.lineLength(line));
}

Width TextLayout::measure(Line line, Width atLeast) const
{
    const Column length = text_.lineLength(line);
    if (length * widestByte_ <= atLeast)
        return 0;
    return lineWidth(line);
}

Width TextLayout::maxLineWidth() const
{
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
        const Width w = table_[b];
        if (left + w > x)
            break;
        left += w;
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
    const Width w = table_[(unsigned char)text_.at(text_.lineStart(line) + column)];
    return x - left < w - (x - left) ? column : column + 1;
}

// ---- following edits ----------------------------------------------------------

void TextLayout::textReplacing(const TextBuffer&, Position pos, Position removed)
{
    // What stays of the two edge lines, measured while it is still there.
    const Line first = text_.lineOf(pos);
    const Line last = removed == 0 ? first : text_.lineOf(pos + removed);
    prefix_ = widthInLine(first, text_.lineStart(first), pos);
    suffix_ = widthInLine(last, pos + removed, text_.lineEnd(last));
    editPos_ = pos;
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
    index_.replace(first, change.removedLines, change.addedLines, change.unchanged);
    // The edge lines are what stayed of them and what came in: a long one is
    // not read again.
    const Position insertedEnd = editPos_ + (text_.size() - sizeAfterRemoval_);
    const Position firstEnd = text_.lineEnd(first);
    Width width = prefix_ + widthOfRange(editPos_, std::min(insertedEnd, firstEnd));
    if (first == last)
        width += suffix_;
    if (firstEnd - text_.lineStart(first) > LongLine)
        index_.setEnd(
            first, {firstEnd - text_.lineStart(first), firstEnd - text_.lineStart(first), width});
    if (last > first && text_.lineLength(last) > LongLine) {
        const Position lastStart = text_.lineStart(last);
        const Column length = text_.lineLength(last);
        index_.setEnd(last, {length, length, widthOfRange(lastStart, insertedEnd) + suffix_});
    }
    widest_.replace(first, change.removedLines, change.addedLines,
        [this](int line, Width atLeast) { return measure(line, atLeast); });
    if (widest_.count() != text_.lineCount())
        reset();
}
