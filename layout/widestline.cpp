// SPDX-License-Identifier: MIT
#include "layout/widestline.h"

#include "text/parallel.h"

#include <algorithm>
#include <utility>

// Keeps the largest line width per block, so that an edit or a query touches few lines. A clean
// block's max is exact, and a dirty one is measured by the next call to widest, which then takes
// the largest max of the blocks. Blocks do not store where they start: the line counts before them
// are added up, as edits make the blocks uneven. After a reset of 5000 lines they hold 2048, 2048
// and 904. Measures are called with current line numbers, so the text must be up to date before
// replace or widest runs.
void WidestLine::reset(int count)
{
    blocks_.clear();
    count_ = std::max(0, count);
    for (int left = count_; left > 0; left -= BlockLines)
        blocks_.push_back({std::min(left, BlockLines), 0, 0, true});
}

void WidestLine::resetEmpty(int count)
{
    reset(count);
    for (Block& b : blocks_)
        b.dirty = false;
}

void WidestLine::resetMeasured(int count, std::span<const Widest> blocks)
{
    reset(count);
    for (std::size_t b = 0; b < blocks_.size() && b < blocks.size(); ++b) {
        const int within = blocks[b].line - int(b) * BlockLines;
        blocks_[b] = {
            blocks_[b].lines, blocks[b].width, std::clamp(within, 0, blocks_[b].lines - 1), false};
    }
}

void WidestLine::replace(int first, int removed, int added, const Measure& measure)
{
    first = std::clamp(first, 0, count_);
    removed = std::clamp(removed, 0, count_ - first);
    added = std::max(0, added);
    if (blocks_.empty())
        blocks_.push_back({0, 0, 0, false});

    // The block that holds line `first`, or the last one when it is the end.
    std::size_t b = 0;
    int start = 0;
    // Stopping at the last block lets lines be appended when `first` equals the count; offset is
    // then that block's line count.
    while (b + 1 < blocks_.size() && start + blocks_[b].lines <= first)
        start += blocks_[b++].lines;
    const int offset = first - start;

    bool lostWidest = false;
    int left = removed;
    for (std::size_t k = b, from = std::size_t(offset); left > 0 && k < blocks_.size();
         ++k, from = 0) {
        Block& block = blocks_[k];
        const int take = std::min(left, block.lines - int(from));
        // Only the home block b gets the added lines, which may make up for a lost widest line, so
        // its fate is settled below. Later blocks get nothing back and turn dirty at once.
        if (block.argmax >= int(from) && block.argmax < int(from) + take) {
            if (k == b)
                lostWidest = true;
            else
                block.dirty = true;
        } else if (block.argmax >= int(from) + take) {
            // The widest line lay behind the removed ones and moves up: at 30, with 10 lines taken
            // from 5 on, it is now at 20.
            block.argmax -= take;
        }
        block.lines -= take;
        left -= take;
    }

    Block& home = blocks_[b];
    // The added lines go in at `offset`, pushing back what stood there. This needs argmax as the
    // removal left it.
    if (!lostWidest && home.argmax >= offset)
        home.argmax += added;
    home.lines += added;
    // Many new lines are measured once, block by block, when next asked.
    if (added > BlockLines)
        home.dirty = true;
    if (!home.dirty) {
        // Starting below 0 lets an empty line count, so swapping one empty line for another in a
        // block of width 0 leaves it clean.
        Width best = -1;
        int bestAt = 0;
        for (int i = 0; i < added; ++i) {
            // After losing the widest line, home.max must not be the bound: a line exactly that
            // wide could then answer less, and the block would be measured again for nothing.
            const Width w = measure(first + i, lostWidest ? best : std::max(best, home.max));
            if (w > best) {
                best = w;
                bestAt = offset + i;
            }
        }
        if (lostWidest) {
            // The other lines were no wider than the one taken away.
            if (best >= home.max) {
                home.max = best;
                home.argmax = bestAt;
            } else {
                // With 900 taken away and 880 brought in, a line of 890 may remain, so only
                // measuring the block can tell.
                home.dirty = true;
            }
        } else if (best > home.max) {
            home.max = best;
            home.argmax = bestAt;
        }
    }
    count_ += added - removed;

    if (home.lines > 2 * BlockLines)
        split(b);
    // Emptied blocks go last, since `b` and `home` rely on the positions until here.
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(),
                      [](const Block& block) { return block.lines == 0; }),
        blocks_.end());
}

void WidestLine::split(std::size_t b)
{
    // A copy, because the erase below removes the original. Only the part holding the known widest
    // line stays clean; for the others the old max is merely an upper bound.
    const Block whole = blocks_[b];
    std::vector<Block> parts;
    for (int at = 0; at < whole.lines; at += BlockLines) {
        Block part {std::min(BlockLines, whole.lines - at), 0, 0, true};
        if (!whole.dirty && whole.argmax >= at && whole.argmax < at + part.lines) {
            part.max = whole.max;
            part.argmax = whole.argmax - at;
            part.dirty = false;
        }
        parts.push_back(part);
    }
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(b), parts.begin(), parts.end());
}

void WidestLine::measureBlock(
    std::size_t b, int start, const Measure& measure, std::vector<Deferred>* later)
{
    Block& block = blocks_[b];
    block.max = 0;  // lines of width 0 need no reading
    block.argmax = 0;
    for (int i = 0; i < block.lines; ++i) {
        // The bound rises with the widest line so far, so later lines are more often ruled out
        // unread.
        const Width w = measure(start + i, block.max);
        if (later && w == Later) {
            later->push_back({b, start + i, i});
        } else if (w > block.max) {
            block.max = w;
            block.argmax = i;
        }
    }
    // Clean even if lines were deferred: the caller must still merge those into max before using
    // it.
    block.dirty = false;
}

WidestLine::Width WidestLine::widest(const Measure& measure)
{
    Width widest = 0;
    int start = 0;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        if (blocks_[b].dirty)
            measureBlock(b, start, measure, nullptr);
        widest = std::max(widest, blocks_[b].max);
        start += blocks_[b].lines;
    }
    return widest;
}

WidestLine::Width WidestLine::widest(const Measure& measure, const Measure& concurrent)
{
    // Below this many lines to measure, starting threads costs more than it
    // saves.
    constexpr std::size_t ManyBlocks = 64;
    std::vector<std::pair<std::size_t, int>> dirty;  // block, its first line
    int start = 0;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        if (blocks_[b].dirty)
            dirty.emplace_back(b, start);
        start += blocks_[b].lines;
    }
    // Asked only then: it reads a file of the system's.
    const std::size_t threads = dirty.size() >= ManyBlocks ? WorkThreads() : 1;
    if (threads > 1) {
        // Each thread takes the next block still to be measured, and keeps
        // the lines it left for later.
        std::vector<std::vector<Deferred>> later(threads);
        // Each block is written by the one thread that took it, and blocks_ itself keeps its size
        // meanwhile.
        ForEachTaken(dirty.size(), threads, [&](std::size_t k, std::size_t t) {
            measureBlock(dirty[k].first, dirty[k].second, concurrent, &later[t]);
        });
        for (const auto& lines : later) {
            for (const Deferred& line : lines) {
                Block& block = blocks_[line.block];
                // block.max already covers the block's short lines, so a long line that cannot
                // beat it need not be walked.
                const Width w = measure(line.line, block.max);
                if (w > block.max) {
                    block.max = w;
                    block.argmax = line.within;
                }
            }
        }
    }
    // After the threads no block is dirty and this only compares the maxima; otherwise it does the
    // measuring here.
    return widest(measure);
}
