// SPDX-License-Identifier: MIT
#include "layout/lineindex.h"

#include "text/parallel.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr std::int64_t ReadChunk = 256 * LineIndexes::Step;  // units read at a time to index a line
constexpr std::size_t KeptIndexes = 256;  // more than a screenful of lines
// Indexing this many units at once is split over threads.
constexpr std::int64_t SideBySideFrom = std::int64_t(64) << 20;

}  // namespace

LineIndexes::LineIndexes(const UnitLines& lines)
    : lines_(&lines)
{
}

void LineIndexes::setLines(const UnitLines& lines)
{
    lines_ = &lines;
    clear();
}

void LineIndexes::setTable(const Table& table)
{
    sum_ = WidthSum(table);
    clear();
}

void LineIndexes::setTabStop(Width stop)
{
    tabStop_ = stop;
    clear();
}

LineIndexes::Spot LineIndexes::advance(Spot at, std::string_view units) const
{
    // Lines without a tab keep the one fast sum; with tabs, the runs between
    // them are summed and each tab goes to its stop.
    while (true) {
        const void* tab = tabStop_ > 0 && !units.empty()
            ? std::memchr(units.data(), '\t', units.size())
            : nullptr;
        const std::size_t n =
            tab ? std::size_t(static_cast<const char*>(tab) - units.data()) : units.size();
        const std::int64_t both = sum_(units.substr(0, n));
        at.unit += std::int64_t(n);
        at.chars += CharsOf(both);
        at.x += WidthOf(both);
        if (!tab)
            return at;
        at.unit += 1;
        at.chars += CharsOf(sum_['\t']);
        at.x = TabEnd(at.x, tabStop_);
        units.remove_prefix(n + 1);
    }
}

void LineIndexes::clear()
{
    indexes_.clear();
}

void LineIndexes::replace(Line first, Line removed, Line added, std::int64_t unchanged)
{
    // Indexes of later lines move with them; those of the lines replaced go,
    // but for the marks of the first one before what changed in it, from
    // which its index goes on: an edit near the end of a long line reads
    // only that end.
    std::map<Line, Index> kept;
    for (auto& [line, index] : indexes_) {
        if (line < first)
            kept.emplace_hint(kept.end(), line, std::move(index));
        else if (line >= first + removed)
            kept.emplace_hint(kept.end(), line + added - removed, std::move(index));
    }
    const auto edited = indexes_.find(first);
    if (unchanged >= Step && removed > 0 && added > 0 && edited != indexes_.end()) {
        Index& index = edited->second;
        const std::int64_t upTo = std::min(unchanged, index.units);
        while (index.marks.size() > 1 && index.marks.back().unit > upTo)
            index.marks.pop_back();
        index.units = lines_->unitCount(first);
        index.complete = false;
        index.endKnown = false;
        kept.insert_or_assign(first, std::move(index));
    }
    indexes_ = std::move(kept);
}

void LineIndexes::setEnd(Line line, Spot end)
{
    Index& index = indexOf(line);
    index.end = end;
    index.endKnown = true;
}

LineIndexes::Index& LineIndexes::indexOf(Line line) const
{
    const auto found = indexes_.find(line);
    if (found != indexes_.end()) {
        found->second.used = ++uses_;
        return found->second;
    }
    if (indexes_.size() >= KeptIndexes) {
        auto oldest = std::min_element(indexes_.begin(), indexes_.end(),
            [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        indexes_.erase(oldest);
    }
    Index index;
    index.units = lines_->unitCount(line);
    index.marks.push_back({});
    index.used = ++uses_;
    return indexes_.emplace(line, std::move(index)).first->second;
}

void LineIndexes::extend(Line line, Index& index, std::int64_t upTo) const
{
    if (index.complete)
        return;
    // Marks are wanted up to the one at or before `upTo`, or to the end.
    const std::int64_t want = upTo >= index.units ? index.units : upTo / Step * Step;
    Spot at = index.marks.back();
    if (at.unit >= want && at.unit < index.units)
        return;
    index.marks.pop_back();
    index.marks.reserve(std::size_t(index.units / Step + 1));
    if (std::min(want, index.units) - at.unit >= SideBySideFrom)
        at = extendSideBySide(line, index, at, std::min(want, index.units));
    while (at.unit < index.units && at.unit < want) {
        const std::int64_t count = std::min({ReadChunk, index.units - at.unit,
            std::max(Step, (want - at.unit + Step - 1) / Step * Step)});
        const std::string_view units = lines_->units(line, at.unit, count, scratch_);
        if (units.empty()) {  // the line is shorter than its count said
            index.units = at.unit;
            break;
        }
        for (std::size_t from = 0; from < units.size(); from += std::size_t(Step)) {
            const std::size_t n = std::min(units.size() - from, std::size_t(Step));
            index.marks.push_back(at);
            at = advance(at, units.substr(from, n));
        }
    }
    if (at.unit >= index.units) {
        index.complete = true;
        index.endKnown = true;
        index.end = at;
        if (index.marks.empty())
            index.marks.push_back({});
    } else {
        index.marks.push_back(at);
    }
}

LineIndexes::Spot LineIndexes::extendSideBySide(
    Line line, Index& index, Spot at, std::int64_t upTo) const
{
    const std::int64_t threads = std::int64_t(WorkThreads());
    if (threads < 2)
        return at;
    // Each piece is whole Steps but for the end of the line, and is walked
    // from a width and characters of 0; the pieces' sums then place them.
    struct Piece {
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::vector<Spot> marks;
        Spot end;
        bool done = false;
    };
    const std::int64_t piece = ((upTo - at.unit) / threads + Step - 1) / Step * Step;
    std::vector<Piece> pieces;
    for (std::int64_t from = at.unit; from < upTo; from += piece)
        pieces.push_back({from, std::min(upTo, from + piece), {}, {}, false});
    auto work = [this, line](Piece& p) {
        std::string scratch;
        Spot spot {p.from, 0, 0};
        while (spot.unit < p.to) {
            const std::int64_t count = std::min(ReadChunk, p.to - spot.unit);
            const std::string_view units = lines_->units(line, spot.unit, count, scratch);
            // A line shorter than its count said, or a tab, whose stop
            // depends on all before it, is left to the walk in order.
            if (std::int64_t(units.size()) != count
                || (tabStop_ > 0 && std::memchr(units.data(), '\t', units.size())))
                return;
            for (std::size_t from = 0; from < units.size(); from += std::size_t(Step)) {
                p.marks.push_back(spot);
                spot = advance(spot, units.substr(from, std::size_t(Step)));
            }
        }
        p.end = spot;
        p.done = true;
    };
    Parallel(pieces.size(), [&](std::size_t i) { work(pieces[i]); });
    for (const Piece& p : pieces) {
        if (!p.done)
            break;
        for (const Spot& mark : p.marks)
            index.marks.push_back({mark.unit, at.chars + mark.chars, at.x + mark.x});
        at = {p.end.unit, at.chars + p.end.chars, at.x + p.end.x};
    }
    return at;
}

template<typename Before>
void LineIndexes::extendWhile(Line line, Index& index, Before before) const
{
    while (!index.complete && before(index.marks.back()))
        extend(line, index, index.marks.back().unit + ReadChunk);
}

template<typename Before>
LineIndexes::Spot LineIndexes::walk(Line line, const Index& index, Before before) const
{
    const auto mark = std::partition_point(index.marks.begin(), index.marks.end(), before) - 1;
    Spot spot = *mark;
    const std::string_view units = lines_->units(line, spot.unit, Step, scratch_);
    for (const unsigned char u : units) {
        const Width x =
            tabStop_ > 0 && u == '\t' ? TabEnd(spot.x, tabStop_) : spot.x + WidthOf(sum_[u]);
        const Spot next {spot.unit + 1, spot.chars + CharsOf(sum_[u]), x};
        if (!before(next))
            break;
        spot = next;
    }
    return spot;
}

LineIndexes::Spot LineIndexes::end(Line line) const
{
    Index& index = indexOf(line);
    if (!index.endKnown)
        extend(line, index, LLONG_MAX);
    return index.end;
}

LineIndexes::Spot LineIndexes::atUnit(Line line, std::int64_t unit) const
{
    if (unit <= 0)
        return {};
    Index& index = indexOf(line);
    unit = std::min(unit, index.units);
    if (unit == index.units && index.endKnown)
        return index.end;
    extend(line, index, unit);
    if (unit == index.units)
        return index.end;
    const Spot spot = index.marks[std::size_t(unit / Step)];
    return advance(spot, lines_->units(line, spot.unit, unit - spot.unit, scratch_));
}

LineIndexes::Spot LineIndexes::atChars(Line line, std::int64_t chars) const
{
    if (chars <= 0)
        return {};
    Index& index = indexOf(line);
    auto before = [chars](const Spot& s) { return s.chars <= chars; };
    if (index.endKnown && chars >= index.end.chars)
        return index.end;
    extendWhile(line, index, before);
    if (chars >= index.end.chars && index.complete)
        return index.end;
    return walk(line, index, before);
}

LineIndexes::Spot LineIndexes::atX(Line line, Width x) const
{
    if (x <= 0)
        return {};
    Index& index = indexOf(line);
    auto before = [x](const Spot& s) { return s.x <= x; };
    if (index.endKnown && x >= index.end.x)
        return index.end;
    extendWhile(line, index, before);
    if (x >= index.end.x && index.complete)
        return index.end;
    return walk(line, index, before);
}
