// SPDX-License-Identifier: MIT
#include "text/linestarts.h"

#include "text/breakscan.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Keeps the starts of a text's lines in slots cut by a movable gap, and packs them group by group
// as tightly as each group's span allows. Loading goes through assignGroups, then setGroup for
// each group. An edit runs reserve, moveGap, eraseAfterGap, the change of the text itself and then
// pushBeforeGap. Before stored starts are moved or a group is cut by the gap, makeWhole unpacks
// the group, and settle packs it again once the gap's bounds are up to date. Slabs given up by one
// group serve the next through a small stock of spares.
constexpr std::size_t G = LineStarts::Group;

// Bytes [from, from + n) of the text, wherever its gap lies, into `out`.
void CopyText(const GapArray<char>& text, std::size_t from, std::size_t n, char* out)
{
    // A range that crosses the gap takes two copies. With the gap at 5, 4 bytes from 3 are copied
    // as bytes 3 and 4, then 5 and 6 from the far side.
    const std::size_t gap = text.gapStart();
    if (from < gap) {
        const std::size_t run = std::min(n, gap - from);
        std::memcpy(out, text.at(from), run);
        out += run;
        from += run;
        n -= run;
    }
    if (n > 0)
        std::memcpy(out, text.at(from), n);
}

// The position of the `k`-th break (from 1) at or after `from`.
std::size_t SelectBreak(const GapArray<char>& text, std::size_t from, std::size_t k)
{
    const std::size_t gap = text.gapStart();
    if (from < gap) {
        const std::size_t i = breakscan::FindNth(text.at(from), gap - from, '\n', k);
        // An index short of the run's length is a break found before the gap; otherwise the search
        // goes on from the gap's far side.
        if (i < gap - from)
            return from + i;
        from = gap;
    }
    return from + breakscan::FindNth(text.at(from), text.size() - from, '\n', k);
}

std::int64_t Span(const std::int64_t* v)
{
    // Stored starts rise before the gap but fall after it, being distances from the end, so either
    // end may be the larger. All G slots must be filled and lie on one side.
    return v[G - 1] > v[0] ? v[G - 1] - v[0] : v[0] - v[G - 1];
}

}  // namespace

// The limit is held to 32 bits because encode casts the offsets of a Wide group to that size.
LineStarts::LineStarts(std::uint64_t wideSpan)
    : wideSpan_(std::min<std::uint64_t>(wideSpan, std::numeric_limits<std::uint32_t>::max()))
{
}

LineStarts::~LineStarts()
{
    freeAll();
}

LineStarts::LineStarts(LineStarts&& other) noexcept
    : wideSpan_(other.wideSpan_)
{
    // This object's storage is still empty here, so the swap leaves `other` empty, with the same
    // limit and fit for use.
    swap(other);
}

LineStarts& LineStarts::operator=(LineStarts&& other) noexcept
{
    // The temporary takes over the other's storage, and after the swap it frees what this object
    // held. Moving an object onto itself brings its own storage back.
    LineStarts(std::move(other)).swap(*this);
    return *this;
}

void LineStarts::swap(LineStarts& other) noexcept
{
    std::swap(heads_, other.heads_);
    std::swap(narrow_, other.narrow_);
    std::swap(capacity_, other.capacity_);
    std::swap(gapStart_, other.gapStart_);
    std::swap(gapLength_, other.gapLength_);
    std::swap(wideSpan_, other.wideSpan_);
    std::swap(spare_, other.spare_);
    std::swap(spares_, other.spares_);
}

void LineStarts::freeAll() noexcept
{
    // Empty, Short and Narrow heads hold form bits and no address, so slabOf gives null for them
    // and free does nothing.
    for (std::size_t g = 0; g < capacity_ / G; ++g)
        std::free(slabOf(heads_[g]));
    std::free(heads_);
    std::free(narrow_);
    for (std::size_t i = 0; i < spares_; ++i)
        std::free(spare_[i]);
    heads_ = nullptr;
    narrow_ = nullptr;
    capacity_ = gapStart_ = gapLength_ = spares_ = 0;
}

std::int64_t* LineStarts::takeSlab()
{
    // A slab comes with whatever it last held; the caller fills the slots that count.
    if (spares_ > 0)
        return spare_[--spares_];
    auto* slab = static_cast<std::int64_t*>(std::malloc(G * sizeof(std::int64_t)));
    if (!slab)
        throw std::bad_alloc();
    return slab;
}

void LineStarts::giveSlab(std::int64_t* slab) noexcept
{
    // Groups without a slab pass null here, as eraseAfterGap does for a Short group it drops.
    if (!slab)
        return;
    if (spares_ < 2 * Spares)
        spare_[spares_++] = slab;
    else
        std::free(slab);
}

void LineStarts::keepSpares(std::size_t n)
{
    while (spares_ < n) {
        auto* slab = static_cast<std::int64_t*>(std::malloc(G * sizeof(std::int64_t)));
        if (!slab)
            throw std::bad_alloc();
        // Each slab joins the stock before the next is asked for, so a throw loses none. `n` must
        // not pass the 2 * Spares places of the array.
        spare_[spares_++] = slab;
    }
}

std::int64_t LineStarts::startInShort(std::int64_t first, std::size_t j, const GapArray<char>& text)
{
    // The j-th start is one past the j-th break from the first start. If a line "ab" starts at 10,
    // its break is at 12 and the next start is 13.
    return std::int64_t(SelectBreak(text, std::size_t(first), j)) + 1;
}

void LineStarts::assignGroups(std::size_t lines)
{
    // A group of room past the last line, so that the first moves of the
    // gap find the starts they move and their new slots apart.
    const std::size_t capacity = (lines + G - 1) / G * G + G;
    // Zeroed by the system as it faults them in: every group Empty, and the
    // offsets of groups that never keep any never touched.
    auto* heads = static_cast<Head*>(std::calloc(capacity / G, sizeof(Head)));
    auto* narrow = static_cast<std::uint16_t*>(std::malloc(capacity * sizeof(std::uint16_t)));
    if (!heads || !narrow) {
        std::free(heads);
        std::free(narrow);
        throw std::bad_alloc();
    }
    // The old storage goes after both allocations have succeeded, so a throw leaves the object as
    // it was. For 130 lines the capacity is 192 + 64 = 256, and the gap takes the last 126 slots.
    freeAll();
    heads_ = heads;
    narrow_ = narrow;
    capacity_ = capacity;
    gapStart_ = lines;
    gapLength_ = capacity - lines;
}

void LineStarts::setGroup(std::size_t group, const std::int64_t* starts, std::size_t count)
{
    if (count == G) {
        const std::int64_t span = Span(starts);
        // Short and Narrow need no slab, so encode gets null and writes just this group's head and
        // offsets.
        if (span <= ShortSpan || span <= NarrowSpan) {
            encode(group, starts, nullptr);
            return;
        }
    }
    // Taken from malloc and not from the spares, whose count would be shared between threads
    // setting groups side by side.
    auto* slab = static_cast<std::int64_t*>(std::malloc(G * sizeof(std::int64_t)));
    if (!slab)
        throw std::bad_alloc();
    std::memcpy(slab, starts, count * sizeof(std::int64_t));
    if (count == G)
        encode(group, slab, slab);
    else
        heads_[group] = {0, reinterpret_cast<std::uintptr_t>(slab) | Whole};
}

void LineStarts::encode(std::size_t g, const std::int64_t* v, std::int64_t* slab) noexcept
{
    const std::int64_t span = Span(v);
    // The lower end is the last slot after the gap and the first before it; offsets from it are
    // not negative on either side. Stored starts from 9000 down to 5000 get base 5000 and offsets
    // from 4000 down to 0.
    const std::int64_t low = std::min(v[0], v[G - 1]);
    Head& h = heads_[g];
    if (span <= ShortSpan) {
        // Keeps the first start and not the lowest value, since the other starts are found by
        // reading the text forward from it.
        h = {v[0], Short};
        giveSlab(slab);
    } else if (span <= NarrowSpan) {
        std::uint16_t* out = narrow_ + g * G;
        for (std::size_t j = 0; j < G; ++j)
            out[j] = std::uint16_t(v[j] - low);
        h = {low, Narrow};
        giveSlab(slab);
    } else if (std::uint64_t(span) <= wideSpan_) {
        // `v` may be the slab itself, so the offsets are built apart and then copied over it.
        std::uint32_t offsets[G];
        for (std::size_t j = 0; j < G; ++j)
            offsets[j] = std::uint32_t(v[j] - low);
        std::memcpy(slab, offsets, sizeof offsets);
        h = {low, reinterpret_cast<std::uintptr_t>(slab) | Wide};
    } else {
        if (v != slab)
            std::memcpy(slab, v, G * sizeof(std::int64_t));
        h = {0, reinterpret_cast<std::uintptr_t>(slab) | Whole};
    }
}

void LineStarts::makeWhole(std::size_t g, const GapArray<char>& text)
{
    Head& h = heads_[g];
    const Form form = formOf(h);
    if (form == Whole)
        return;
    // A Wide group unpacks within its own slab; the others need one. An Empty group's slab is left
    // unfilled, since all its slots are in the gap.
    std::int64_t* slab = form == Wide ? slabOf(h) : takeSlab();
    const std::size_t first = g * G;
    switch (form) {
    case Empty:
    case Whole:
        break;
    case Short: {
        // Every group but Whole ones lies wholly on one side of the gap.
        const bool before = first < gapStart_;
        const auto size = std::int64_t(text.size());
        const std::int64_t from = before ? h.base : size - h.base;
        // The group's last start is at most ShortSpan past the first, so its break is at most 511
        // bytes on and the window holds every break needed.
        const std::size_t n = std::size_t(std::min<std::int64_t>(ShortSpan, size - from));
        // Read where they lie, unless the text's own gap splits them.
        char copy[ShortSpan];
        const char* bytes = text.at(std::size_t(from));
        if (std::size_t(from) < text.gapStart() && std::size_t(from) + n > text.gapStart()) {
            CopyText(text, std::size_t(from), n, copy);
            bytes = copy;
        }
        // Stored as positions before the gap, distances after it.
        const std::int64_t sign = before ? 1 : -1, offset = before ? 0 : size;
        slab[0] = h.base;
        std::size_t j = 1;
        // The top bit is left out of the test because 63 breaks, at bytes 0 to 62, already give
        // the 63 starts after the first.
        if (n >= 64 && (~breakscan::Mask64(bytes, '\n') & (~std::uint64_t(0) >> 1)) == 0) {
            // 64 empty lines, as in a run of blank ones: one after another.
            for (std::size_t k = 1; k < G; ++k)
                slab[k] = offset + sign * (from + std::int64_t(k));
            j = G;
        }
        if (j < G)
            breakscan::ForEach(bytes, n, '\n', [&](std::size_t i) {
                // With 1000 bytes of text, a start at 400 is stored as 400 before the gap and as
                // 1000 - 400 = 600 after it. The window can hold more breaks than the group needs,
                // so a full slab ends the walk.
                slab[j++] = offset + sign * (from + std::int64_t(i) + 1);
                return j == G;
            });
        assert(j == G);
        break;
    }
    case Narrow:
        for (std::size_t j = 0; j < G; ++j)
            slab[j] = h.base + narrow_[first + j];
        break;
    case Wide: {
        // Widening in place would overwrite offsets not yet read: the second 64-bit start covers
        // the third and fourth offsets.
        std::uint32_t offsets[G];
        std::memcpy(offsets, slab, sizeof offsets);
        for (std::size_t j = 0; j < G; ++j)
            slab[j] = h.base + offsets[j];
        break;
    }
    }
    h = {0, reinterpret_cast<std::uintptr_t>(slab) | Whole};
}

void LineStarts::settle(std::size_t g) noexcept
{
    Head& h = heads_[g];
    if (formOf(h) != Whole)
        return;
    const std::size_t first = g * G, last = first + G;
    const std::size_t gapEnd = gapStart_ + gapLength_;
    // A group wholly inside the gap holds no starts, so its slab goes back to the spares.
    if (first >= gapStart_ && last <= gapEnd) {
        giveSlab(slabOf(h));
        h = {0, Empty};
        return;
    }
    // A group cut by an edge of the gap stays Whole: some of its slots may hold nothing, or
    // positions and distances may stand side by side. Settling a group twice does no harm, which
    // lets moveGap name one group more than once.
    if (last <= gapStart_ || first >= gapEnd)
        encode(g, slabOf(h), slabOf(h));
}

void LineStarts::grow(std::size_t atLeast)
{
    const std::size_t wanted = std::max(atLeast, capacity_ + capacity_ / 2 + G);
    const std::size_t capacity = (wanted + G - 1) / G * G;
    auto* heads = static_cast<Head*>(std::realloc(heads_, capacity / G * sizeof(Head)));
    if (!heads)
        throw std::bad_alloc();
    // realloc has released the old block, so the new pointer is stored at once. capacity_ changes
    // after the last step that can throw, and until then the extra room goes unused.
    heads_ = heads;
    auto* narrow =
        static_cast<std::uint16_t*>(std::realloc(narrow_, capacity * sizeof(std::uint16_t)));
    if (!narrow)
        throw std::bad_alloc();
    narrow_ = narrow;
    // Ensures that the takeSlab below finds a spare and cannot throw halfway through the move.
    keepSpares(1);

    const std::size_t oldGroups = capacity_ / G, groups = capacity / G;
    const std::size_t shift = groups - oldGroups;
    for (std::size_t g = oldGroups; g < groups; ++g)
        heads_[g] = {0, Empty};
    const std::size_t gapEnd = gapStart_ + gapLength_;
    std::size_t split = groups;  // the group the gap's end was in, if shared
    if (gapEnd < capacity_) {
        // The groups after the gap move whole, to as many groups further on;
        // one that the gap's end splits goes there as a copy.
        const std::size_t firstMoved = (gapEnd + G - 1) / G;
        // From the last group down, so that a head is moved on before another lands in its place.
        // The old head is emptied, leaving each slab one owner.
        for (std::size_t g = oldGroups; g-- > firstMoved;) {
            heads_[g + shift] = heads_[g];
            if (formOf(heads_[g]) == Narrow)
                std::memcpy(narrow_ + (g + shift) * G, narrow_ + g * G, G * sizeof(std::uint16_t));
            heads_[g] = {0, Empty};
        }
        if (gapEnd % G != 0) {
            split = gapEnd / G;
            // The old group keeps the slots before the gap's end and the copy those after it;
            // settle leaves such a group Whole, so it has a slab to copy.
            std::int64_t* copy = takeSlab();
            std::memcpy(copy, slabOf(heads_[split]), G * sizeof(std::int64_t));
            heads_[split + shift] = {0, reinterpret_cast<std::uintptr_t>(copy) | Whole};
        }
    }
    gapLength_ += capacity - capacity_;
    capacity_ = capacity;
    if (split < groups) {
        // Done after the new gap length and capacity are in place, since settle judges by them.
        // The old group may now lie wholly in the gap and give its slab back.
        settle(split);
        settle(split + shift);
    }
}

void LineStarts::reserve(std::size_t n)
{
    if (n > capacity_ || (gapLength_ == 0 && n > size()))
        grow(n);
    keepSpares(Spares);
}

void LineStarts::moveRuns(std::size_t from, std::size_t to, std::size_t n, std::int64_t size)
{
    // The ranges lie gapLength_ slots apart. With an empty gap they are the same slots, and each
    // start is turned in place.
    if (gapLength_ < n) {
        // The two ranges overlap: one at a time, from the end that moves first.
        if (to > from) {
            for (std::size_t k = n; k-- > 0;)
                whole(to + k) = size - whole(from + k);
        } else {
            for (std::size_t k = 0; k < n; ++k)
                whole(to + k) = size - whole(from + k);
        }
        return;
    }
    // Apart, in at most two runs of whole words each way: loops the compiler
    // turns into wide ones.
    std::size_t done = 0;
    while (done < n) {
        const std::size_t a = from + done, b = to + done;
        // A run stops at the next group edge on either side. 64 starts from slot 0 to slot 40 go
        // as 24 and then 40.
        const std::size_t run = std::min({n - done, G - a % G, G - b % G});
        const std::int64_t* __restrict src = slabOf(heads_[a / G]) + a % G;
        std::int64_t* __restrict dst = slabOf(heads_[b / G]) + b % G;
        for (std::size_t k = 0; k < run; ++k)
            dst[k] = size - src[k];
        done += run;
    }
}

void LineStarts::moveGap(std::size_t to, const GapArray<char>& text)
{
    const auto size = std::int64_t(text.size());
    // In steps within one group of the side the starts leave, so that each
    // step reaches at most three groups.
    while (gapStart_ != to) {
        if (to < gapStart_) {
            // Going from 130 to 10, the gap stops at 128, 64 and 10.
            const std::size_t from = std::max(to, (gapStart_ - 1) / G * G);
            const std::size_t groups[] = {
                from / G, (from + gapLength_) / G, (gapStart_ + gapLength_ - 1) / G};
            // Unpacked before gapStart_ changes, because a Short group is read by the side of the
            // gap it is on.
            for (const std::size_t g : groups)
                makeWhole(g, text);
            moveRuns(from, from + gapLength_, gapStart_ - from, size);
            gapStart_ = from;
            for (const std::size_t g : groups)
                settle(g);
        } else {
            const std::size_t gapEnd = gapStart_ + gapLength_;
            // Stops at the end of the group that the first start after the gap lies in.
            const std::size_t until = std::min(to, gapStart_ + (G - gapEnd % G));
            const std::size_t groups[] = {gapEnd / G, gapStart_ / G, (until - 1) / G};
            for (const std::size_t g : groups)
                makeWhole(g, text);
            moveRuns(gapEnd, gapStart_, until - gapStart_, size);
            gapStart_ = until;
            for (const std::size_t g : groups)
                settle(g);
        }
    }
}

void LineStarts::pushBeforeGap(std::int64_t position)
{
    if (gapLength_ == 0)
        grow(capacity_ + 1);
    const std::size_t g = gapStart_ / G;
    // Holding a slot of the gap, the group is Whole or Empty: nothing to read.
    if (formOf(heads_[g]) == Empty)
        heads_[g] = {0, reinterpret_cast<std::uintptr_t>(takeSlab()) | Whole};
    whole(gapStart_) = position;
    ++gapStart_;
    --gapLength_;
    // The group is packed when the push fills its last slot; until then it still holds part of the
    // gap and stays Whole.
    settle(g);
}

void LineStarts::eraseAfterGap(std::size_t n, const GapArray<char>& text)
{
    if (n == 0)
        return;
    const std::size_t from = gapStart_ + gapLength_, to = from + n;
    const std::size_t firstGroup = from / G, lastGroup = (to - 1) / G;
    for (std::size_t g = firstGroup; g <= lastGroup; ++g) {
        // A group that also holds starts before the gap or past the erased ones must be unpacked,
        // as the gap will cut it; the rest can drop their starts unread.
        const bool keeps = g * G < gapStart_ || (g + 1) * G > to;
        if (keeps) {
            makeWhole(g, text);
        } else {
            giveSlab(slabOf(heads_[g]));
            heads_[g] = {0, Empty};
        }
    }
    // Erasing moves no starts: their slots just join the gap.
    gapLength_ += n;
    settle(firstGroup);
    settle(lastGroup);
}

LineStarts::Usage LineStarts::usage() const
{
    Usage u;
    // Counts the heads and what each form uses, not the spares or the unused parts of narrow_.
    u.bytes = capacity_ / G * sizeof(Head);
    for (std::size_t g = 0; g < capacity_ / G; ++g) {
        switch (formOf(heads_[g])) {
        case Empty:
            break;
        case Short:
            ++u.shortGroups;
            break;
        case Narrow:
            ++u.narrowGroups;
            u.bytes += G * sizeof(std::uint16_t);
            break;
        case Wide:
            ++u.wideGroups;
            u.bytes += G * sizeof(std::int64_t);
            break;
        case Whole:
            ++u.wholeGroups;
            u.bytes += G * sizeof(std::int64_t);
            break;
        }
    }
    return u;
}
