// SPDX-License-Identifier: MIT
#pragma once
// Where each line of a text starts, in slots with a gap at the edit point:
// before the gap as positions, after it as distances from the end of the
// text, which edits before them do not change.
//
// The slots lie in groups of 64, each kept in the least room its starts
// allow. A group whose lines are all short (64 starts within a few hundred
// bytes) keeps only its first start: the others are the breaks that follow
// it in the text, found with wide compares, so a text of nothing but line
// breaks costs a quarter of a byte a line. A group within 64 KiB keeps 16-bit
// offsets from its first start, one within `wideSpan` 32-bit ones, and any
// other group, the one or two the gap passes through among them, its starts
// whole in 64 bits. A group changes form only when an edit or a move of the
// gap reaches it, so an edit costs what it inserts or removes plus the
// distance the gap moves, as before.
//
// The starts that follow from the text are right only while the text holds
// the breaks they were made from: every change of the text must come after
// the moves of the gap and the removals that lead up to it, and before the
// starts pushed after it, as TextBuffer::replace does.

#include "text/gaparray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

class LineStarts {
public:
    static constexpr std::size_t Group = 64;
    // The widest span of a group that keeps one start only.
    static constexpr std::int64_t ShortSpan = 512;
    static constexpr std::int64_t NarrowSpan = 0xFFFF;

    // `wideSpan` is the widest span a group keeps in 32-bit offsets; smaller
    // only to test the groups kept whole.
    explicit LineStarts(std::uint64_t wideSpan = std::numeric_limits<std::uint32_t>::max());
    ~LineStarts();
    LineStarts(const LineStarts&) = delete;
    LineStarts& operator=(const LineStarts&) = delete;
    LineStarts(LineStarts&& other) noexcept;
    LineStarts& operator=(LineStarts&& other) noexcept;
    void swap(LineStarts& other) noexcept;

    std::size_t size() const { return capacity_ - gapLength_; }
    std::size_t gapStart() const { return gapStart_; }
    std::size_t gapLength() const { return gapLength_; }
    std::size_t capacity() const { return capacity_; }

    // Where line `line` starts in `text`, the text the starts are of.
    std::int64_t start(std::size_t line, const GapArray<char>& text) const
    {
        const bool before = line < gapStart_;
        const std::size_t slot = before ? line : line + gapLength_;
        const auto size = std::int64_t(text.size());
        const Head& h = heads_[slot / Group];
        const std::size_t j = slot % Group;
        std::int64_t v;
        switch (formOf(h)) {
        case Narrow:
            v = h.base + narrow_[slot];
            break;
        case Short: {
            const std::int64_t first = before ? h.base : size - h.base;
            return j == 0 ? first : startInShort(first, j, text);
        }
        case Wide: {
            std::uint32_t offset;
            std::memcpy(&offset, reinterpret_cast<const char*>(slabOf(h)) + 4 * j, 4);
            v = h.base + std::int64_t(offset);
            break;
        }
        default:
            v = slabOf(h)[j];
            break;
        }
        return before ? v : size - v;
    }

    // Room for `lines` starts, every group yet to be set, the gap after
    // them. Throws std::bad_alloc, leaving the starts as they were.
    void assignGroups(std::size_t lines);
    // The starts of group `group` after assignGroups: `count` positions,
    // G of them but in the last group. Groups may be set side by side on
    // several threads. Throws std::bad_alloc.
    void setGroup(std::size_t group, const std::int64_t* starts, std::size_t count);

    // Room for `n` starts in all, and for whatever moving the gap, pushing
    // and erasing then need. Throws std::bad_alloc, leaving the starts as
    // they were.
    void reserve(std::size_t n);
    // Moves the gap to before index `to`.
    void moveGap(std::size_t to, const GapArray<char>& text);
    // A position before the gap, after reserve.
    void pushBeforeGap(std::int64_t position);
    // Removes `n` starts after the gap, before the text changes.
    void eraseAfterGap(std::size_t n, const GapArray<char>& text);

    // What the starts take in memory, and how many groups keep each form;
    // for the tests and the benchmarks.
    struct Usage {
        std::size_t bytes = 0;
        std::size_t shortGroups = 0;
        std::size_t narrowGroups = 0;
        std::size_t wideGroups = 0;
        std::size_t wholeGroups = 0;
    };
    Usage usage() const;

private:
    enum Form : std::uintptr_t { Empty = 0, Short = 1, Narrow = 2, Wide = 3, Whole = 4 };
    // `slab` holds the form in its low bits and, for Wide and Whole, the
    // address of G 64-bit words: 32-bit offsets, or the starts as stored.
    struct Head {
        std::int64_t base;
        std::uintptr_t slab;
    };
    static Form formOf(const Head& h) { return Form(h.slab & 7); }
    static std::int64_t* slabOf(const Head& h)
    {
        return reinterpret_cast<std::int64_t*>(h.slab & ~std::uintptr_t(7));
    }

    static std::int64_t startInShort(std::int64_t first, std::size_t j, const GapArray<char>& text);
    std::int64_t* takeSlab();
    void giveSlab(std::int64_t* slab) noexcept;
    void keepSpares(std::size_t n);
    void freeAll() noexcept;
    void grow(std::size_t atLeast);
    // Starts [from, from + n) to slots [to, to + n), turned to the other side.
    void moveRuns(std::size_t from, std::size_t to, std::size_t n, std::int64_t size);
    // Group `g` with its starts whole, as stored, read from what it kept.
    void makeWhole(std::size_t g, const GapArray<char>& text);
    // Group `g` in the least room its starts and the gap now allow.
    void settle(std::size_t g) noexcept;
    // Group `g` in the least room for `values`, G stored starts on one side.
    void encode(std::size_t g, const std::int64_t* values, std::int64_t* slab) noexcept;
    std::int64_t& whole(std::size_t slot) { return slabOf(heads_[slot / Group])[slot % Group]; }

    Head* heads_ = nullptr;
    std::uint16_t* narrow_ = nullptr;  // by slot; only the Narrow groups' are touched
    std::size_t capacity_ = 0;  // a multiple of Group
    std::size_t gapStart_ = 0;
    std::size_t gapLength_ = 0;
    std::uint64_t wideSpan_;
    static constexpr std::size_t Spares = 8;
    std::int64_t* spare_[2 * Spares] = {};
    std::size_t spares_ = 0;
};
