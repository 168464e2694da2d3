// SPDX-License-Identifier: MIT
#include "layout/linewidths.h"

#include "text/parallel.h"

#include <algorithm>

namespace {

// Summed a piece at a time, so that the widths of the lines ended in it
// stay few however short the lines.
constexpr std::size_t SumPiece = std::size_t(1) << 20;

// Only a wider line takes the block, so of two as wide the one offered first stays.
void Offer(std::vector<WidestLine::Widest>& blocks, Line line, Width width)
{
    WidestLine::Widest& widest = blocks[std::size_t(line / WidestLine::BlockLines)];
    if (width > widest.width)
        widest = {width, line};
}

}  // namespace

void BlockWidest::mergeInto(std::vector<WidestLine::Widest>& blocks) const
{
    // A block past the end of `blocks` is skipped, not written.
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (firstBlock_ + i < blocks.size() && blocks_[i].width > blocks[firstBlock_ + i].width)
            blocks[firstBlock_ + i] = blocks_[i];
}

// On false `widths` is left as it was, since the result is built in `w` and moved out only at the
// end.
bool WalkPlain(const WidthSum& sum, const StoredRun& run, int stop, RunWidths& widths)
{
    RunWidths w;
    w.lines = BlockWidest(run.line + 1);
    std::vector<std::int64_t> ended;
    // Carried from piece to piece, so a line cut at a piece's edge still gets its full width.
    std::int64_t open = 0;
    for (std::size_t at = 0; at < run.bytes.size(); at += SumPiece) {
        ended.clear();
        if (!sum.sumLines(run.bytes.substr(at, SumPiece), open, ended, stop))
            return false;
        for (const std::int64_t line : ended) {
            if (w.broken) {
                w.lines.add(line);
            } else {
                // The first break ends a line that may have begun in an earlier run, so its width
                // is kept apart for MeasureRuns to join.
                w.head = {line, false, 0};
                w.broken = true;
            }
        }
    }
    if (w.broken)
        w.tail = open;
    else
        w.head = {open, false, 0};
    widths = std::move(w);
    return true;
}

std::vector<WidestLine::Widest> MeasureRuns(std::span<const StoredRun> runs, Line lineCount,
    Width tabStop, const std::function<RunWidths(const StoredRun&)>& walk, std::int64_t& tabs)
{
    // One slot a run: the threads share no result, and the joining below goes in text order
    // whichever finishes first.
    std::vector<RunWidths> walked(runs.size());
    // Asked only then: it reads a file of the system's.
    const std::size_t threads = runs.size() > 1 ? std::min(WorkThreads(), runs.size()) : 1;
    ForEachTaken(
        runs.size(), threads, [&](std::size_t i, std::size_t) { walked[i] = walk(runs[i]); });

    const Line count = std::max(lineCount, 1);
    std::vector<WidestLine::Widest> blocks(
        std::size_t((count + WidestLine::BlockLines - 1) / WidestLine::BlockLines));
    // A block whose lines all have width 0 still names a line of its own.
    for (std::size_t b = 0; b < blocks.size(); ++b)
        blocks[b].line = Line(b) * WidestLine::BlockLines;
    // A line that spans runs starts in one and ends in a later one.
    Width carry = 0;
    Line carried = 0;
    tabs = 0;
    for (const RunWidths& w : walked) {
        tabs += w.tabs;
        carry = w.head.endAt(carry, tabStop);
        if (!w.broken)
            continue;
        // Before the merge, as this line comes ahead of those within the run and should win a tie.
        Offer(blocks, carried, carry);
        w.lines.mergeInto(blocks);
        carry = w.tail;
        carried = w.lines.next();
    }
    // The last line has no break to end it, so it is offered here.
    Offer(blocks, std::min(carried, count - 1), carry);
    return blocks;
}

std::vector<WidestLine::Widest> MeasureRuns(
    std::span<const StoredRun> runs, Line lineCount, const WidthSum& sum)
{
    std::int64_t tabs = 0;
    return MeasureRuns(
        runs, lineCount, 0,
        [&sum](const StoredRun& run) {
            RunWidths widths;
            WalkPlain(sum, run, -1, widths);
            return widths;
        },
        tabs);
}
