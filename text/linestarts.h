// SPDX-License-Identifier: MIT
#pragma once
// Where each line of a text starts, in a gap array: before the gap as
// positions, after it as distances from the end of the text, which edits
// before them do not change. While the text is no longer than 4 GiB every
// value fits in 32 bits, which halves the index of a file of short lines and
// the pages a load faults in; a text that grows past that is held in 64 bits
// from then on, in the same slots, so nothing that follows the slots (the
// maxima of blocks of them) is disturbed.

#include "text/gaparray.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

class LineStarts {
public:
    // `narrowLimit` is the longest text held in 32 bits; smaller only to
    // test the change to 64.
    explicit LineStarts(std::uint64_t narrowLimit = std::numeric_limits<std::uint32_t>::max())
        : limit_(narrowLimit)
    {
    }

    void swap(LineStarts& other) noexcept
    {
        narrow_.swap(other.narrow_);
        wide_.swap(other.wide_);
        std::swap(isWide_, other.isWide_);
        std::swap(limit_, other.limit_);
    }

    bool isWide() const { return isWide_; }
    std::size_t size() const { return isWide_ ? wide_.size() : narrow_.size(); }
    std::size_t gapStart() const { return isWide_ ? wide_.gapStart() : narrow_.gapStart(); }
    std::size_t gapLength() const { return isWide_ ? wide_.gapLength() : narrow_.gapLength(); }
    std::size_t capacity() const { return isWide_ ? wide_.capacity() : narrow_.capacity(); }

    // The value as stored: a position before the gap, a distance after it.
    std::int64_t stored(std::size_t i) const
    {
        return isWide_ ? wide_.stored(i) : std::int64_t(narrow_.stored(i));
    }

    // Replaces the contents by `n` values the caller writes, for a text of
    // `textSize` bytes; exactly one of the two addresses is not null.
    // Throws std::bad_alloc, leaving the starts as they were.
    struct Slots {
        std::uint32_t* narrow = nullptr;
        std::int64_t* wide = nullptr;
    };
    Slots assignUninitialized(std::size_t n, std::uint64_t textSize)
    {
        if (textSize <= limit_) {
            std::uint32_t* p = narrow_.assignUninitialized(n, 0);
            GapArray<std::int64_t>().swap(wide_);
            isWide_ = false;
            return {p, nullptr};
        }
        std::int64_t* p = wide_.assignUninitialized(n, 0);
        GapArray<std::uint32_t>().swap(narrow_);
        isWide_ = true;
        return {nullptr, p};
    }

    // Room for `n` values in all, and for values up to `textSize`: the text
    // about to become that long. Throws std::bad_alloc, leaving the starts
    // as they were.
    void reserve(std::size_t n, std::uint64_t textSize, std::uint64_t currentSize)
    {
        if (!isWide_ && textSize > limit_)
            widen(currentSize);
        if (isWide_)
            wide_.reserve(n);
        else
            narrow_.reserve(n);
    }

    // Moves the gap to before index `to`, in a text of `textSize` bytes.
    void moveGap(std::size_t to, std::int64_t textSize)
    {
        // Crossing the gap turns a position into a distance from the end,
        // and back; the two are the same arithmetic.
        if (isWide_) {
            wide_.moveGap(to, [textSize](std::int64_t v, bool) { return textSize - v; });
        } else {
            const auto n = std::uint32_t(textSize);
            narrow_.moveGap(to, [n](std::uint32_t v, bool) { return n - v; });
        }
    }

    // A position before the gap, within the size last reserved for.
    void pushBeforeGap(std::int64_t value)
    {
        if (isWide_)
            wide_.pushBeforeGap(value);
        else
            narrow_.pushBeforeGap(std::uint32_t(value));
    }
    void eraseAfterGap(std::size_t n)
    {
        if (isWide_)
            wide_.eraseAfterGap(n);
        else
            narrow_.eraseAfterGap(n);
    }

private:
    // The same values in the same slots, 64 bits each.
    void widen(std::uint64_t textSize)
    {
        GapArray<std::int64_t> wide;
        const std::size_t n = narrow_.size();
        const std::size_t gap = narrow_.gapStart();
        std::int64_t* p = wide.assignUninitialized(n, narrow_.gapLength());
        // All as positions with the gap at the end, then the gap moved back
        // to where it was, which turns those after it into distances again.
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = std::int64_t(narrow_.stored(i));
            p[i] = i < gap ? v : std::int64_t(textSize) - v;
        }
        const auto size = std::int64_t(textSize);
        wide.moveGap(gap, [size](std::int64_t v, bool) { return size - v; });
        wide_.swap(wide);
        GapArray<std::uint32_t>().swap(narrow_);
        isWide_ = true;
    }

    GapArray<std::uint32_t> narrow_;
    GapArray<std::int64_t> wide_;
    bool isWide_ = false;
    std::uint64_t limit_;
};
