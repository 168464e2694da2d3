// SPDX-License-Identifier: MIT
#include "text/search.h"

#include "text/vectorwidth.h"

#include "text/parallel.h"
#include "text/prefault.h"
#include "text/textbuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace search {

namespace {

// Starting places tested together; the inner loop over them has no branch,
// so that it compiles to vector compares.
constexpr std::int64_t Block = 64;

// How often a byte comes in text, roughly, in no particular unit: the
// space most, then the letters by their frequency in Russian and English,
// capitals far less, control bytes and the rare symbols least. Only the
// order matters: it picks the bytes a scan tests first.
int Frequency(unsigned char b)
{
    constexpr std::string_view Russian = "\xEE\xE5\xE0\xE8\xED\xF2\xF1\xF0\xE2\xEB\xEA\xEC\xE4\xEF"
                                         "\xF3\xFF\xFB\xFC\xE3\xE7\xE1\xF7\xE9\xF5\xE6\xF8"
                                         "\xFE\xF6\xF9\xFD\xF4\xFA\xB8";
    constexpr std::string_view English = "etaoinshrdlcumwfgypbvkjxqz";
    if (b == ' ')
        return 1000;
    // A letter loses 3 for each place down its list: 'e' scores 100, 't' 97 and 'z' 25.
    if (const std::size_t i = Russian.find(char(b)); i != std::string_view::npos)
        return 120 - 3 * int(i);
    if (const std::size_t i = English.find(char(b)); i != std::string_view::npos)
        return 100 - 3 * int(i);
    // Adding 32 leaves both capital ranges, so the call goes one level deep. 'E' gets 100 / 8 =
    // 12.
    if (b >= 0xC0 && b < 0xE0)
        return Frequency((unsigned char)(b + 32)) / 8;
    if (b >= 'A' && b <= 'Z')
        return Frequency((unsigned char)(b + 32)) / 8;
    if (b == '\n' || b == ',' || b == '.')
        return 30;
    if (b >= '0' && b <= '9')
        return 20;
    if (b > ' ' && b < 0x7F)
        return 5;
    return 1;
}

}  // namespace

Halves HalvesOf(const TextBuffer& text)
{
    // The halves are views into the buffer, so they hold good only until its text or its gap
    // changes.
    return {text.beforeGap(), text.afterGap()};
}

Pattern::Pattern(std::string_view bytes, const FoldTable* fold)
    : bytes_(bytes)
    , caseless_(fold != nullptr)
{
    // Without a table each byte folds to itself, so the code below needs no separate case for
    // exact search.
    for (int b = 0; b < 256; ++b)
        fold_[std::size_t(b)] = fold ? (*fold)[std::size_t(b)] : (unsigned char)(b);
    // The pattern is folded once here, so a comparison later folds the text's side alone.
    for (char& c : bytes_)
        c = char(fold_[(unsigned char)c]);

    // The bytes of the text that match each byte of the pattern.
    std::array<int, 256> matching {};
    std::array<std::array<unsigned char, 2>, 256> members {};
    for (int b = 0; b < 256; ++b) {
        const unsigned char to = fold_[std::size_t(b)];
        // The first two bytes that fold to a value are kept, while the count goes on. A count
        // above 2 marks a value that the two bytes of a probe cannot cover.
        if (matching[to] < 2)
            members[to][std::size_t(matching[to])] = (unsigned char)(b);
        ++matching[to];
    }

    // The places tested first: the three rarest bytes, as far apart as
    // they come, among those that at most two bytes of the text match.
    const std::int64_t m = size();
    auto rarity = [&](std::int64_t at) {
        const unsigned char p = (unsigned char)bytes_[std::size_t(at)];
        // -1 rules the place out. Other scores stay well above zero, since two bytes add up to at
        // most 2000.
        if (matching[p] > 2)
            return -1;
        int often = 0;
        // If 'e' and 'E' fold together, they cost 100 + 12 and score 99888; 'z' with 'Z' costs 25
        // + 3 and scores 99972, so it is tested first.
        for (int i = 0; i < matching[p]; ++i)
            often += Frequency(members[p][std::size_t(i)]);
        return 100000 - often;
    };
    std::int64_t chosen[Probes] = {};
    int count = 0;
    // Each round takes the best place left: the rarest, and among equals the farthest from those
    // already chosen.
    for (; count < Probes; ++count) {
        std::int64_t best = -1;
        std::int64_t bestDistance = -1;
        for (std::int64_t at = 0; at < m; ++at) {
            if (rarity(at) < 0 || std::find(chosen, chosen + count, at) != chosen + count)
                continue;
            // In the first round every distance is m, so the earliest of equally rare places wins.
            // An exact "aaaa" gives places 0, then 3, then 1.
            std::int64_t distance = m;
            for (int k = 0; k < count; ++k)
                distance = std::min(distance, std::abs(at - chosen[k]));
            if (best < 0 || rarity(at) > rarity(best)
                || (rarity(at) == rarity(best) && distance > bestDistance)) {
                best = at;
                bestDistance = distance;
            }
        }
        // The pattern has fewer usable places than probes.
        if (best < 0)
            break;
        chosen[count] = best;
    }
    // With no usable place, or an empty pattern, filtered_ is not set and the scans compare at
    // every start.
    if (count == 0)
        return;
    filtered_ = true;
    for (int k = 0; k < Probes; ++k) {
        // Fewer places than three test the last one again.
        const std::int64_t at = chosen[std::min(k, count - 1)];
        const unsigned char p = (unsigned char)bytes_[std::size_t(at)];
        probes_[k].at = at;
        // The pattern's own byte is among those that fold to `p`, so the count is at least 1. A
        // count of 1 puts the same byte in both slots.
        probes_[k].bytes[0] = members[p][0];
        probes_[k].bytes[1] = members[p][std::size_t(matching[p] - 1)];
        // One probe with two different bytes is enough to send every scan to the version that
        // compares both.
        paired_ = paired_ || probes_[k].bytes[0] != probes_[k].bytes[1];
    }
}

bool Pattern::matchesAt(const unsigned char* at) const
{
    // The caller must make sure that size() bytes can be read from `at`; nothing here checks the
    // end of the text.
    if (!caseless_)
        return std::memcmp(at, bytes_.data(), bytes_.size()) == 0;
    // The pattern's bytes are folded already, so just the text's byte goes through the table.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data());
    for (std::size_t k = 0; k < bytes_.size(); ++k) {
        if (fold_[at[k]] != p[k])
            return false;
    }
    return true;
}

std::int64_t Pattern::scanPlain(
    const unsigned char* text, std::int64_t starts, Direction direction) const
{
    // `starts` counts starting places, not bytes: the run must hold starts + size() - 1 bytes. The
    // result counts from `text`, and -1 means no match.
    if (direction == Direction::Forward) {
        for (std::int64_t s = 0; s < starts; ++s) {
            if (matchesAt(text + s))
                return s;
        }
    } else {
        for (std::int64_t s = starts - 1; s >= 0; --s) {
            if (matchesAt(text + s))
                return s;
        }
    }
    return -1;
}

// Forced inline so that its loops are compiled again inside scanWide, with that function's wider
// vectors. A probe hit is merely a sign of a match, and matchesAt decides.
template<bool Pairs>
[[gnu::always_inline]] inline std::int64_t Pattern::scanProbed(
    const unsigned char* text, std::int64_t starts, Direction direction) const
{
    const ProbeTest<Pairs> hit(text, probes_);
    auto anyIn = [&](std::int64_t s) {
        unsigned char any = 0;
        for (std::int64_t k = 0; k < Block; ++k)
            any |= hit(s + k);
        return any != 0;
    };

    if (direction == Direction::Forward) {
        std::int64_t s = 0;
        // With 150 starts, the blocks begin at 0 and 64, and the loop after them takes 128 to 149
        // one by one.
        for (; s + Block <= starts; s += Block) {
            if (!anyIn(s))
                continue;
            // The block test says that some place hit but not which, so the places are tested
            // again in order and the first match is returned.
            for (std::int64_t k = s; k < s + Block; ++k) {
                if (hit(k) && matchesAt(text + k))
                    return k;
            }
        }
        for (; s < starts; ++s) {
            if (hit(s) && matchesAt(text + s))
                return s;
        }
        return -1;
    }

    std::int64_t end = starts;
    // Blocks are cut from the upper end: 150 starts give 86 to 149, then 22 to 85, and the last
    // loop takes 21 down to 0. Within a block the highest place goes first, so the last match is
    // returned.
    for (; end >= Block; end -= Block) {
        if (!anyIn(end - Block))
            continue;
        for (std::int64_t k = end - 1; k >= end - Block; --k) {
            if (hit(k) && matchesAt(text + k))
                return k;
        }
    }
    for (std::int64_t s = end - 1; s >= 0; --s) {
        if (hit(s) && matchesAt(text + s))
            return s;
    }
    return -1;
}

// Writes the starts of matches in rising order, overlapping ones included, and stops when `out` is
// full. `tried` tells the caller how many places are settled and so where to go on.
template<bool Pairs>
[[gnu::always_inline]] inline int Pattern::collectProbed(const unsigned char* text,
    std::int64_t starts, std::int64_t* out, int room, std::int64_t& tried) const
{
    const ProbeTest<Pairs> hit(text, probes_);
    int count = 0;
    std::int64_t s = 0;
    for (; s + Block <= starts; s += Block) {
        // The probes' verdicts of a block, as one byte each and then as the
        // bits of a word, eight bytes at a time.
        alignas(64) unsigned char hits[Block];
        unsigned char any = 0;
        for (std::int64_t k = 0; k < Block; ++k) {
            hits[k] = hit(s + k);
            any |= hits[k];
        }
        if (!any)
            continue;
        std::uint64_t mask = 0;
        for (int w = 0; w < Block / 8; ++w) {
            std::uint64_t eight;
            std::memcpy(&eight, hits + 8 * w, 8);
            // Bytes of 0 or 1 gathered into the top byte, the first lowest.
            mask |= ((eight * 0x0102040810204080ULL) >> 56) << (8 * w);
        }
        while (mask) {
            // Takes the lowest set bit first, and the next line clears it, so matches come out in
            // the order of the text.
            const std::int64_t k = s + __builtin_ctzll(mask);
            mask &= mask - 1;
            if (!matchesAt(text + k))
                continue;
            out[count++] = k;
            if (count == room) {
                // The block's remaining hits are dropped here; the next call finds them again, as
                // it begins one past this match.
                tried = k + 1;
                return count;
            }
        }
    }
    for (; s < starts; ++s) {
        if (!hit(s) || !matchesAt(text + s))
            continue;
        out[count++] = s;
        if (count == room) {
            tried = s + 1;
            return count;
        }
    }
    tried = starts;
    return count;
}

// The scans, made twice: once more for processors with AVX2, whose vectors
// are twice as wide, picked at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define CHARCODES_AVX2 [[gnu::target("avx2")]]
#else
#define CHARCODES_AVX2
#endif
// The inlined body uses AVX2 instructions where the macro sets that target, so a processor without
// them must not reach it. scanEither asks first.
template<bool Pairs>
CHARCODES_AVX2 std::int64_t Pattern::scanWide(
    const unsigned char* text, std::int64_t starts, Direction direction) const
{
    return scanProbed<Pairs>(text, starts, direction);
}
template<bool Pairs>
CHARCODES_AVX2 int Pattern::collectWide(const unsigned char* text, std::int64_t starts,
    std::int64_t* out, int room, std::int64_t& tried) const
{
    return collectProbed<Pairs>(text, starts, out, room, tried);
}
#undef CHARCODES_AVX2

// Both branches run the same source and give the same matches; they differ in the vectors used.
template<bool Pairs>
int Pattern::collectEither(const unsigned char* text, std::int64_t starts, std::int64_t* out,
    int room, std::int64_t& tried) const
{
    return vectorwidth::Avx2() ? collectWide<Pairs>(text, starts, out, room, tried)
                               : collectProbed<Pairs>(text, starts, out, room, tried);
}

template<bool Pairs>
std::int64_t Pattern::scanEither(
    const unsigned char* text, std::int64_t starts, Direction direction) const
{
    return vectorwidth::Avx2() ? scanWide<Pairs>(text, starts, direction)
                               : scanProbed<Pairs>(text, starts, direction);
}

int Pattern::collect(const unsigned char* text, std::int64_t starts, std::int64_t* out, int room,
    std::int64_t& tried) const
{
    // Set before the early return, and right as it stands for the plain loop below when `out` does
    // not fill up.
    tried = std::max<std::int64_t>(starts, 0);
    if (bytes_.empty() || starts <= 0 || room <= 0)
        return 0;
    // The choice between one and two bytes a probe is made once here, outside the loops.
    if (filtered_)
        return paired_ ? collectEither<true>(text, starts, out, room, tried)
                       : collectEither<false>(text, starts, out, room, tried);
    int count = 0;
    for (std::int64_t s = 0; s < starts; ++s) {
        if (!matchesAt(text + s))
            continue;
        out[count++] = s;
        if (count == room) {
            tried = s + 1;
            return count;
        }
    }
    return count;
}

// Gives the place counted from `text`, the first or the last match by direction, or -1.
std::int64_t Pattern::scan(
    const unsigned char* text, std::int64_t starts, Direction direction) const
{
    if (bytes_.empty() || starts <= 0)
        return -1;
    if (!filtered_)
        return scanPlain(text, starts, direction);
    return paired_ ? scanEither<true>(text, starts, direction)
                   : scanEither<false>(text, starts, direction);
}

std::int64_t FindIn(const Halves& text, const Pattern& pattern, std::int64_t from, std::int64_t to,
    Direction direction)
{
    const std::int64_t m = pattern.size();
    const std::int64_t n = text.size();
    if (m == 0)
        return -1;
    from = std::max<std::int64_t>(from, 0);
    // `from` and `to` bound the starts of matches, not their ends, so a match may reach past `to`
    // but not past the text.
    to = std::min(to, n - m + 1);
    if (from >= to)
        return -1;

    const std::int64_t a = std::int64_t(text.before.size());
    const auto* before = reinterpret_cast<const unsigned char*>(text.before.data());
    const auto* after = reinterpret_cast<const unsigned char*>(text.after.data());
    // The places whose match lies wholly before the gap, those whose match
    // crosses it, and those wholly after it.
    struct Run {
        std::int64_t lo, hi;
    };
    // With 10 bytes before the gap, 10 after it and a pattern of 3, the runs are places 0 to 7, 8
    // to 9 and 10 to 17. A run may come out empty, even with its end below its start, and is then
    // skipped.
    const Run runs[3] = {
        {from, std::min(to, a - m + 1)},
        {std::max(from, a - m + 1), std::min(to, a)},
        {std::max(from, a), to},
    };
    const int order[2][3] = {{0, 1, 2}, {2, 1, 0}};
    // The runs follow each other in the text, so visiting them in the search's direction makes the
    // first match found the nearest one.
    for (const int i : order[direction == Direction::Forward ? 0 : 1]) {
        const Run run = runs[i];
        if (run.lo >= run.hi)
            continue;
        std::int64_t found = -1;
        if (i == 0) {
            found = pattern.scan(before + run.lo, run.hi - run.lo, direction);
        } else if (i == 2) {
            found = pattern.scan(after + (run.lo - a), run.hi - run.lo, direction);
        } else {
            // Fewer than size() places: their bytes are copied together.
            std::string seam(text.before.substr(std::size_t(run.lo)));
            // Takes just enough bytes for the last place's match. In the example above, 2 bytes
            // from before the gap and 9 + 3 - 10 = 2 from after it hold places 8 and 9.
            seam.append(text.after.substr(0, std::size_t(run.hi - 1 + m - a)));
            found = pattern.scan(
                reinterpret_cast<const unsigned char*>(seam.data()), run.hi - run.lo, direction);
        }
        if (found >= 0)
            return run.lo + found;
    }
    return -1;
}

Find::Find(Pattern pattern, Direction direction, std::int64_t origin, std::int64_t textSize)
    : pattern_(std::move(pattern))
    , direction_(direction)
    , origin_(std::clamp<std::int64_t>(origin, 0, std::max<std::int64_t>(textSize, 0)))
    , size_(std::max<std::int64_t>(textSize, 0))
{
    // A pattern longer than the text leaves no places, and the find is over before its first step.
    const std::int64_t places = size_ - pattern_.size() + 1;
    if (pattern_.empty() || places <= 0) {
        state_ = State::NotFound;
        return;
    }
    total_ = places;
    startLeg(0);
}

void Find::startLeg(int leg)
{
    leg_ = leg;
    const std::int64_t places = total_;
    const std::int64_t m = pattern_.size();
    // Two legs cover each place once. With 98 places, a pattern of 3 and the origin at 40, a
    // forward find tries 40 to 97 and then 0 to 39; a backward one tries 37 down to 0 and then 97
    // down to 38.
    if (direction_ == Direction::Forward) {
        from_ = leg == 0 ? origin_ : 0;
        to_ = leg == 0 ? places : std::min(origin_, places);
    } else {
        // Backward the first leg holds the matches that end by the origin.
        from_ = leg == 0 ? 0 : std::max<std::int64_t>(origin_ - m + 1, 0);
        to_ = leg == 0 ? std::clamp<std::int64_t>(origin_ - m + 1, 0, places) : places;
    }
    // An origin past the last place would put the end below the start; this makes the leg empty
    // instead.
    to_ = std::max(to_, from_);
}

Find::State Find::step(const Halves& text, std::int64_t starts)
{
    if (state_ != State::Running)
        return state_;
    if (text.size() != size_) {
        // Not the text the find began on; nothing it found would be true.
        state_ = State::NotFound;
        return state_;
    }
    // At least one place is tried in each call, so repeated calls come to an end even when given
    // 0.
    std::int64_t budget = std::max<std::int64_t>(starts, 1);
    while (budget > 0) {
        if (from_ >= to_) {
            if (leg_ == 1) {
                state_ = State::NotFound;
                return state_;
            }
            // The second leg starts within the same call and uses up what is left of the budget.
            startLeg(1);
            continue;
        }
        const std::int64_t count = std::min(budget, to_ - from_);
        std::int64_t found = -1;
        if (direction_ == Direction::Forward) {
            // The range limits where matches start, so one that runs over the edge between two
            // steps is still found.
            found = FindIn(text, pattern_, from_, from_ + count, direction_);
            from_ += count;
        } else {
            // Backward, the leg is used up from its upper end, and the part below it waits for the
            // next step.
            found = FindIn(text, pattern_, to_ - count, to_, direction_);
            to_ -= count;
        }
        tried_ += count;
        budget -= count;
        if (found >= 0) {
            match_ = found;
            state_ = State::Found;
            return state_;
        }
    }
    return state_;
}

double Find::progress() const
{
    // A find that has ended reports 1, even when it stopped early at a match.
    if (state_ != State::Running || total_ == 0)
        return 1;
    return double(tried_) / double(total_);
}

// last_ is one past the last start whose match still ends by `to` and by the end of the text. It
// and scanned_ are computed from place_, so place_ has to be declared before them.
Matches::Matches(const Halves& text, const Pattern& pattern, std::int64_t from, std::int64_t to)
    : text_(text)
    , pattern_(pattern)
    , place_(std::max<std::int64_t>(from, 0))
    , last_(std::max(place_, std::min(to, text.size()) - pattern.size() + 1))
    , scanned_(place_)
{
}

std::int64_t Matches::next(std::int64_t until)
{
    const std::int64_t limit = std::min(until, last_);
    if (pattern_.empty())
        return -1;
    const std::int64_t m = pattern_.size();
    const std::int64_t a = std::int64_t(text_.before.size());
    // The places whose match lies wholly before the gap end at `beforeEnd`;
    // from there to `a` they cross it.
    const std::int64_t beforeEnd = std::max<std::int64_t>(a - m + 1, 0);
    for (;;) {
        // Those found ahead that the last match did not overlap.
        while (aheadNext_ < aheadCount_) {
            const std::int64_t s = ahead_[aheadNext_++];
            if (s >= place_) {
                place_ = s + m;
                return s;
            }
        }
        // place_ is where the next match may start, and scanned_ is how far the text has been
        // looked at. A match can push the first past the second, while a full ahead_ can leave
        // matches waiting between them.
        const std::int64_t from = std::max(place_, scanned_);
        if (from >= limit) {
            // Callers loop until place() reaches their end, so it moves up to the limit even when
            // nothing was found.
            place_ = std::max(place_, limit);
            return -1;
        }
        if (from >= beforeEnd && from < a) {
            // Fewer than size() places across the gap: looked at as a find does.
            const std::int64_t end = std::min(limit, a);
            const std::int64_t found = FindIn(text_, pattern_, from, end, Direction::Forward);
            // Going on one past the match is enough, since place_ keeps the next one from
            // overlapping it.
            scanned_ = found >= 0 ? found + 1 : end;
            if (found >= 0) {
                place_ = found + m;
                return found;
            }
            continue;
        }
        const bool before = from < beforeEnd;
        const std::int64_t base = before ? 0 : a;
        // A batch stays on one side of the gap, because collect reads a single unbroken run of
        // bytes.
        const std::int64_t end = before ? std::min(limit, beforeEnd) : limit;
        const auto* run = reinterpret_cast<const unsigned char*>(
                              before ? text_.before.data() : text_.after.data())
            + (from - base);
        std::int64_t tried = 0;
        aheadCount_ = pattern_.collect(run, end - from, ahead_, Ahead, tried);
        aheadNext_ = 0;
        // collect counts from the start of its run; this turns the results into places in the
        // whole text, and the next turn of the loop hands them out.
        for (int i = 0; i < aheadCount_; ++i)
            ahead_[i] += from;
        scanned_ = from + tried;
    }
}

Halves PartOf(const Halves& text, std::int64_t from, std::int64_t to)
{
    const std::int64_t a = std::int64_t(text.before.size());
    from = std::clamp<std::int64_t>(from, 0, text.size());
    // Clamped to start no lower than `from`, so a reversed range comes out empty.
    to = std::clamp<std::int64_t>(to, from, text.size());
    const auto run = [](std::string_view bytes, std::int64_t lo, std::int64_t hi) {
        return bytes.substr(std::size_t(lo), std::size_t(hi - lo));
    };
    // With 10 bytes before the gap, the part from 4 to 15 is bytes 4 to 9 of the first half and 0
    // to 4 of the second. No text is copied.
    return {run(text.before, std::min(from, a), std::min(to, a)),
        run(text.after, std::max(from, a) - a, std::max(to, a) - a)};
}

void CopyOut(const Halves& text, std::int64_t from, std::int64_t to, char* dest)
{
    // Unlike PartOf this clamps nothing: the range must lie within the text, and `dest` must have
    // room for to - from bytes.
    const std::int64_t a = std::int64_t(text.before.size());
    if (from < a) {
        const std::int64_t end = std::min(to, a);
        std::memcpy(dest, text.before.data() + from, std::size_t(end - from));
        dest += end - from;
        from = end;
    }
    if (from < to)
        std::memcpy(dest, text.after.data() + (from - a), std::size_t(to - from));
}

Replacement CountReplacements(const Halves& text, const Pattern& pattern, std::int64_t from,
    std::int64_t to, std::int64_t withSize, std::int64_t mark,
    const std::function<void(std::int64_t)>& report, std::int64_t reportEvery)
{
    Replacement out;
    const std::int64_t m = pattern.size();
    std::int64_t before = 0;  // matches that end by the mark
    std::int64_t inside = -1;  // the start of the match the mark is inside
    Matches matches(text, pattern, from, to);
    for (std::int64_t until = matches.place(); matches.place() < matches.end();) {
        // Works in stretches of reportEvery places so that progress can be reported between them.
        // The minimum of 1 keeps the limit moving when reportEvery is 0 or less.
        until = std::min(matches.end(), until + std::max<std::int64_t>(reportEvery, 1));
        for (std::int64_t s; (s = matches.next(until)) >= 0;) {
            ++out.matches;
            if (out.first < 0)
                out.first = s;
            out.end = s + m;
            // A match that starts right at the mark counts in neither case, so the mark stays in
            // front of its replacement.
            if (s + m <= mark)
                ++before;
            else if (s < mark)
                inside = s;
        }
        if (report)
            report(matches.place());
    }
    // Negative when the new text is shorter. With 100 bytes, 3 matches of 5 and a replacement of
    // 2, the size is 100 + 3 * -3 = 91.
    const std::int64_t grows = withSize - m;
    out.size = text.size() + out.matches * grows;
    // A mark inside a match moves to the start of its replacement. In that example, with two
    // matches before it, a mark at 50 goes to 44, or to 42 if it is inside a match that starts at
    // 48.
    out.marked = inside >= 0 ? inside + before * grows : mark + before * grows;
    return out;
}

std::int64_t WriteReplaced(const Halves& text, const Pattern& pattern, std::int64_t from,
    std::int64_t to, std::string_view with, std::int64_t size, char* dest,
    const std::function<void(std::int64_t)>& report, std::int64_t reportEvery)
{
    const std::int64_t m = pattern.size();
    const std::int64_t w = std::int64_t(with.size());
    std::int64_t count = 0;
    std::int64_t copied = 0;  // the old text before this is written
    std::int64_t written = 0;
    auto put = [&](std::int64_t upTo) {
        // Tested before the copy, so a size that does not fit the text ends in an exception and
        // not in a write past `dest`.
        if (written + (upTo - copied) > size)
            throw std::length_error("the text is longer than counted");
        CopyOut(text, copied, upTo, dest + written);
        written += upTo - copied;
        copied = upTo;
    };
    // The new text's pages at once, not a fault at a time as it is written,
    // and on every core: the system clears each page it gives.
    const std::size_t parts = size >= (std::int64_t(64) << 20) ? WorkThreads() : 1;
    Parallel(parts, [&](std::size_t part) {
        const std::size_t share = std::size_t(size) / parts;
        // The last part also takes what the division leaves over. Prefault ignores whether the
        // system did as asked, so the copying below does not depend on it.
        Prefault(dest + share * part, part + 1 == parts ? std::size_t(size) - share * part : share);
    });
    Matches matches(text, pattern, from, to);
    if (w == m) {
        // The same length: the text copied whole, at the speed of a copy,
        // and each match written over where it lies.
        if (size != text.size())
            throw std::length_error("the text is not as long as counted");
        // Matches are looked for in the old text and not in `dest`, so bytes already replaced
        // cannot form new ones. With equal lengths each match has the same place in both.
        CopyOut(text, 0, size, dest);
        for (std::int64_t until = matches.place(); matches.place() < matches.end();) {
            until = std::min(matches.end(), until + std::max<std::int64_t>(reportEvery, 1));
            for (std::int64_t s; (s = matches.next(until)) >= 0;) {
                std::memcpy(dest + s, with.data(), with.size());
                ++count;
            }
            if (report)
                report(matches.place());
        }
        return count;
    }
    for (std::int64_t until = matches.place(); matches.place() < matches.end();) {
        until = std::min(matches.end(), until + std::max<std::int64_t>(reportEvery, 1));
        for (std::int64_t s; (s = matches.next(until)) >= 0;) {
            // Writes the old text between the last match and this one; `copied` then jumps over
            // the match, leaving it out. Replacing "ab" by "x" in "abcab" writes "x", "c" and "x".
            put(s);
            if (written + w > size)
                throw std::length_error("the text is longer than counted");
            std::memcpy(dest + written, with.data(), with.size());
            written += w;
            copied = s + m;
            ++count;
        }
        if (report)
            report(matches.place());
    }
    // The rest of the text after the last match, or the whole text if there was none.
    put(text.size());
    // Too long a result has thrown already, so this catches one that falls short and would leave
    // the end of `dest` unwritten.
    if (written != size)
        throw std::length_error("the text is shorter than counted");
    return count;
}

}  // namespace search
