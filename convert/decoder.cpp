#include "convert/convert.h"

#include "convert/append.h"

#include <cstdint>
#include <cstring>

namespace convert {

namespace {

constexpr std::int8_t kNoDigit = -1;

struct DigitTable {
    std::int8_t value[256];
};

// The characters a look collects in each radix, with their values: 0-9 for
// Dec, 0-9 and upper-case A-F for Hex, 0 and 1 for Bin.
constexpr DigitTable MakeDigits(Radix radix)
{
    DigitTable t{};
    for (int c = 0; c < 256; ++c) {
        std::int8_t v = kNoDigit;
        if (c >= '0' && c <= '9')
            v = std::int8_t(c - '0');
        else if (radix == Radix::Hex && c >= 'A' && c <= 'F')
            v = std::int8_t(c - 'A' + 10);
        if (radix == Radix::Bin && v > 1)
            v = kNoDigit;
        t.value[c] = v;
    }
    return t;
}

template <Radix R>
struct Rules;

template <>
struct Rules<Radix::Dec> {
    static constexpr std::size_t kLook = 3;
    // A space ends the look, so that a one-digit code is not joined with the
    // first digit of the code after it.
    static constexpr bool kSpaceEndsLook = true;
    static constexpr int kBase = 10;
    static int Code(int value, int) { return value & 0xFF; }
};

template <>
struct Rules<Radix::Hex> {
    static constexpr std::size_t kLook = 2;
    static constexpr bool kSpaceEndsLook = false;
    static constexpr int kBase = 16;
    // A lone digit is the high one, as HexToByte reads it.
    static int Code(int value, int digits) { return digits == 2 ? value : value << 4; }
};

template <>
struct Rules<Radix::Bin> {
    static constexpr std::size_t kLook = 8;
    static constexpr bool kSpaceEndsLook = false;
    static constexpr int kBase = 2;
    // Fewer than eight bits are the high-order ones, as BinToByte reads them.
    static int Code(int value, int digits) { return value << (8 - digits); }
};

template <Radix R>
constexpr DigitTable kDigits = MakeDigits(R);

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

// Each space starts a look over at most the next kLook positions of the line;
// a position that does not qualify is skipped. Returns the end of the output.
template <Radix R>
char* DecodeInto(const char* s, std::size_t n, char* dst)
{
    using Rule = Rules<R>;
    for (std::size_t p = NextSpace(s, n, 0); p < n;) {
        const std::size_t end = p + 1 + Rule::kLook < n ? p + 1 + Rule::kLook : n;
        std::size_t next = n;  // the first space inside the look, if any
        int value = 0;
        int digits = 0;
        for (std::size_t q = p + 1; q < end; ++q) {
            if (s[q] == ' ') {
                if (next == n)
                    next = q;
                if (Rule::kSpaceEndsLook)
                    break;
                continue;
            }
            const int digit = kDigits<R>.value[static_cast<unsigned char>(s[q])];
            if (digit != kNoDigit) {
                value = value * Rule::kBase + digit;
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

char* DecodeInto(Radix radix, const char* s, std::size_t n, char* dst)
{
    switch (radix) {
    case Radix::Dec:
        return DecodeInto<Radix::Dec>(s, n, dst);
    case Radix::Hex:
        return DecodeInto<Radix::Hex>(s, n, dst);
    case Radix::Bin:
        return DecodeInto<Radix::Bin>(s, n, dst);
    }
    return dst;
}

}  // namespace

void DecodeLine(std::string_view line, Radix radix, std::string& out)
{
    // At most one character per space.
    const char* s = line.data();
    const std::size_t n = line.size();
    detail::AppendWritten(out, CountSpaces(s, n), [&](char* dst) { return DecodeInto(radix, s, n, dst); });
}

std::vector<std::string> DecodeLines(const std::vector<std::string>& lines, Radix radix)
{
    std::vector<std::string> result(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        DecodeLine(lines[i], radix, result[i]);
    return result;
}

}  // namespace convert
