// SPDX-License-Identifier: MIT
#include "text/utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace utf8 {

namespace {

using Byte = unsigned char;

// Eight bytes at a time, as one word: bit 7 of byte k is bit 8k + 7.
constexpr bool WordsWork = std::endian::native == std::endian::little;
constexpr std::uint64_t High = 0x8080808080808080;
constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t Sixes = 0x6060606060606060;
constexpr std::uint64_t OverlongBits = 0x1E1E1E1E1E1E1E1E;

std::uint64_t Load(const Byte* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

constexpr bool AllowedControl(unsigned b)
{
    return b == '\t' || b == '\n' || b == '\f' || b == '\r';
}

// `low` flags (in bit 7) bytes of `w` below 0x20; true when each of them is
// a control that text holds. Usually a line feed or two, if any.
bool ControlsAllowed(std::uint64_t w, std::uint64_t low)
{
    for (; low != 0; low &= low - 1) {
        const int bit = std::countr_zero(low);
        if (!AllowedControl(unsigned(w >> (bit - 7)) & 0xFF))
            return false;
    }
    return true;
}

// One character decoded: its code point, or -1 when the bytes are not
// well-formed; `length` is what it took, or else the longest start of a
// well-formed character there (at least 1), which "?" then stands for.
// `cutOff`: the bytes ended inside a character that was well-formed so far.
struct Decoded {
    std::int32_t point;
    int length;
    bool cutOff;
};

Decoded DecodeOne(const Byte* p, const Byte* end)
{
    const unsigned b0 = p[0];
    if (b0 < 0x80)
        return {std::int32_t(b0), 1, false};
    int more = 0;
    std::uint32_t point = 0;
    // The second byte's range is narrower after E0, ED, F0 and F4: that is
    // where overlong forms, surrogates and points past U+10FFFF would be.
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (b0 < 0xC2) {
        return {-1, 1, false};
    } else if (b0 < 0xE0) {
        more = 1;
        point = b0 & 0x1F;
    } else if (b0 < 0xF0) {
        more = 2;
        point = b0 & 0x0F;
        lo = b0 == 0xE0 ? 0xA0 : lo;
        hi = b0 == 0xED ? 0x9F : hi;
    } else if (b0 < 0xF5) {
        more = 3;
        point = b0 & 0x07;
        lo = b0 == 0xF0 ? 0x90 : lo;
        hi = b0 == 0xF4 ? 0x8F : hi;
    } else {
        return {-1, 1, false};
    }
    for (int i = 1; i <= more; ++i) {
        if (end - p <= i)
            return {-1, i, true};
        const unsigned b = p[i];
        if (b < lo || b > hi)
            return {-1, i, false};
        point = (point << 6) | (b & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {std::int32_t(point), more + 1, false};
}

// What a run of bytes is; `pending` bytes at its end start a character that
// the run cuts off.
struct Scan {
    bool text = true;
    bool multiByte = false;
    std::size_t pending = 0;
};

// Whole characters from `p` on, one at a time, until `until` is reached or
// passed; returns where the last one ended (`end` when one is cut off
// there, with s.pending set), or nullptr at a byte that is not text.
const Byte* ScanCharacters(const Byte* p, const Byte* end, const Byte* until, Scan& s)
{
    while (p < until) {
        const Decoded d = DecodeOne(p, end);
        if (d.cutOff) {
            s.pending = std::size_t(end - p);
            return end;
        }
        if (d.point < 0 || (d.point < 0x20 && !AllowedControl(unsigned(d.point))))
            return nullptr;
        s.multiByte |= d.length > 1;
        p += d.length;
    }
    return p;
}

// The hot loop. Eight bytes at a time while they are ASCII or characters of
// two bytes (Cyrillic, Greek and the like), which a few masks check whole;
// anything else (a character of three or four bytes, a control byte that is
// not allowed, a fault) is left to ScanCharacters, from the start of the
// character that holds the word's first byte to past the word's end.
Scan ScanBytes(std::string_view bytes)
{
    Scan s;
    const Byte* p = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = p + bytes.size();
    // Bit 7 set: the last byte before p leads a character of two bytes, so
    // the byte at p must continue it.
    std::uint64_t carry = 0;
    if constexpr (WordsWork) {
        while (end - p >= 8) {
            if (carry == 0 && end - p >= 16) {
                // Plain ASCII text, 16 bytes at a time.
                const std::uint64_t w0 = Load(p);
                const std::uint64_t w1 = Load(p + 8);
                if (((w0 | w1) & High) == 0) {
                    const std::uint64_t low0 = ~(w0 + Sixes) & High;
                    const std::uint64_t low1 = ~(w1 + Sixes) & High;
                    if ((low0 | low1) != 0
                        && !(ControlsAllowed(w0, low0) && ControlsAllowed(w1, low1)))
                        return {false, s.multiByte, 0};
                    p += 16;
                    continue;
                }
            }
            const std::uint64_t w = Load(p);
            const std::uint64_t high = w & High;
            if (high == 0 && carry == 0) {
                const std::uint64_t low = ~(w + Sixes) & High;
                if (low != 0 && !ControlsAllowed(w, low))
                    return {false, s.multiByte, 0};
                p += 8;
                continue;
            }
            // Bits 6 and 5 of every byte, moved to bit 7.
            const std::uint64_t bit6 = (w << 1) & High;
            const std::uint64_t bit5 = (w << 2) & High;
            const std::uint64_t lead = high & bit6;  // 11xxxxxx
            const std::uint64_t continuation = high & ~bit6;  // 10xxxxxx
            // Only leads of two bytes (110xxxxx), each followed by exactly
            // one continuation, and every continuation after a lead.
            if ((lead & bit5) == 0 && continuation == ((lead << 8) | carry)) {
                // C0 and C1 would lead overlong forms of ASCII.
                const std::uint64_t payload = w & OverlongBits;
                const std::uint64_t nonzero = (payload + Low7) & High;
                if ((lead & ~nonzero) != 0)
                    return {false, s.multiByte, 0};
                const std::uint64_t low = ~((w & Low7) + Sixes) & High & ~high;
                if (low != 0 && !ControlsAllowed(w, low))
                    return {false, s.multiByte, 0};
                s.multiByte = true;
                carry = lead >> 56;
                p += 8;
                continue;
            }
            const Byte* from = carry != 0 ? p - 1 : p;
            carry = 0;
            p = ScanCharacters(from, end, p + 8, s);
            if (!p)
                return {false, s.multiByte, 0};
        }
    }
    if (!ScanCharacters(carry != 0 ? p - 1 : p, end, end, s))
        return {false, s.multiByte, 0};
    return s;
}

}  // namespace

Kind Classify(std::string_view bytes)
{
    const Scan s = ScanBytes(bytes);
    if (!s.text || s.pending != 0)
        return Kind::NotText;
    return s.multiByte ? Kind::MultiByte : Kind::Ascii;
}

void TextCheck::add(std::string_view piece)
{
    if (!text_)
        return;
    if (pendingSize_ != 0) {
        // The character the last piece cut off, completed from this one.
        const std::size_t taken = std::min(piece.size(), pending_.size() - pendingSize_);
        std::array<Byte, 8> joined {};
        std::memcpy(joined.data(), pending_.data(), pendingSize_);
        std::memcpy(joined.data() + pendingSize_, piece.data(), taken);
        const Decoded d = DecodeOne(joined.data(), joined.data() + pendingSize_ + taken);
        if (d.cutOff) {
            std::memcpy(pending_.data() + pendingSize_, piece.data(), taken);
            pendingSize_ += taken;
            return;
        }
        if (d.point < 0) {
            text_ = false;
            return;
        }
        multiByte_ = true;
        piece.remove_prefix(std::size_t(d.length) - pendingSize_);
        pendingSize_ = 0;
    }
    const Scan s = ScanBytes(piece);
    text_ = s.text;
    multiByte_ |= s.multiByte;
    pendingSize_ = s.pending;
    std::memcpy(pending_.data(), piece.data() + piece.size() - s.pending, s.pending);
}

Kind TextCheck::kind() const
{
    if (!text_ || pendingSize_ != 0)
        return Kind::NotText;
    return multiByte_ ? Kind::MultiByte : Kind::Ascii;
}

std::size_t ToSingleByte(std::string_view text, const ByteTable& table, std::string& out)
{
    const Byte* p = reinterpret_cast<const Byte*>(text.data());
    const Byte* const end = p + text.size();
    if (text.starts_with("\xEF\xBB\xBF"))
        p += 3;
    // One byte out for each character in, which takes at least one.
    out.resize(std::size_t(end - p));
    char* d = out.data();
    std::size_t missing = 0;
    while (p < end) {
        if (WordsWork && end - p >= 8) {
            const std::uint64_t w = Load(p);
            if ((w & High) == 0) {
                std::memcpy(d, &w, 8);
                d += 8;
                p += 8;
                continue;
            }
        }
        const unsigned b0 = p[0];
        if (b0 < 0x80) {
            *d++ = char(b0);
            ++p;
            continue;
        }
        std::int32_t point;
        if (b0 >= 0xC2 && b0 < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            point = std::int32_t(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            const Decoded c = DecodeOne(p, end);
            point = c.point;
            p += c.length;
        }
        const int byte = point >= 0 && point < 0x10000 ? table[std::size_t(point)] : -1;
        if (byte < 0) {
            *d++ = '?';
            ++missing;
        } else {
            *d++ = char(byte);
        }
    }
    out.resize(std::size_t(d - out.data()));
    return missing;
}

}  // namespace utf8
