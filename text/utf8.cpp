// SPDX-License-Identifier: MIT
#include "text/utf8.h"

#include "text/parallel.h"
#include "text/vectorwidth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

namespace utf8 {

namespace {

using Byte = unsigned char;

// Eight bytes at a time, as one word: bit 7 of byte k is bit 8k + 7.
constexpr bool WordsWork = std::endian::native == std::endian::little;
constexpr std::uint64_t High = 0x8080808080808080;

std::uint64_t Load(const Byte* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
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

// The check works on blocks of this many bytes, each with the three bytes
// before it, byte by byte in loops without a branch, which the compiler
// turns into vector instructions (16 bytes at a time with SSE2).
constexpr std::size_t Block = 256;

// A control byte that text does not hold.
inline Byte BadControl(Byte b)
{
    return ((b & 0xE0) == 0) & (b != '\t') & (b != '\n') & (b != '\f') & (b != '\r');
}

// Nonzero when block `p` (p[-3] to p[-1] readable) is no UTF-8 text. Each
// byte must be a continuation (10xxxxxx) exactly where one of the three
// before it leads a character long enough to reach it; C0, C1 and F5 to FF
// never appear; after E0, ED, F0 and F4 the second byte has a narrower
// range. The first pass finds the largest byte and any control byte that
// text does not hold, so that a block of ASCII alone, or without leads of
// three or four bytes, or without E0 and ED, is checked for less.
[[gnu::always_inline]] inline Byte BlockFaults(const Byte* p, bool& multiByte)
{
    Byte largest = 0;
    Byte faults = 0;
    for (std::size_t i = 0; i < Block; ++i) {
        largest = std::max(largest, p[i]);
        faults |= BadControl(p[i]);
    }
    const Byte before = std::max({p[-1], p[-2], p[-3]});
    const Byte top = std::max(largest, before);
    if (top < 0x80 || faults != 0)
        return faults;
    multiByte |= largest >= 0x80;
    if (top < 0xE0) {
        for (std::size_t i = 0; i < Block; ++i) {
            const Byte b = p[i];
            const Byte continuation = (b & 0xC0) == 0x80;
            const Byte expected = (p[i - 1] & 0xC0) == 0xC0;
            faults |= (continuation ^ expected) | ((b & 0xFE) == 0xC0);
        }
        return faults;
    }
    Byte narrow = p[-1] == 0xE0 || p[-1] == 0xED;  // a lead E0 or ED
    if (top >= 0xE0) {
        for (std::size_t i = 0; i < Block; ++i)
            narrow |= (p[i] == 0xE0) | (p[i] == 0xED);
    }
    if (top < 0xF0 && !narrow) {
        for (std::size_t i = 0; i < Block; ++i) {
            const Byte b = p[i];
            const Byte continuation = (b & 0xC0) == 0x80;
            const Byte expected = ((p[i - 1] & 0xC0) == 0xC0) | ((p[i - 2] & 0xE0) == 0xE0);
            faults |= (continuation ^ expected) | ((b & 0xFE) == 0xC0);
        }
        return faults;
    }
    if (top < 0xF0) {
        for (std::size_t i = 0; i < Block; ++i) {
            const Byte b = p[i];
            const Byte b1 = p[i - 1];
            const Byte continuation = (b & 0xC0) == 0x80;
            const Byte expected = ((b1 & 0xC0) == 0xC0) | ((p[i - 2] & 0xE0) == 0xE0);
            const Byte second =
                ((b1 == 0xE0) & ((b & 0x20) == 0)) | ((b1 == 0xED) & ((b & 0x20) != 0));
            faults |= (continuation ^ expected) | ((b & 0xFE) == 0xC0) | second;
        }
        return faults;
    }
    for (std::size_t i = 0; i < Block; ++i) {
        const Byte b = p[i];
        const Byte b1 = p[i - 1];
        const Byte continuation = (b & 0xC0) == 0x80;
        const Byte expected =
            ((b1 & 0xC0) == 0xC0) | ((p[i - 2] & 0xE0) == 0xE0) | ((p[i - 3] & 0xF0) == 0xF0);
        const Byte second = ((b1 == 0xE0) & ((b & 0x20) == 0)) | ((b1 == 0xED) & ((b & 0x20) != 0))
            | ((b1 == 0xF0) & ((b & 0x30) == 0)) | ((b1 == 0xF4) & ((b & 0x30) != 0));
        faults |= (continuation ^ expected) | ((b & 0xFE) == 0xC0) | (b >= 0xF5) | second;
    }
    return faults;
}

// The same loops on the widest vectors the processor has, where it has them.
using BlockCheck = Byte (*)(const Byte*, bool&);
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target("arch=x86-64-v4")]] Byte BlockFaultsWide(const Byte* p, bool& multiByte)
{
    return BlockFaults(p, multiByte);
}
#endif
Byte BlockFaultsNarrow(const Byte* p, bool& multiByte)
{
    return BlockFaults(p, multiByte);
}

BlockCheck ChosenBlockCheck()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    return vectorwidth::Level4() ? BlockFaultsWide : BlockFaultsNarrow;
#else
    return BlockFaultsNarrow;
#endif
}

// How many bytes at the end start a character that needs more than there are.
std::size_t CutOff(const Byte* p, std::size_t n)
{
    for (std::size_t k = 1; k <= std::min<std::size_t>(3, n); ++k) {
        const Byte b = p[n - k];
        if (b < 0x80)
            return 0;
        if ((b & 0xC0) == 0xC0) {
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > k ? k : 0;
        }
    }
    return 0;
}

Scan ScanBytes(std::string_view bytes)
{
    Scan s;
    const Byte* const p = reinterpret_cast<const Byte*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n == 0)
        return s;
    // A character cut off at the end is no fault yet, if its start is
    // well-formed; the rest must end where a character does.
    s.pending = CutOff(p, n);
    if (s.pending != 0 && !DecodeOne(p + n - s.pending, p + n).cutOff)
        return {false, false, 0};
    const std::size_t whole = n - s.pending;
    // The first block and the last have nothing before them or after them:
    // they are copied out between bytes that change nothing (NUL before,
    // which leads no character; spaces after, which text may hold).
    std::array<Byte, 3 + Block> padded;
    const BlockCheck check = ChosenBlockCheck();
    const auto checkPadded = [&](std::size_t from, std::size_t count) {
        padded.fill(' ');
        for (std::size_t k = 1; k <= 3; ++k)
            padded[3 - k] = from >= k ? p[from - k] : 0;
        std::memcpy(padded.data() + 3, p + from, count);
        return check(padded.data() + 3, s.multiByte) == 0;
    };
    if (!checkPadded(0, std::min(whole, Block)))
        return {false, false, 0};
    std::size_t at = Block;
    for (; at + Block <= whole; at += Block) {
        if (check(p + at, s.multiByte) != 0)
            return {false, false, 0};
    }
    if (at < whole && !checkPadded(at, whole - at))
        return {false, false, 0};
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
        if (taken != 0)
            std::memcpy(joined.data() + pendingSize_, piece.data(), taken);
        const Decoded d = DecodeOne(joined.data(), joined.data() + pendingSize_ + taken);
        if (d.cutOff) {
            if (taken != 0)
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
    if (s.pending != 0)
        std::memcpy(pending_.data(), piece.data() + piece.size() - s.pending, s.pending);
}

Kind TextCheck::kind() const
{
    if (!text_ || pendingSize_ != 0)
        return Kind::NotText;
    return multiByte_ ? Kind::MultiByte : Kind::Ascii;
}

std::size_t ToSingleByte(
    std::string_view text, const ByteTable& table, char* out, bool atStart, std::size_t& missing)
{
    const Byte* p = reinterpret_cast<const Byte*>(text.data());
    const Byte* const end = p + text.size();
    if (atStart && text.starts_with("\xEF\xBB\xBF"))
        p += 3;
    // One byte out for each character in, which takes at least one: `d`
    // never passes `p`, so the text may be turned where it lies.
    char* d = out;
    while (p < end) {
        if (p[0] < 0x80) {
            // A run of ASCII, eight bytes at a time while they all are; each
            // word is loaded whole before it is stored, for a turn in place.
            if constexpr (WordsWork) {
                while (end - p >= 8) {
                    const std::uint64_t word = Load(p);
                    if ((word & High) != 0)
                        break;
                    std::memcpy(d, &word, 8);
                    d += 8;
                    p += 8;
                }
            }
            while (p < end && p[0] < 0x80)
                *d++ = char(*p++);
            continue;
        }
        const unsigned b0 = p[0];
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
    return std::size_t(d - out);
}

std::size_t ToSingleByte(std::string_view text, const ByteTable& table, std::string& out)
{
    // One byte out for each character in, which takes at least one.
    out.resize(text.size());
    std::size_t missing = 0;
    out.resize(ToSingleByte(text, table, out.data(), true, missing));
    return missing;
}

std::size_t BeforeCutCharacter(std::string_view bytes)
{
    const Byte* const p = reinterpret_cast<const Byte*>(bytes.data());
    const std::size_t n = bytes.size();
    // A character takes at most four bytes: its start is among the last three
    // if it is cut off.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const Byte b = p[n - back];
        if ((b & 0xC0) == 0x80)
            continue;
        return b >= 0xC0 && DecodeOne(p + n - back, p + n).cutOff ? n - back : n;
    }
    return n;
}

namespace {

// Where the piece from `start` ends: at the start of a character, and never
// at a byte-order mark, which only the start of the whole text may drop.
std::size_t PieceEnd(std::string_view text, std::size_t start, std::size_t pieceSize)
{
    std::size_t cut = std::min(start + std::max<std::size_t>(pieceSize, 1), text.size());
    const auto inside = [&](std::size_t at) {
        return at < text.size()
            && ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80
                || text.substr(at, 3) == "\xEF\xBB\xBF");
    };
    while (cut > start && inside(cut))
        --cut;
    if (cut == start) {
        // A piece smaller than the character at its start takes that one.
        cut = start + 1;
        while (cut < text.size() && inside(cut))
            ++cut;
    }
    return cut;
}

}  // namespace

std::size_t ToSingleByte(std::string_view text, const ByteTable& table, std::string& out,
    std::size_t pieceSize, const std::function<void(std::size_t done)>& done)
{
    out.clear();
    out.reserve(text.size());
    std::string piece;
    std::size_t missing = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = PieceEnd(text, start, pieceSize);
        missing += ToSingleByte(text.substr(start, end - start), table, piece);
        out += piece;
        start = end;
        if (done)
            done(start);
    }
    return missing;
}

Kind ClassifyInParallel(std::string_view bytes)
{
    constexpr std::size_t Step = std::size_t(1) << 20;  // looked at between looks at the others
    constexpr std::size_t PartFrom = std::size_t(16) << 20;
    const std::size_t parts =
        std::max<std::size_t>(1, std::min<std::size_t>(WorkThreads(), bytes.size() / PartFrom));
    // Parts begin where a character does: no character is cut in two, and
    // a run of more continuation bytes than a character holds is no text
    // whichever part sees it.
    std::vector<std::size_t> starts(parts + 1, bytes.size());
    for (std::size_t p = 0; p < parts; ++p) {
        std::size_t at = bytes.size() / parts * p;
        for (int k = 0; k < 3 && at < bytes.size() && p > 0
             && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
             ++k)
            ++at;
        starts[p] = at;
    }
    std::atomic<bool> notText {false};
    std::vector<Kind> kinds(parts, Kind::Ascii);
    const auto look = [&](std::size_t p) {
        TextCheck check;
        for (std::size_t at = starts[p]; at < starts[p + 1]; at += Step) {
            if (notText.load(std::memory_order_relaxed))
                return;
            check.add(bytes.substr(at, std::min(Step, starts[p + 1] - at)));
            if (!check.stillText()) {
                notText.store(true);
                return;
            }
        }
        kinds[p] = check.kind();
        if (kinds[p] == Kind::NotText)
            notText.store(true);
    };
    Parallel(parts, look);
    if (notText.load())
        return Kind::NotText;
    for (const Kind kind : kinds)
        if (kind == Kind::MultiByte)
            return Kind::MultiByte;
    return Kind::Ascii;
}

}  // namespace utf8
