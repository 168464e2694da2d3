// SPDX-License-Identifier: MIT
#pragma once
// Codes of every byte, CR and LF included, in the notations other tools write
// and read: four radixes (octal too), either case, a prefix, a separator,
// so many codes to a line; and the reading back of such codes wherever they
// stand, packed or apart, with what could not be read counted. Also the count
// of what the line decoder passes over. None of this is the window's
// conversion, which convert.h keeps as it is. Standard library only.

#include "convert/convert.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace convert {

enum class Base { Bin = 2, Oct = 8, Dec = 10, Hex = 16 };

// The code texts of all 256 bytes, each between two fixed strings: `before`,
// the prefix, the digits and `after`. Hex is two digits, Bin eight, Oct
// three, Dec without leading zeros.
class CodeTable {
public:
    // The longest `before`, prefix or `after` a table takes.
    static constexpr std::size_t MaxAffix = 16;
    // What Put may write past the end of what it returns.
    static constexpr std::size_t Scratch = 64;

    CodeTable(Base base, bool lowerCase, std::string_view prefix, std::string_view before,
        std::string_view after);

    // Writes the entries of `n` bytes at `dst` and returns their end; `dst`
    // needs n * longest() + Scratch bytes of room.
    char* Put(const unsigned char* in, std::size_t n, char* dst) const;
    // Writes the entry of one byte without its first `drop` bytes.
    char* PutOne(unsigned char byte, std::size_t drop, char* dst) const;
    std::size_t longest() const { return longest_; }

private:
    template<std::size_t Copy>
    char* PutEach(const unsigned char* in, std::size_t n, char* dst) const;
    template<std::size_t Copy>
    char* PutFixed(const unsigned char* in, std::size_t n, char* dst) const;
    char* PutPairs(const unsigned char* in, std::size_t n, char* dst) const;

    // Every entry padded with zeros to a fixed size, so that one store of a
    // fixed size copies it, and the step after it is its real length.
    alignas(16) char entry_[256][Scratch];
    std::uint8_t length_[256];
    // The first eight bytes of each entry read as a little-endian word, so
    // that two short entries join into one store.
    std::uint64_t word_[256];
    std::size_t longest_ = 0;
    // Every entry is as long as the longest (all but Dec): the places of
    // the stores do not wait on each other.
    bool fixed_ = true;
};

// Codes in lines of a fixed count: codes apart by `separator` on a line, each
// line begun by `indent` and ended by `lineBreak`, where the separator loses
// its trailing spaces (", " ends a line as ","); after the last code there is
// no separator. Works on a text that comes in pieces.
struct Notation {
    Base base = Base::Hex;
    bool lowerCase = false;
    std::string prefix;
    std::string separator = " ";
    std::string indent;
    std::string lineBreak = "\r\n";
    std::size_t width = 16;  // codes to a line; 0 puts them all on one line
};

class CodeLines {
public:
    explicit CodeLines(const Notation& notation);

    // The room Put needs for `n` bytes.
    std::size_t Room(std::size_t n) const;
    // Writes the codes of `n` bytes, on from where the last call stopped.
    char* Put(const unsigned char* in, std::size_t n, char* dst);
    // Ends the last line if it holds codes; the next Put starts a line.
    // Writes at most Room(0) bytes.
    char* End(char* dst);

private:
    // Each entry is the separator and then the code, so that nothing written
    // needs to be taken back: the first code of a line drops its separator.
    CodeTable table_;
    // Written with stores of a fixed size, as the entries are: the indent
    // that starts a text's first line, what goes between the last code of a
    // line and the first of the next (the separator without its trailing
    // spaces, the line break, the indent), and the break after the last.
    char first_[CodeTable::Scratch] = {};
    char joint_[CodeTable::Scratch] = {};
    char last_[CodeTable::Scratch] = {};
    std::size_t firstLength_, jointLength_, lastLength_;
    std::size_t separatorLength_;
    std::size_t width_;
    std::size_t onLine_ = 0;  // codes on the line not yet ended
};

// What a decode passed over in one text: how many bytes, and the first of
// them with its place, line and column counted from 1 (CR LF, a lone CR and
// a lone LF each end a line).
struct Skipped {
    std::uint64_t count = 0;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    unsigned char first = 0;
};

// Where each byte of a text that comes in pieces stands, for the first byte
// skipped: only line breaks move it on, so the hot loops pay nothing for it.
class Places {
public:
    void Break(std::uint64_t at, unsigned char c)
    {
        if (!(c == '\n' && lastCr_ == at))
            ++line_;
        if (c == '\r')
            lastCr_ = at + 1;
        lineStart_ = at + 1;
    }
    void Skip(std::uint64_t at, unsigned char c, std::uint64_t count = 1)
    {
        if (skipped_.count == 0) {
            skipped_.line = line_;
            skipped_.column = at - lineStart_ + 1;
            skipped_.first = c;
        }
        skipped_.count += count;
    }
    const Skipped& skipped() const { return skipped_; }
    void Reset() { *this = Places(); }

private:
    Skipped skipped_;
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;
    std::uint64_t lastCr_ = ~std::uint64_t(0);  // the place after the last CR
};

// Codes read anywhere in a text: runs of digits between separators (spaces,
// tabs, commas, line breaks), each with or without a prefix (0x for Hex, 0b
// for Bin, 0o for Oct), hex digits in either case. A Hex or Bin run of more
// digits than one code has is read as codes packed two or eight digits each,
// as xxd -p writes them; a shorter run is one code ("A" is 10). A Dec or Oct
// run is one code, leading zeros allowed ("0110" is octal 72). What cannot
// be read is passed over and counted: a run holding anything but digits, a
// value over 255, the digits left over after packed codes, a prefix alone.
class CodeReader {
public:
    explicit CodeReader(Base base);

    // Writes the bytes of the codes in [in, in + n), on from where the last
    // call stopped, and returns their end: at most n bytes.
    char* Read(const char* in, std::size_t n, char* dst);
    // The end of a text: a code it cuts off ends here. Writes at most a byte.
    char* End(char* dst);
    // What the text read so far passed over; End does not clear it.
    const Skipped& skipped() const { return places_.skipped(); }
    // A new text: counts and places start afresh.
    void Reset();

private:
    // The run of digits being read, kept in locals while a piece is read:
    // the bytes written through `dst` could otherwise be any member.
    struct Run {
        int value = 0;
        int digits = 0;  // of the code being read
        bool coded = false;  // the run has given a code
        bool spoiled = false;
        bool prefixed = false;
        int pending = 0;  // bytes of the run not yet given out as a code or skipped
        std::uint64_t pendingAt = 0;
        unsigned char pendingFirst = 0;
    };
    char* EndRun(Run& run, char* dst);

    enum Kind : std::int8_t { Separator = -1, LineBreak = -2, Prefix = -3, Other = -4 };
    std::int8_t kind_[256];  // a digit's value, or a Kind
    int base_;
    int group_;  // the digits of one packed code; 0 where runs do not pack
    Run run_;
    std::uint64_t at_ = 0;  // the place of in[0]
    Places places_;
};

// The bytes that the line decoder (DecodeLines) reads no code from: every
// byte but the spaces and line breaks that is not a digit of the radix
// within one look after a space. Counted beside the decoding, which stays as
// it is.
class SkipCounter {
public:
    explicit SkipCounter(Radix radix);
    void Scan(const char* in, std::size_t n);
    const Skipped& skipped() const { return skipped_; }
    void Reset();

private:
    // 64 bytes at a time, each kind of byte a bit mask, so that counting
    // costs little beside the decoding itself.
    struct Masks {
        std::uint64_t space, lf, cr, digit;
    };
    using MasksFunction = Masks (*)(const unsigned char* word, Radix radix);
    static Masks MasksOf(const unsigned char* word, Radix radix);
#if defined(__x86_64__)
    static Masks MasksAvx2(const unsigned char* word, Radix radix);
#endif
    void ScanWord(const unsigned char* word, unsigned count);

    MasksFunction masks_;
    Radix radix_;
    unsigned look_;
    unsigned sinceSpace_;  // positions since the last space of the line, at most look_ + 1
    bool afterCr_ = false;
    std::uint64_t at_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;
    Skipped skipped_;
};

}  // namespace convert
