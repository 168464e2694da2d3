// SPDX-License-Identifier: MIT
#include "codepage/cp1251.h"

#include <array>
#include <cstdint>

namespace cp1251 {

namespace {

// The upper half of the code page. 0x98 is undefined there; it keeps the
// control code point of the same value so that every byte has a character.
constexpr std::array<char16_t, 128> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Bytes below 0x80 pass through as ASCII and the rest index the upper table, so `b` must be below
// 256. 0xC0 reads entry 0x40, which is U+0410.
constexpr char16_t RealChar(unsigned b)
{
    return b < 0x80 ? char16_t(b) : UpperHalf[b - 0x80];
}

// Each replacement symbol must be a character that RealChar gives to no byte. Otherwise two bytes
// would share one pane character and the reverse table could give back only one of them.
constexpr char16_t PaneChar(unsigned b)
{
    // CR and LF are replaced too: 0x0A shows as U+240A. A real "\n" in pane text therefore has no
    // byte, and FromPane would write '?' for it.
    if (b < 0x20 && b != '\t')
        return char16_t(0x2400 + b);
    if (b == 0x7F)
        return 0x2421;
    if (b == 0x98)
        return 0xFFFD;
    return RealChar(b);
}

// Runs at compile time, so both tables are ready before any static initialiser that might use
// them.
constexpr std::array<char16_t, 256> MakeTable(char16_t (*map)(unsigned))
{
    std::array<char16_t, 256> t {};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = map(b);
    return t;
}

constexpr std::array<char16_t, 256> RealTable = MakeTable(RealChar);
constexpr std::array<char16_t, 256> PaneTable = MakeTable(PaneChar);

// Character -> byte for all of UTF-16, -1 where no byte maps; a lookup per
// character keeps large pastes and saves linear.
struct Reverse {
    // Signed 16-bit entries hold both -1 and every byte value up to 255. The whole table takes 128
    // KiB.
    std::array<std::int16_t, 65536> byteOf;
    explicit Reverse(const std::array<char16_t, 256>& forward)
    {
        byteOf.fill(-1);
        // Relies on the 256 characters being distinct; of two bytes with the same character only
        // the higher would be found again.
        for (unsigned b = 0; b < 256; ++b)
            byteOf[forward[b]] = std::int16_t(b);
    }
};

const Reverse& RealReverse()
{
    // Built on the first call, once even if several threads arrive together, and kept until the
    // program ends, so references into it stay valid.
    static const Reverse r(RealTable);
    return r;
}

const Reverse& PaneReverse()
{
    static const Reverse r(PaneTable);
    return r;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// One '?' per character the code page lacks: a surrogate pair is one
// character, not two. Replaces what `out` held; its memory is reused.
void ToBytes(QStringView text, const Reverse& reverse, std::string& out)
{
    // One byte per code unit is the most the loop can write. A surrogate pair writes one for two
    // units, so the string is cut to the real length at the end.
    out.resize(std::size_t(text.size()));
    char* d = out.data();
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        const int b = reverse.byteOf[*p];
        if (b >= 0) {
            *d++ = char(b);
            continue;
        }
        // Neither table contains surrogates, so both halves of a pair get here. 'A' followed by
        // U+1F600 is three code units and gives the two bytes "A?"; a half without its partner
        // gives a '?' of its own.
        if (IsHighSurrogate(*p) && p + 1 < end && IsLowSurrogate(p[1]))
            ++p;
        *d++ = '?';
    }
    out.resize(std::size_t(d - out.data()));
}

std::string ToBytes(QStringView text, const Reverse& reverse)
{
    std::string out;
    ToBytes(text, reverse, out);
    return out;
}

QString FromBytes(std::string_view bytes, const std::array<char16_t, 256>& table)
{
    // The memory starts uninitialised, which is fine because the loop writes exactly one code unit
    // for each byte.
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (unsigned char b : bytes)
        *d++ = table[b];
    return out;
}

}  // namespace

char16_t ToUnicode(unsigned char byte)
{
    return RealTable[byte];
}

int FromUnicode(char16_t ch)
{
    return RealReverse().byteOf[ch];
}

std::array<unsigned char, 256> CaseFoldTable()
{
    std::array<unsigned char, 256> fold {};
    for (unsigned b = 0; b < 256; ++b) {
        // 0xC0 is U+0410, folds to U+0430 and gives 0xE0. 0xB5 folds to U+03BC, which has no byte
        // here, so it stays 0xB5.
        const int to = FromUnicode(QChar(RealTable[b]).toCaseFolded().unicode());
        fold[b] = (unsigned char)(to >= 0 ? to : int(b));
    }
    return fold;
}

const std::array<std::int16_t, 0x10000>& UnicodeToByte()
{
    return RealReverse().byteOf;
}

QString Decode(std::string_view bytes)
{
    return FromBytes(bytes, RealTable);
}

std::string Encode(QStringView text)
{
    return ToBytes(text, RealReverse());
}

char16_t ToPaneChar(unsigned char byte)
{
    return PaneTable[byte];
}

int FromPaneChar(char16_t ch)
{
    return PaneReverse().byteOf[ch];
}

QString ToPane(std::string_view bytes)
{
    return FromBytes(bytes, PaneTable);
}

std::string FromPane(QStringView paneText)
{
    return ToBytes(paneText, PaneReverse());
}

void FromPane(QStringView paneText, std::string& out)
{
    ToBytes(paneText, PaneReverse(), out);
}

QString ToPaneText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Looks characters up in the real mapping, not the pane one: a U+2400 coming from outside has
    // no byte there and becomes '?' instead of passing for byte 0.
    const Reverse& reverse = RealReverse();
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        const char16_t c = *p;
        // Line breaks are handled before the lookup, because CR and LF do have bytes and would
        // otherwise come out as U+240D and U+240A.
        if (c == '\r') {
            if (p + 1 < end && p[1] == '\n')
                ++p;
            out.append(QChar('\n'));
        } else if (c == '\n' || c == 0x2028 || c == 0x2029) {
            out.append(QChar('\n'));
        } else if (const int b = reverse.byteOf[c]; b >= 0) {
            out.append(QChar(PaneTable[b]));
        } else {
            if (IsHighSurrogate(c) && p + 1 < end && IsLowSurrogate(p[1]))
                ++p;
            out.append(QChar('?'));
        }
    }
    return out;
}

}  // namespace cp1251
