// SPDX-License-Identifier: MIT
#pragma once
// Finding a string of bytes in a text held as the two runs of a gap buffer,
// without copying the text: each run is scanned where it lies, and only the
// few places where a match would straddle the gap are looked at through a
// copy of the bytes around it.
//
// A scan tests three bytes of the pattern, the rarest ones, at every
// starting place, 64 places at a time in a loop without a branch, which the
// compiler turns into vector compares, and compares the whole pattern only
// where all three agree; so it runs near the speed memory gives bytes, with
// or without case. Without case a probe byte matches either of its letter's
// two bytes, which Windows-1251 never exceeds; a table under which more than
// two bytes match one is still obeyed, by a plain loop where it must.
//
// A Find goes round the text once from a place, in steps of a bounded number
// of starting places, so that its caller can run it in slices between other
// work and stop it between two steps.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TextBuffer;

namespace search {

// For each byte, the byte it is compared as; a caseless find maps each
// letter of both cases to one of them.
using FoldTable = std::array<unsigned char, 256>;

// The text: the bytes of `before`, then those of `after`.
struct Halves {
    std::string_view before;
    std::string_view after;
    std::int64_t size() const { return std::int64_t(before.size() + after.size()); }
};
Halves HalvesOf(const TextBuffer& text);

enum class Direction { Forward, Backward };

class Pattern {
public:
    // `fold` null: bytes match only themselves. Otherwise a byte of the text
    // matches one of the pattern when the table maps both to the same byte.
    explicit Pattern(std::string_view bytes, const FoldTable* fold = nullptr);

    std::int64_t size() const { return std::int64_t(bytes_.size()); }
    bool empty() const { return bytes_.empty(); }

    // Does the pattern match at `at`, which has size() bytes?
    bool matchesAt(const unsigned char* at) const;
    // The first (Forward) or the last (Backward) of the `starts` places from
    // `text` at which the pattern matches, or -1. `text` holds starts - 1 +
    // size() bytes.
    std::int64_t scan(const unsigned char* text, std::int64_t starts, Direction direction) const;
    // Every place of the `starts` from `text` at which the pattern matches,
    // in order, overlapping or not, into `out` until `room` are there:
    // returns how many, and in `tried` the places looked at (all of them,
    // or those up to the last one given when `out` filled). For a walk over
    // many matches, each of which a scan would start again from.
    int collect(const unsigned char* text, std::int64_t starts, std::int64_t* out, int room,
        std::int64_t& tried) const;

private:
    std::int64_t scanPlain(
        const unsigned char* text, std::int64_t starts, Direction direction) const;
    template<bool Pairs>
    int collectProbed(const unsigned char* text, std::int64_t starts, std::int64_t* out, int room,
        std::int64_t& tried) const;
    template<bool Pairs>
    std::int64_t scanProbed(
        const unsigned char* text, std::int64_t starts, Direction direction) const;
    // The two above built for processors with wider vectors, and the form
    // this processor takes.
    template<bool Pairs>
    std::int64_t scanWide(
        const unsigned char* text, std::int64_t starts, Direction direction) const;
    template<bool Pairs>
    std::int64_t scanEither(
        const unsigned char* text, std::int64_t starts, Direction direction) const;
    template<bool Pairs>
    int collectWide(const unsigned char* text, std::int64_t starts, std::int64_t* out, int room,
        std::int64_t& tried) const;
    template<bool Pairs>
    int collectEither(const unsigned char* text, std::int64_t starts, std::int64_t* out, int room,
        std::int64_t& tried) const;

    std::string bytes_;  // as the table maps them
    FoldTable fold_ {};
    bool caseless_ = false;
    // The bytes tested first, at three places of the pattern (or fewer,
    // repeated): for each, the (at most two) bytes of the text that match.
    static constexpr int Probes = 3;
    struct Probe {
        std::int64_t at = 0;
        unsigned char bytes[2] = {};
    };
    // Whether each probe's byte is there for a match starting at `s`: 1 or
    // 0, with no branch, so that a loop over a block is vector compares.
    template<bool Pairs>
    struct ProbeTest {
        ProbeTest(const unsigned char* text, const Probe (&probes)[Probes])
            : p(text + probes[0].at)
            , q(text + probes[1].at)
            , r(text + probes[2].at)
            , a0(probes[0].bytes[0])
            , a1(probes[0].bytes[1])
            , b0(probes[1].bytes[0])
            , b1(probes[1].bytes[1])
            , c0(probes[2].bytes[0])
            , c1(probes[2].bytes[1])
        {
        }
        static unsigned char is(unsigned char c, unsigned char x, unsigned char y)
        {
            if constexpr (Pairs)
                return (c == x) | (c == y);
            else
                return c == x;
        }
        unsigned char operator()(std::int64_t s) const
        {
            return is(p[s], a0, a1) & is(q[s], b0, b1) & is(r[s], c0, c1);
        }
        const unsigned char *p, *q, *r;
        unsigned char a0, a1, b0, b1, c0, c1;
    };
    bool filtered_ = false;
    bool paired_ = false;  // some probe matches two bytes
    Probe probes_[Probes];
};

// The first (Forward) or the last (Backward) place in [from, to) at which a
// match of `pattern` starts and ends inside the text, or -1.
std::int64_t FindIn(const Halves& text, const Pattern& pattern, std::int64_t from, std::int64_t to,
    Direction direction);

// One find round the whole text. Forward: the first match that starts at
// `origin` or after it, else, having wrapped, the first one before it.
// Backward: the last match that ends at `origin` or before it, else, having
// wrapped, the last one after that. Every starting place is tried once.
class Find {
public:
    enum class State { Running, Found, NotFound };

    Find(Pattern pattern, Direction direction, std::int64_t origin, std::int64_t textSize);

    // Tries at most `starts` more places (at least one) in `text`, which
    // must be the text of the constructor, unchanged.
    State step(const Halves& text, std::int64_t starts);

    State state() const { return state_; }
    std::int64_t matchStart() const { return match_; }
    std::int64_t matchLength() const { return pattern_.size(); }
    // The match was found after going past the end (or, backward, the
    // start) of the text.
    bool wrapped() const { return leg_ == 1 && state_ == State::Found; }
    // Of all the places to try, the share tried, 0 to 1.
    double progress() const;

private:
    void startLeg(int leg);

    Pattern pattern_;
    Direction direction_;
    std::int64_t origin_;
    std::int64_t size_;
    State state_ = State::Running;
    std::int64_t match_ = -1;
    int leg_ = 0;  // 0 from the origin to the end (start), 1 the rest
    std::int64_t from_ = 0;  // the places of this leg not yet tried
    std::int64_t to_ = 0;
    std::int64_t tried_ = 0;
    std::int64_t total_ = 0;
};

// The matches of a pattern that lie wholly in [from, to), taken left to
// right, each starting where the one before ends or after it, as sed takes
// them; the walk goes as far as its caller asks at a time, so that a long
// one can report and stop between two of its calls.
class Matches {
public:
    Matches(const Halves& text, const Pattern& pattern, std::int64_t from, std::int64_t to);

    // The start of the next match that starts before `until`, or -1 once
    // none does (the places before `until` then all tried).
    std::int64_t next(std::int64_t until);
    // The first place not yet tried.
    std::int64_t place() const { return place_; }
    // One past the last place a match may start at.
    std::int64_t end() const { return last_; }

private:
    const Halves& text_;
    const Pattern& pattern_;
    std::int64_t place_;
    std::int64_t last_;
    // Matches found ahead by one scan, overlapping ones among them, all
    // before `scanned_`, up to which every place was looked at.
    static constexpr int Ahead = 256;
    std::int64_t ahead_[Ahead];
    int aheadCount_ = 0;
    int aheadNext_ = 0;
    std::int64_t scanned_;
};

// Bytes [from, to) of `text` into `dest`.
void CopyOut(const Halves& text, std::int64_t from, std::int64_t to, char* dest);
// Bytes [from, to) of `text` as a text of their own, where they lie.
Halves PartOf(const Halves& text, std::int64_t from, std::int64_t to);

// The text with every match that lies wholly in [from, to) replaced by
// `with`, made in two passes: one counts the matches, so that the new text
// is allocated once at its size, and the other writes it, the bytes between
// the matches copied straight from the two runs where they lie (a
// replacement as long as what it replaces needs only the second). Each pass calls `report(place)`
// now and then with the place reached, which may stop it by throwing.
// Places tried between two reports by default: a few milliseconds of a scan.
constexpr std::int64_t ReportPlaces = std::int64_t(16) << 20;
struct Replacement {
    std::int64_t matches = 0;
    std::int64_t size = 0;  // of the new text
    // Where `mark` of the old text lies in the new one; a place inside a
    // match goes to the start of what replaced it.
    std::int64_t marked = 0;
    // Where the first match starts and the last one ends, -1 without any:
    // all that changes lies between.
    std::int64_t first = -1;
    std::int64_t end = -1;
};
Replacement CountReplacements(const Halves& text, const Pattern& pattern, std::int64_t from,
    std::int64_t to, std::int64_t withSize, std::int64_t mark = 0,
    const std::function<void(std::int64_t)>& report = {}, std::int64_t reportEvery = ReportPlaces);
// Writes the new text, `size` bytes as CountReplacements said, into `dest`;
// returns the matches replaced.
std::int64_t WriteReplaced(const Halves& text, const Pattern& pattern, std::int64_t from,
    std::int64_t to, std::string_view with, std::int64_t size, char* dest,
    const std::function<void(std::int64_t)>& report = {}, std::int64_t reportEvery = ReportPlaces);

}  // namespace search
