// SPDX-License-Identifier: MIT
#include "layout/unitlayout.h"

#include "layout/linewidths.h"

#include <algorithm>

namespace {

// Turns columns, pixel positions and units of a line into one another. reset comes first, since
// source_ is null until then. A place is found in two steps: index_ gives the unit boundary at or
// before it, then that unit's text is walked character by character. Line widths reach widest_
// through measure and measureShort, while index_ reads the source back through unitCount and
// units. The const queries share the mutable index_, widest_ and units_; only measureShort keeps
// clear of what threads would share for writing.
constexpr std::int64_t Step = LineIndexes::Step;
// Unit texts of up to 4095 characters add up within a packed sum of Step units.
static_assert(Step * 4095 < (std::int64_t(1) << LineIndexes::CharBits));

// textAt returns a reference, so its empty answer needs a string that outlives the call.
const std::string NoText;

}  // namespace

UnitLayout::UnitLayout() = default;

std::int64_t UnitLayout::unitCount(Line line) const
{
    return source_->unitCount(line);
}

std::string_view UnitLayout::units(
    Line line, std::int64_t from, std::int64_t count, std::string& scratch) const
{
    source_->readUnits(line, from, count, scratch);
    return scratch;
}

// A unit's width is the sum of its characters' widths, from the same table.
void UnitLayout::reset(const LineSource& source, const FontWidths::Table& widths)
{
    source_ = &source;
    table_ = widths;
    Width code = 0;
    for (const char c : std::string_view("0123456789ABCDEF "))
        code = std::max(code, table_[(unsigned char)c]);
    codeCharWidth_ = double(code) / double(UnitsPerPixel);

    // -1 means no unit seen yet. The loop leaves the length all 256 texts share, or 0 once two
    // differ, which sends lineChars to the index.
    sameChars_ = -1;
    widestUnit_ = 1;
    LineIndexes::Table packed {};
    for (int u = 0; u < 256; ++u) {
        const std::string_view text = source.unitText((unsigned char)u);
        Width w = 0;
        for (const unsigned char c : text)
            w += table_[c];
        unitText_[std::size_t(u)] = std::string(text);
        unitWidth_[std::size_t(u)] = w;
        packed[std::size_t(u)] = LineIndexes::Pack(w, std::int64_t(text.size()));
        widestUnit_ = std::max(widestUnit_, w);
        if (sameChars_ == -1)
            sameChars_ = std::int64_t(text.size());
        else if (sameChars_ != std::int64_t(text.size()))
            sameChars_ = 0;
    }
    index_.setTable(packed);
    widths_ = WidthSum(unitWidth_);
    wholeUnmeasured_ = source.maxUnitCount() > 0;
    if (wholeUnmeasured_)
        widest_.reset(source.lineCount());
    else
        widest_.resetEmpty(source.lineCount());
}

// The source must already hold the edited text, because the added lines are read from it by their
// new numbers.
bool UnitLayout::replace(Line first, Line removed, Line added, Column unchanged)
{
    // Blocks that reset left dirty stay dirty through an edit, so they are still measured, only
    // block by block.
    wholeUnmeasured_ = false;
    index_.replace(first, removed, added, unchanged);
    widest_.replace(
        first, removed, added, [this](int line, Width atLeast) { return measure(line, atLeast); });
    return widest_.count() == source_->lineCount();
}

Width UnitLayout::maxLineWidth() const
{
    if (wholeUnmeasured_) {
        wholeUnmeasured_ = false;
        const std::vector<StoredRun> runs = source_->storedLines(MeasuredPiece);
        // Without stored runs the blocks stay dirty, and the call below measures them line by
        // line.
        if (!runs.empty())
            widest_.resetMeasured(
                source_->lineCount(), MeasureRuns(runs, source_->lineCount(), widths_));
    }
    return widest_.widest([this](int line, Width atLeast) { return measure(line, atLeast); },
        [this](int line, Width atLeast) { return measureShort(line, atLeast); });
}

Width UnitLayout::measure(Line line, Width atLeast) const
{
    const Width width = measureShort(line, atLeast);
    return width == WidestLine::Later ? index_.end(line).x : width;
}

Width UnitLayout::measureShort(Line line, Width atLeast) const
{
    const std::int64_t units = source_->unitCount(line);
    // An upper bound spares the read: 100 units of at most 1536 each cannot pass an atLeast of
    // 200000, so any answer up to that will do. Tested before the length, it spares long lines the
    // index too.
    if (units * widestUnit_ <= atLeast)
        return 0;
    if (units > Step)  // also what one packed sum may add up at once
        return WidestLine::Later;
    thread_local std::string scratch;
    source_->readUnits(line, 0, units, scratch);
    return LineIndexes::WidthOf(index_.sum()(scratch));
}

Column UnitLayout::lineChars(Line line) const
{
    if (sameChars_ > 0)
        return source_->unitCount(line) * sameChars_;
    return index_.end(line).chars;
}

const std::string& UnitLayout::textAt(Line line, const Spot& spot) const
{
    source_->readUnits(line, spot.unit, 1, units_);
    return units_.empty() ? NoText : unitText_[(unsigned char)units_[0]];
}

Width UnitLayout::xOf(Line line, Column column) const
{
    const Spot spot = atChar(line, column);
    if (spot.chars >= column)
        return spot.x;
    const std::string& text = textAt(line, spot);
    // With three characters a unit, column 7 starts from the boundary at 6 and adds one character.
    // A column past the end gets the line's full width.
    Width x = spot.x;
    for (std::int64_t i = 0; i < column - spot.chars && i < std::int64_t(text.size()); ++i)
        x += table_[(unsigned char)text[std::size_t(i)]];
    return x;
}

Column UnitLayout::columnAt(Line line, Width x) const
{
    const Spot spot = atX(line, x);
    Width left = spot.x;
    Column column = spot.chars;
    for (const unsigned char c : textAt(line, spot)) {
        const Width w = table_[c];
        // The middle of a character decides: one 512 wide at 0 gives its own column up to x 255
        // and the next from 256.
        if (x < left + w / 2)
            return column;
        left += w;
        ++column;
    }
    return column;
}

void UnitLayout::appendSlice(Line line, Column from, Column to, std::string& out) const
{
    if (to <= from)
        return;
    const Spot begin = atChar(line, from);
    const Spot end = atChar(line, to);
    std::string text;
    // The unit holding `to` is read as well. With three characters a unit, [4, 8) reads units 1
    // and 2, columns 3 to 8, and keeps four characters from the second on.
    source_->appendText(line, begin.unit, end.unit - begin.unit + 1, text);
    out.append(
        std::string_view(text).substr(std::size_t(from - begin.chars), std::size_t(to - from)));
}
