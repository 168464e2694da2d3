// SPDX-License-Identifier: MIT
#pragma once
// The width of the widest of many lines, kept exact through edits without
// measuring every line again. Lines sit in blocks that remember their widest
// line; an edit measures only the lines it brought in, and a block again only
// when the edit took its widest line away and brought nothing as wide.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class WidestLine {
public:
    using Width = std::int64_t;
    // The width of `line`; when it cannot be more than `atLeast`, any value
    // not above `atLeast` will do, so that a short line need not be read.
    using Measure = std::function<Width(int line, Width atLeast)>;

    // `count` lines, all to be measured when next asked.
    void reset(int count);
    // `count` lines, all of width 0.
    void resetEmpty(int count);
    // Lines sit in blocks of BlockLines, block b from line b * BlockLines.
    static constexpr int BlockLines = 2048;
    // The widest line of a block, by its number in the whole text.
    struct Widest {
        Width width = 0;
        int line = 0;
    };
    // `count` lines measured at once: `blocks[b]` is the widest of block b;
    // blocks past them are measured when next asked.
    void resetMeasured(int count, std::span<const Widest> blocks);
    // Lines [first, first + removed) became [first, first + added); the new
    // lines are measured at once, in their new numbering.
    void replace(int first, int removed, int added, const Measure& measure);
    // The widest line's width, 0 without lines.
    Width widest(const Measure& measure);
    // The same, with the lines still to be measured split over threads when
    // there are many: `concurrent` may be called from several threads at
    // once, and a line it answers `Later` for is measured by `measure`, on
    // the calling thread, once the threads are done.
    static constexpr Width Later = -1;
    Width widest(const Measure& measure, const Measure& concurrent);
    int count() const { return count_; }

private:
    struct Block {
        int lines = 0;
        Width max = 0;
        int argmax = 0;  // within the block
        bool dirty = true;
    };

    void split(std::size_t b);
    // A line left for later by a measure that may run on several threads.
    struct Deferred {
        std::size_t block;
        int line;
        int within;
    };
    // Without `later`, no line is left for later.
    void measureBlock(
        std::size_t b, int start, const Measure& measure, std::vector<Deferred>* later);

    std::vector<Block> blocks_;
    int count_ = 0;
};
