// SPDX-License-Identifier: MIT
#include "convert/rawcodes.h"

#include "convert/digits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace convert {

namespace {

// The fixed number of digits a code is padded to when written. CodeReader also takes its group
// size for Hex and Bin from here.
std::size_t DigitCount(Base base)
{
    switch (base) {
    case Base::Bin:
        return 8;
    case Base::Oct:
        return 3;
    case Base::Dec:
        return 0;  // as many as the value has
    case Base::Hex:
        return 2;
    }
    return 0;
}

std::string Digits(int byte, Base base, bool lowerCase)
{
    const char* const digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    const int radix = int(base);
    std::string text;
    // Builds the text from the last digit forward. The test for an empty text makes 0 give one "0"
    // instead of nothing.
    for (int value = byte; value > 0 || text.empty(); value /= radix)
        text.insert(text.begin(), digits[value % radix]);
    const std::size_t count = DigitCount(base);
    // Pads with zeros on the left: 5 in Bin is "101" and becomes "00000101", 8 in Oct is "10" and
    // becomes "010". A count of 0 leaves Dec as it is.
    if (text.size() < count)
        text.insert(0, count - text.size(), '0');
    return text;
}

// Bounds every affix, because the fixed-size arrays it ends up in are filled without a further
// length check.
std::string_view Capped(std::string_view text)
{
    return text.substr(0, CodeTable::MaxAffix);
}

}  // namespace

// Builds the complete text of all 256 codes once, so that writing a code is only a copy and a step
// by its length.
CodeTable::CodeTable(Base base, bool lowerCase, std::string_view prefix, std::string_view before,
    std::string_view after)
{
    // The bytes after each text must be zero: PutPairs joins two entries with OR, and leftovers
    // would spoil the second one.
    std::memset(entry_, 0, sizeof entry_);
    for (int byte = 0; byte < 256; ++byte) {
        // The pieces stand in the order before, prefix, digits, after. PutOne relies on `before`
        // coming first when it drops leading bytes. An entry row must have room for three capped
        // affixes and eight digits.
        const std::string text = std::string(Capped(before)) + std::string(Capped(prefix))
            + Digits(byte, base, lowerCase) + std::string(Capped(after));
        std::memcpy(entry_[byte], text.data(), text.size());
        length_[byte] = std::uint8_t(text.size());
        longest_ = std::max(longest_, text.size());
    }
    // True only if all 256 texts have the same length. Dec codes differ, "0" against "255", so
    // they take the slower path.
    for (const std::uint8_t length : length_)
        fixed_ = fixed_ && length == longest_;
    for (int byte = 0; byte < 256; ++byte) {
        word_[byte] = 0;
        // The first character goes into the lowest byte whatever the machine's byte order: " 41"
        // becomes 0x313420. Only a little-endian store puts these bytes back in text order.
        for (int k = 0; k < 8; ++k)
            word_[byte] |= std::uint64_t(static_cast<unsigned char>(entry_[byte][k])) << (8 * k);
    }
}

template<std::size_t Copy>
char* CodeTable::PutEach(const unsigned char* in, std::size_t n, char* dst) const
{
    // Stores a fixed number of bytes but steps by the real length, so the next entry overwrites
    // the surplus. After the last entry the surplus remains past the returned end, and the buffer
    // needs room for it.
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(dst, entry_[in[i]], Copy);
        dst += length_[in[i]];
    }
    return dst;
}

template<std::size_t Copy>
char* CodeTable::PutFixed(const unsigned char* in, std::size_t n, char* dst) const
{
    const std::size_t length = longest_;
    // With one length for all entries, each address follows from the index alone and no store has
    // to wait for the length of the one before.
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(dst + i * length, entry_[in[i]], Copy);
    return dst + n * length;
}

// Entries of at most four bytes, two to a store: hex with a space, half the
// stores of one per entry.
char* CodeTable::PutPairs(const unsigned char* in, std::size_t n, char* dst) const
{
    const std::size_t length = longest_;
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        // With length 3 the second entry is shifted by 24 bits and lands right behind the first.
        // Two entries of at most four bytes fill no more than the eight bytes stored.
        const std::uint64_t pair = word_[in[i]] | word_[in[i + 1]] << (8 * length);
        std::memcpy(dst + i * length, &pair, 8);
    }
    for (; i < n; ++i)
        std::memcpy(dst + i * length, entry_[in[i]], 8);
    return dst + n * length;
}

// Writes one code without its first `drop` bytes. CodeLines uses it for the first code of a line,
// which must not begin with the separator.
char* CodeTable::PutOne(unsigned char byte, std::size_t drop, char* dst) const
{
    // drop is at most MaxAffix, so the store stays inside the entry.
    if (longest_ <= 16)
        std::memcpy(dst, entry_[byte] + drop, 16);
    else
        std::memcpy(dst, entry_[byte] + drop, Scratch - MaxAffix);
    return dst + (length_[byte] - drop);
}

char* CodeTable::Put(const unsigned char* in, std::size_t n, char* dst) const
{
    // The shortest store that holds every entry: 8 bytes for the usual
    // notations, so that the loop is as tight as the line encoder's.
    if (fixed_) {
        // On a big-endian machine the joined word would be stored with its characters reversed, so
        // there short entries go through PutFixed.
        if (std::endian::native == std::endian::little && longest_ <= 4)
            return PutPairs(in, n, dst);
        if (longest_ <= 8)
            return PutFixed<8>(in, n, dst);
        if (longest_ <= 16)
            return PutFixed<16>(in, n, dst);
        return PutFixed<Scratch>(in, n, dst);
    }
    if (longest_ <= 8)
        return PutEach<8>(in, n, dst);
    if (longest_ <= 16)
        return PutEach<16>(in, n, dst);
    return PutEach<Scratch>(in, n, dst);
}

// The separator is built into the front of every table entry, so codes inside a line need no extra
// step for it. What stands between two lines is prepared here as one string.
CodeLines::CodeLines(const Notation& notation)
    : table_(notation.base, notation.lowerCase, notation.prefix, Capped(notation.separator), {})
    , separatorLength_(Capped(notation.separator).size())
    , width_(notation.width)
{
    const std::string_view separator = Capped(notation.separator);
    const std::string_view indent = Capped(notation.indent);
    const std::string_view lineBreak = Capped(notation.lineBreak);
    // The separator loses its trailing spaces before a line break: ", " leaves "," at the end of
    // the line. If it is empty or all spaces, find_last_not_of gives npos, and npos + 1 wraps to
    // 0, leaving nothing.
    const std::string joint = std::string(separator.substr(0, separator.find_last_not_of(' ') + 1))
        + std::string(lineBreak) + std::string(indent);
    std::memcpy(first_, indent.data(), indent.size());
    std::memcpy(joint_, joint.data(), joint.size());
    std::memcpy(last_, lineBreak.data(), lineBreak.size());
    firstLength_ = indent.size();
    jointLength_ = joint.size();
    lastLength_ = lineBreak.size();
}

// An upper bound, not the exact length. The two Scratch parts take the surplus of the fixed-size
// stores and the full Scratch bytes that End copies, even when n is 0.
std::size_t CodeLines::Room(std::size_t n) const
{
    // Every code may start a line.
    return n * (table_.longest() + jointLength_) + 2 * CodeTable::Scratch;
}

char* CodeLines::Put(const unsigned char* in, std::size_t n, char* dst)
{
    // Width 0 means no wrapping; the largest size_t stands in for it so that the loop needs no
    // special case.
    const std::size_t width = width_ == 0 ? ~std::size_t(0) : width_;
    while (n > 0) {
        // A full line is not closed until another code arrives, so the break appears only between
        // codes, also when the input comes in pieces. With width 16, 20 bytes give lines of 16 and
        // 4 codes.
        if (onLine_ == 0 || onLine_ == width) {
            // The joint ends with the indent, so it is never shorter than the opening of the first
            // line, and the one length test below serves both.
            const bool first = onLine_ == 0;
            if (jointLength_ <= 16)
                std::memcpy(dst, first ? first_ : joint_, 16);
            else
                std::memcpy(dst, first ? first_ : joint_, CodeTable::Scratch);
            dst += first ? firstLength_ : jointLength_;
            dst = table_.PutOne(*in++, separatorLength_, dst);
            onLine_ = 1;
            --n;
        }
        // The rest of the line in one go. With width 1 the count is 0 and the loop turns straight
        // to the next joint.
        const std::size_t count = std::min(n, width - onLine_);
        dst = table_.Put(in, count, dst);
        onLine_ += count;
        in += count;
        n -= count;
    }
    return dst;
}

char* CodeLines::End(char* dst)
{
    // Without any codes there is no line to close, so empty input gives empty output. Setting the
    // count to 0 lets the next Put open a new text with the indent.
    if (onLine_ > 0) {
        std::memcpy(dst, last_, CodeTable::Scratch);
        dst += lastLength_;
    }
    onLine_ = 0;
    return dst;
}

// Hex and Bin codes may be packed, so they are cut into groups of 2 and 8 digits. Oct and Dec have
// group 0, and there a whole run of digits is one code.
CodeReader::CodeReader(Base base)
    : base_(int(base))
    , group_(base == Base::Hex || base == Base::Bin ? int(DigitCount(base)) : 0)
{
    // Digits are stored as their value, and the other kinds must be negative: Read tells them
    // apart by sign alone.
    for (std::int8_t& kind : kind_)
        kind = Other;
    for (int c = 0; c < 256; ++c) {
        int value = -1;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        // A digit too large for the base stays Other, so an '8' in Oct spoils its run.
        if (value >= 0 && value < base_)
            kind_[c] = std::int8_t(value);
    }
    for (unsigned char c : {' ', '\t', '\v', '\f', ','})
        kind_[c] = Separator;
    kind_[static_cast<unsigned char>('\n')] = LineBreak;
    kind_[static_cast<unsigned char>('\r')] = LineBreak;
    const char prefix = base == Base::Hex ? 'x'
        : base == Base::Bin               ? 'b'
        : base == Base::Oct               ? 'o'
                                          : 0;
    if (prefix) {
        // Overwrites no digit: 'b' is a prefix letter only in Bin, where it is not a digit, and
        // 'x' and 'o' are digits in no base.
        kind_[static_cast<unsigned char>(prefix)] = Prefix;
        kind_[static_cast<unsigned char>(prefix - 'a' + 'A')] = Prefix;
    }
}

void CodeReader::Reset()
{
    run_ = Run();
    at_ = 0;
    places_.Reset();
}

// Closes a run at a separator, a line break or the end of input. In Hex "F" gives 15, while "414"
// has already given 0x41 and its last 4 is reported as skipped. The run is reset, so a second call
// writes nothing.
char* CodeReader::EndRun(Run& run, char* dst)
{
    if (!run.spoiled && run.pending > 0) {
        // A short run is one code; digits after packed codes, a prefix with
        // no digits or a value over 255 are none.
        if (run.digits > 0 && !run.coded && run.value <= 255)
            *dst++ = char(run.value);
        else
            places_.Skip(run.pendingAt, run.pendingFirst, std::uint64_t(run.pending));
    }
    run = Run();
    return dst;
}

// Reads one piece of the input and may be called again with the next, as an unfinished run is kept
// in between. Each byte written uses up at least one character, so at most n bytes come out; End
// can add one more.
char* CodeReader::Read(const char* text, std::size_t n, char* dst)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    // Group 0 becomes a count far beyond any sensible run, so Oct and Dec codes are finished by
    // EndRun alone.
    const int group = group_ == 0 ? 1 << 30 : group_;
    const int base = base_;
    Run run = run_;
    for (std::size_t i = 0; i < n; ++i) {
        // Only entered with no digit waiting, otherwise the pairs would be cut one digit off.
        if (group == 2 && run.pending == 0 && !run.spoiled) {
            // Hex codes two digits at a time, packed or apart, while they
            // last: what xxd -p and the encoder write.
            while (i + 1 < n) {
                const int high = kind_[in[i]], low = kind_[in[i + 1]];
                if ((high | low) < 0)
                    break;
                *dst++ = char(high << 4 | low);
                // Remembers that this run has given a code, so that a single digit left over is
                // not taken for a short code. A separator clears this with the rest of the run.
                run.coded = true;
                i += 2;
                if (i < n && kind_[in[i]] == Separator) {
                    run = Run();
                    ++i;
                }
            }
            if (i >= n)
                break;
        }
        const unsigned char c = in[i];
        const int kind = kind_[c];
        if (kind >= 0) {
            if (run.spoiled) {
                places_.Skip(at_ + i, c);
                continue;
            }
            // Counts the characters not yet turned into a code, prefix included. The position is
            // absolute because the run may have begun in an earlier piece.
            if (run.pending++ == 0) {
                run.pendingAt = at_ + i;
                run.pendingFirst = c;
            }
            // Past 255 the value stays 256, which no code has.
            run.value = std::min(run.value * base + kind, 256);
            if (++run.digits == group) {
                *dst++ = char(run.value);
                run.value = run.digits = run.pending = 0;
                run.coded = true;
            }
            continue;
        }
        if (kind == Separator || kind == LineBreak) {
            // A code cannot continue over a line break. The rest of the run is reported before the
            // break, which keeps the reports in text order.
            dst = EndRun(run, dst);
            if (kind == LineBreak)
                places_.Break(at_ + i, c);
            continue;
        }
        // A prefix is a 0 alone at the start of a run and the letter after it.
        if (kind == Prefix && !run.spoiled && !run.prefixed && !run.coded && run.digits == 1
            && run.value == 0) {
            run.prefixed = true;
            // The 0 was not a digit of the code but still counts as pending: "0x41" gives 0x41,
            // while "0x" alone is skipped as two characters.
            run.digits = 0;
            ++run.pending;
            continue;
        }
        // Any other character spoils the run up to the next separator. Codes already written stay;
        // the later digits are skipped one by one.
        if (!run.spoiled) {
            // What the run holds but has not given out is skipped with it.
            if (run.pending > 0)
                places_.Skip(run.pendingAt, run.pendingFirst, std::uint64_t(run.pending));
            run.pending = 0;
            run.spoiled = true;
        }
        places_.Skip(at_ + i, c);
    }
    run_ = run;
    at_ += n;
    return dst;
}

char* CodeReader::End(char* dst)
{
    return EndRun(run_, dst);
}

// A distance of look_ + 1 means that no space is near enough to matter. It is computed from look_,
// so look_ must be declared before sinceSpace_ in the class.
SkipCounter::SkipCounter(Radix radix)
    : masks_(&SkipCounter::MasksOf)
    , radix_(radix)
    , look_(unsigned(DecodeLook(radix)))
    , sinceSpace_(look_ + 1)
{
#if defined(__x86_64__)
    // Asked at run time, so the same program also runs on processors without AVX2. Both functions
    // must give identical masks.
    if (__builtin_cpu_supports("avx2"))
        masks_ = &SkipCounter::MasksAvx2;
#endif
}

void SkipCounter::Reset()
{
    sinceSpace_ = look_ + 1;
    afterCr_ = false;
    at_ = 0;
    line_ = 1;
    lineStart_ = 0;
    skipped_ = Skipped();
}

#if defined(__x86_64__)
// As MasksOf, 32 bytes a step where the processor can.
__attribute__((target("avx2"))) SkipCounter::Masks SkipCounter::MasksAvx2(
    const unsigned char* word, Radix radix)
{
    // No lambdas: they would not take the function's target.
    Masks m {};
    for (int at = 0; at < 64; at += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + at));
        const __m256i zero = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('0'));
        const __m256i one = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('1'));
        // Signed bytes: those of 128 and above are below '0' and no digit.
        const __m256i decimal = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('0' - 1)),
            _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), v));
        const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('A' - 1)),
            _mm256_cmpgt_epi8(_mm256_set1_epi8('F' + 1), v));
        const __m256i digit = radix == Radix::Bin ? _mm256_or_si256(zero, one)
            : radix == Radix::Dec                 ? decimal
                                                  : _mm256_or_si256(decimal, letter);
        const auto shifted = [](int mask, int by) {
            // The mask has bit 31 set when the last byte matches, which makes the int negative.
            // Without the unsigned cast, widening would set all the upper 32 bits.
            return std::uint64_t(std::uint32_t(mask)) << by;
        };
        m.space |= shifted(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))), at);
        m.lf |= shifted(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))), at);
        m.cr |= shifted(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))), at);
        m.digit |= shifted(_mm256_movemask_epi8(digit), at);
    }
    return m;
}
#endif

SkipCounter::Masks SkipCounter::MasksOf(const unsigned char* word, Radix radix)
{
    // Bit k of each mask stands for byte k. All 64 bytes are read, so a shorter rest has to be
    // copied into a full block first.
    Masks m {};
#if defined(__SSE2__)
    const auto bits = [](__m128i v, int at) {
        return std::uint64_t(std::uint16_t(_mm_movemask_epi8(v))) << at;
    };
    for (int at = 0; at < 64; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word + at));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        // Signed bytes: those of 128 and above are below '0' and no digit.
        const auto within = [&](char low, char high) {
            return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(low - 1))),
                _mm_cmplt_epi8(v, _mm_set1_epi8(char(high + 1))));
        };
        m.space |= bits(is(' '), at);
        m.lf |= bits(is('\n'), at);
        m.cr |= bits(is('\r'), at);
        const __m128i digit = radix == Radix::Bin ? _mm_or_si128(is('0'), is('1'))
            : radix == Radix::Dec                 ? within('0', '9')
                                  : _mm_or_si128(within('0', '9'), within('A', 'F'));
        m.digit |= bits(digit, at);
    }
#else
    for (int at = 0; at < 64; ++at) {
        const unsigned char c = word[at];
        const std::uint64_t bit = std::uint64_t(1) << at;
        m.space |= c == ' ' ? bit : 0;
        m.lf |= c == '\n' ? bit : 0;
        m.cr |= c == '\r' ? bit : 0;
        const bool decimal = c >= '0' && c <= '9';
        const bool digit = radix == Radix::Dec ? decimal
            : radix == Radix::Hex              ? decimal || (c >= 'A' && c <= 'F')
                                               : c == '0' || c == '1';
        m.digit |= digit ? bit : 0;
    }
#endif
    return m;
}

// A digit is read when the nearest space before it on its line is at most a
// look away: that space's look reaches it, and no look of an earlier space
// reads a digit the later one does not (in Dec a space ends a look).
void SkipCounter::ScanWord(const unsigned char* word, unsigned count)
{
    const Masks m = masks_(word, radix_);
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. The count must be at
    // least 1.
    const std::uint64_t valid = count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    const std::uint64_t space = m.space & valid, lf = m.lf & valid, cr = m.cr & valid;
    const std::uint64_t breaks = lf | cr;
    // The 64 bytes before this word, as far as the looks need them: the
    // last space, if it is near and no break came after it.
    using Wide = unsigned __int128;
    // Bit 63 is the last byte before this word, so a distance of 0 sets bit 63. The word itself
    // takes the upper half, and looks cross the boundary by a plain shift.
    const Wide before = sinceSpace_ <= look_ ? Wide(1) << (63 - sinceSpace_) : 0;
    const Wide spaces = Wide(space) << 64 | before;
    const Wide notBreaks = ~(Wide(breaks) << 64);
    // Reached by a look: a space at most d positions before, no break between.
    const Wide first = spaces << 1;
    Wide reached = first;
    // Each round carries the reach one byte further and drops it at a break. In Hex, " 414"
    // reaches the first two digits and the last 4 counts as skipped.
    for (unsigned d = 1; d < look_; ++d)
        reached = first | ((reached & notBreaks) << 1);
    const std::uint64_t read = std::uint64_t(reached >> 64) & m.digit;
    const std::uint64_t skipped = valid & ~(space | breaks | read);
    // A LF right after a CR is part of its break.
    const std::uint64_t newLines = breaks & ~(lf & (cr << 1 | std::uint64_t(afterCr_)));

    if (skipped != 0) {
        // Only the first skipped byte has its place recorded. This must happen before line_ and
        // lineStart_ move on, as both still describe the start of the word.
        if (skipped_.count == 0) {
            const unsigned q = unsigned(__builtin_ctzll(skipped));
            const std::uint64_t earlier = (std::uint64_t(1) << q) - 1;
            skipped_.line = line_ + std::uint64_t(__builtin_popcountll(newLines & earlier));
            const std::uint64_t lastBreak = breaks & earlier;
            const std::uint64_t start =
                lastBreak ? at_ + 64 - unsigned(__builtin_clzll(lastBreak)) : lineStart_;
            // Columns count from 1. With the last break at bit 9 the line starts at bit 10, and a
            // skipped byte at bit 12 is in column 3.
            skipped_.column = at_ + q - start + 1;
            skipped_.first = word[q];
        }
        skipped_.count += std::uint64_t(__builtin_popcountll(skipped));
    }
    line_ += std::uint64_t(__builtin_popcountll(newLines));
    if (breaks)
        lineStart_ = at_ + 64 - unsigned(__builtin_clzll(breaks));
    const unsigned last = count - 1;
    afterCr_ = (cr >> last) & 1;
    // __builtin_clzll is undefined for 0, so an empty mask is caught first.
    const std::uint64_t lastSpace = space ? 63 - unsigned(__builtin_clzll(space)) : 0;
    const std::uint64_t lastBreakAt = breaks ? 63 - unsigned(__builtin_clzll(breaks)) : 0;
    // A break after the last space cancels it, since looks do not cross lines. With neither in the
    // word the old distance grows by the word's length, capped so that it cannot overflow.
    if (space && (!breaks || lastSpace > lastBreakAt))
        sinceSpace_ = std::min(unsigned(last - lastSpace), look_ + 1);
    else if (breaks)
        sinceSpace_ = look_ + 1;
    else
        sinceSpace_ = std::min(sinceSpace_ + count, look_ + 1);
    at_ += count;
}

void SkipCounter::Scan(const char* text, std::size_t n)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    for (; n >= 64; in += 64, n -= 64)
        ScanWord(in, 64);
    if (n > 0) {
        // The zero padding is never counted, because ScanWord masks off everything from `count`
        // on. The state carries over, so the text may be cut into pieces anywhere.
        unsigned char word[64] = {};
        std::memcpy(word, in, n);
        ScanWord(word, unsigned(n));
    }
}

}  // namespace convert
