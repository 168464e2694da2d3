// SPDX-License-Identifier: MIT
#include "convert/convert.h"

#include "convert/append.h"
#include "convert/digits.h"

#include <cstring>

namespace convert {

namespace {

using detail::DigitTable;

// What a look collects in each radix: its digits (Dec 0-9, Hex 0-9 and
// upper-case A-F, Bin 0 and 1), over at most one code text's positions, and
// how the digits collected make the code.
template<Radix R>
struct Rules;

template<>
struct Rules<Radix::Dec> {
    static constexpr const DigitTable& Digits = detail::DecDigits;
    // A space ends the look, so that a one-digit code is not joined with the
    // first digit of the code after it.
    static constexpr bool SpaceEndsLook = true;
    static int Code(int value, int) { return value & 0xFF; }
};

template<>
struct Rules<Radix::Hex> {
    static constexpr const DigitTable& Digits = detail::HexDigits;
    static constexpr bool SpaceEndsLook = false;
    // A lone digit is the high one, its missing low digit counting as 0
    // (HexToByte gives the same for a one-digit text).
    static int Code(int value, int digits) { return digits == 2 ? value : value << 4; }
};

template<>
struct Rules<Radix::Bin> {
    static constexpr const DigitTable& Digits = detail::BinDigits;
    static constexpr bool SpaceEndsLook = false;
    // Fewer than eight bits are the high-order ones (BinToByte gives the same
    // for a short text).
    static int Code(int value, int digits) { return value << (8 - digits); }
};

std::size_t CountSpaces(const char* s, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += s[i] == ' ';
    return count;
}

// The first space at or after `from`, or n.
std::size_t NextSpace(const char* s, std::size_t n, std::size_t from)
{
    if (from >= n)
        return n;
    if (s[from] == ' ')  // the usual case in code text
        return from;
    const void* space = std::memchr(s + from, ' ', n - from);
    return space ? std::size_t(static_cast<const char*>(space) - s) : n;
}

// Each space before `starts` starts a look over at most the next `look`
// positions of the text; a position that does not qualify is skipped.
// Returns the end of the output.
template<Radix R>
char* DecodeInto(const char* s, std::size_t n, std::size_t starts, char* dst)
{
    using Rule = Rules<R>;
    constexpr std::size_t look = DecodeLook(R);
    for (std::size_t p = NextSpace(s, n, 0); p < starts;) {
        if constexpr (R == Radix::Hex) {
            // The codes as the encoder writes them, two digits and the next
            // space, go without the general look, four at a time while they
            // last.
            const auto digit = [&](std::size_t q) {
                return detail::DigitValue(Rule::Digits, s[q]);
            };
            while (p + 9 < starts && p + 12 < n && s[p + 3] == ' ' && s[p + 6] == ' '
                && s[p + 9] == ' ' && s[p + 12] == ' ') {
                const int h0 = digit(p + 1), l0 = digit(p + 2), h1 = digit(p + 4),
                          l1 = digit(p + 5), h2 = digit(p + 7), l2 = digit(p + 8),
                          h3 = digit(p + 10), l3 = digit(p + 11);
                if ((h0 | l0 | h1 | l1 | h2 | l2 | h3 | l3) < 0)
                    break;
                dst[0] = char(h0 << 4 | l0);
                dst[1] = char(h1 << 4 | l1);
                dst[2] = char(h2 << 4 | l2);
                dst[3] = char(h3 << 4 | l3);
                dst += 4;
                p += 12;
            }
            while (p < starts && p + 3 < n && s[p + 3] == ' ') {
                const int high = detail::DigitValue(Rule::Digits, s[p + 1]);
                const int low = detail::DigitValue(Rule::Digits, s[p + 2]);
                if ((high | low) < 0)
                    break;
                *dst++ = char(high << 4 | low);
                p += 3;
            }
            if (p >= starts)
                break;
        }
        const std::size_t end = p + 1 + look < n ? p + 1 + look : n;
        std::size_t next = n;  // the first space inside the look, if any
        int value = 0;
        int digits = 0;
        for (std::size_t q = p + 1; q < end; ++q) {
            if (s[q] == ' ') {
                if (next == n)
                    next = q;
                if (Rule::SpaceEndsLook)
                    break;
                continue;
            }
            const int digit = detail::DigitValue(Rule::Digits, s[q]);
            if (digit != detail::NoDigit) {
                value = value * Rule::Digits.base + digit;
                ++digits;
            }
        }
        if (digits)
            *dst++ = char(Rule::Code(value, digits));
        // Positions before `end` were all seen, so the next space is `next`
        // or lies at or after `end`.
        p = next < n ? next : NextSpace(s, n, end);
    }
    return dst;
}

}  // namespace

char* DecodeLineTo(std::string_view text, std::size_t starts, Radix radix, char* dst)
{
    const char* s = text.data();
    const std::size_t n = text.size();
    starts = starts < n ? starts : n;
    switch (radix) {
    case Radix::Dec:
        return DecodeInto<Radix::Dec>(s, n, starts, dst);
    case Radix::Hex:
        return DecodeInto<Radix::Hex>(s, n, starts, dst);
    case Radix::Bin:
        return DecodeInto<Radix::Bin>(s, n, starts, dst);
    }
    return dst;
}

void DecodeLine(std::string_view line, Radix radix, std::string& out)
{
    // At most one character per space.
    const char* s = line.data();
    const std::size_t n = line.size();
    detail::AppendWritten(
        out, CountSpaces(s, n), [&](char* dst) { return DecodeLineTo(line, n, radix, dst); });
}

std::vector<std::string> DecodeLines(const std::vector<std::string>& lines, Radix radix)
{
    std::vector<std::string> result(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        DecodeLine(lines[i], radix, result[i]);
    return result;
}

}  // namespace convert
