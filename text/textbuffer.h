// SPDX-License-Identifier: MIT
#pragma once
// The input pane's text: single-byte characters in a gap buffer, a line
// break held as one '\n', with an index of line starts and of line widths
// that every edit keeps up to date. An edit costs what it inserts or removes
// plus the distance the gaps move; finding a line by its index is O(1) and
// the line of a position a binary search, so nothing here walks the whole
// text except loading and a change of font.
//
// Widths are in 1/64 pixel, from a table of 256 advances, so they add up
// exactly in any order. Long lines keep cumulative widths every few
// kilobytes, made when first asked for and dropped only from an edit on.

#include "text/gaparray.h"
#include "text/linestarts.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TextBuffer {
public:
    using Advances = std::array<std::int32_t, 256>;  // 1/64 pixel per byte

    TextBuffer();
    TextBuffer(TextBuffer&&) noexcept = default;
    TextBuffer& operator=(TextBuffer&&) noexcept = default;

    // A file's bytes as a text: CR LF, a lone CR and a lone LF each become
    // one '\n'. Takes the bytes' memory; builds everything before returning
    // and throws std::bad_alloc when memory runs out.
    static TextBuffer fromFileBytes(std::string&& bytes, const Advances& advances);

    std::int64_t size() const { return std::int64_t(text_.size()); }
    char at(std::int64_t pos) const { return text_.stored(std::size_t(pos)); }
    // Bytes [pos, pos + count), clipped to the text, into `out`.
    void read(std::int64_t pos, std::int64_t count, std::string& out) const;
    std::string text() const;
    // The bytes where they lie, before and after the gap, for a scan that
    // must not copy them; valid until the next change.
    std::string_view beforeGap() const { return {text_.at(0), text_.gapStart()}; }
    std::string_view afterGap() const
    {
        return {text_.at(text_.gapStart()), text_.size() - text_.gapStart()};
    }
    bool equals(std::string_view text) const;
    bool equals(const TextBuffer& other) const;

    // Every line, the empty one after a final break included (at least one).
    int lineCount() const { return int(starts_.size()); }
    std::int64_t lineStart(int line) const;
    std::int64_t lineEnd(int line) const;  // before its break
    std::int64_t lineLength(int line) const { return lineEnd(line) - lineStart(line); }
    int lineOf(std::int64_t pos) const;
    std::int64_t maxLineLength() const;
    // Each line whole, in order, without copying unless it spans the gap.
    void forEachLine(int count, const std::function<void(std::string_view)>& visit) const;

    // Replaces bytes [pos, pos + removed) by `inserted`. Lines [first, first
    // + removedLines) of the old text became [first, first + addedLines).
    struct Change {
        int first = 0;
        int removedLines = 0;
        int addedLines = 0;
    };
    Change replace(std::int64_t pos, std::int64_t removed, std::string_view inserted);

    // Widths.
    void setAdvances(const Advances& advances);
    const Advances& advances() const { return advances_; }
    std::int64_t maxLineWidth() const;  // an upper bound within a few units
    std::int64_t lineWidth(int line) const;
    // The width of the first `column` bytes of a line.
    std::int64_t xOf(int line, std::int64_t column) const;
    // The column whose left edge is nearest to `x`.
    std::int64_t columnAt(int line, std::int64_t x) const;
    // The first column whose right edge is past `x`, and its left edge.
    std::int64_t firstColumnEndingAfter(int line, std::int64_t x, std::int64_t& left) const;

    void swap(TextBuffer& other) noexcept;

private:
    std::int64_t startOfStored(std::size_t i, std::int64_t stored) const;
    std::int64_t widthOfRange(std::int64_t from, std::int64_t to) const;
    std::int64_t widthInLine(int line, std::int64_t from, std::int64_t to) const;
    // Rounded up, so that the widest line never measures narrower than it is.
    static float storedWidth(std::int64_t units)
    {
        const float f = float(units);
        return double(f) < double(units) ? std::nextafter(f, INFINITY) : f;
    }
    void moveIndexGap(std::size_t to);
    void recomputeMaxima() const;
    // The longest and the widest line of each block of slots of the line
    // arrays, as they lie in memory, so that a maximum that shrinks is found
    // again from the blocks an edit or a move of the gap touched.
    static constexpr std::size_t Block = 4096;
    void touch(std::size_t fromSlot, std::size_t toSlot) const;
    void refreshBlock(std::size_t block) const;

    // Cumulative widths of one long line, every Step bytes.
    struct Checkpoints {
        int line = -1;
        std::vector<std::int64_t> sums;  // sums[k]: width of the first k * Step bytes
        std::int64_t total = -1;  // the whole line, once known
    };
    const Checkpoints& checkpointsOf(int line, std::int64_t upTo) const;

    GapArray<char> text_;
    LineStarts starts_;
    GapArray<float> widths_;  // pixels, rounded up; kept beside starts_
    Advances advances_ {};
    mutable Checkpoints checkpoints_;
    mutable std::vector<std::int64_t> blockLength_;
    mutable std::vector<float> blockWidth_;
    mutable std::vector<bool> blockDirty_;
    mutable std::vector<std::size_t> dirtyBlocks_;
    mutable bool maximaValid_ = true;
    mutable std::int64_t maxLength_ = 0;
    mutable float maxWidth_ = 0;
};
