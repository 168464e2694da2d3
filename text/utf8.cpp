// SPDX-License-Identifier: MIT
#include "text/utf8.h"

#include "text/parallel.h"
#include "text/vectorwidth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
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

// The code point of the character at `p` (-1 for bytes that are not one),
// `p` moved past it; a character of two bytes, Cyrillic's, without a call.
inline std::int32_t NextPoint(const Byte*& p, const Byte* end)
{
    const unsigned b0 = p[0];
    if (b0 >= 0xC2 && b0 < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        p += 2;
        return std::int32_t(((b0 & 0x1F) << 6) | (p[-1] & 0x3F));
    }
    const Decoded c = DecodeOne(p, end);
    p += c.length;
    return c.point;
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

namespace {

// The characters of [p, end) turned into the code page of `table`, as
// ToSingleByte turns them, a part of a turn in place among them. Written
// from `out` (which may be `p`); or, when only planning, those whose byte
// does not give them back are put in `kept`, placed from the part's turned
// start, until there are more than `mostKept`. Returns how many bytes the
// part turns into.
template<bool Write>
std::size_t TurnPart(const Byte* p, const Byte* const end, char* out, bool atStart,
    const ByteTable& table, const CharTable* chars, std::vector<InPlaceTurn::Kept>* kept,
    std::size_t mostKept, std::size_t& missing)
{
    std::size_t d = 0;
    const auto keep = [&](const Byte* from, std::ptrdiff_t length, int turned) {
        if constexpr (!Write) {
            InPlaceTurn::Kept k;
            k.at = d;
            k.turned = std::uint8_t(turned);
            k.length = std::uint8_t(length);
            std::memcpy(k.bytes, from, std::size_t(length));
            kept->push_back(k);
        }
    };
    if (atStart && end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        keep(p, 3, 0);
        p += 3;
    }
    while (p < end) {
        if (p[0] < 0x80) {
            // Each word is loaded whole before it is stored, for a turn in place.
            if constexpr (WordsWork) {
                while (end - p >= 8) {
                    const std::uint64_t word = Load(p);
                    if ((word & High) != 0)
                        break;
                    if constexpr (Write)
                        std::memcpy(out + d, &word, 8);
                    d += 8;
                    p += 8;
                }
            }
            while (p < end && p[0] < 0x80) {
                if constexpr (Write)
                    out[d] = char(*p);
                ++d;
                ++p;
            }
            continue;
        }
        const Byte* const at = p;
        const std::int32_t point = NextPoint(p, end);
        const int byte = point >= 0 && point < 0x10000 ? table[std::size_t(point)] : -1;
        if (byte < 0) {
            ++missing;
            keep(at, p - at, 1);
            if constexpr (Write)
                out[d] = '?';
        } else {
            if constexpr (Write)
                out[d] = char(byte);
            else if ((*chars)[std::size_t(byte)] != char16_t(point))
                keep(at, p - at, 1);
        }
        ++d;
        if constexpr (!Write)
            if (kept->size() > mostKept)
                return d;
    }
    return d;
}

// Parts [0, parts) on up to WorkThreads() threads: `work(part, thread)`.
template<typename Work>
void ForEachPart(std::size_t parts, const Work& work)
{
    ForEachTaken(parts, std::min(WorkThreads(), parts), work);
}

// A code page's character in UTF-8, for each of its bytes.
struct Encoded {
    std::uint8_t length = 0;
    char bytes[3] {};
};

std::array<Encoded, 256> EncodeAll(const CharTable& chars)
{
    std::array<Encoded, 256> all;
    for (std::size_t b = 0; b < 256; ++b) {
        const char16_t c = chars[b];
        Encoded& e = all[b];
        if (c < 0x80) {
            e.length = 1;
            e.bytes[0] = char(c);
        } else if (c < 0x800) {
            e.length = 2;
            e.bytes[0] = char(0xC0 | (c >> 6));
            e.bytes[1] = char(0x80 | (c & 0x3F));
        } else {
            e.length = 3;
            e.bytes[0] = char(0xE0 | (c >> 12));
            e.bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            e.bytes[2] = char(0x80 | (c & 0x3F));
        }
    }
    return all;
}

// One part turned back: its turned bytes lie at data + part.from and grow,
// from the last to the first, into [part.from, part.to). Each byte is read
// before any byte of the text it stands for is written, which never lies
// before it.
void TurnBackPart(char* data, const InPlaceTurn::Part& part, const InPlaceTurn::Kept* kept,
    const std::array<Encoded, 256>& encoded)
{
    const char* const turned = data + part.from;
    std::size_t j = part.turnedTo - part.turnedFrom;
    char* w = data + part.to;
    std::size_t k = part.keptTo - part.keptFrom;
    while (j > 0 || k > 0) {
        // Where the last kept character not yet back ends, in the part's turned bytes.
        const std::size_t keptEnd =
            k > 0 ? kept[k - 1].at - part.turnedFrom + kept[k - 1].turned : 0;
        if (k > 0 && keptEnd == j) {
            const InPlaceTurn::Kept& one = kept[k - 1];
            w -= one.length;
            std::memcpy(w, one.bytes, one.length);
            j -= one.turned;
            --k;
            continue;
        }
        if constexpr (WordsWork) {
            while (j - keptEnd >= 8) {
                const std::uint64_t word = Load(reinterpret_cast<const Byte*>(turned + j - 8));
                if ((word & High) != 0)
                    break;
                w -= 8;
                std::memcpy(w, &word, 8);
                j -= 8;
            }
            if (j == keptEnd)
                continue;
        }
        const Encoded& e = encoded[static_cast<Byte>(turned[j - 1])];
        --j;
        w -= e.length;
        std::memcpy(w, e.bytes, e.length);
    }
}

}  // namespace

std::size_t ToSingleByte(
    std::string_view text, const ByteTable& table, char* out, bool atStart, std::size_t& missing)
{
    // One byte out for each character in, which takes at least one: the
    // output never passes the input, so the text may be turned where it lies.
    const Byte* p = reinterpret_cast<const Byte*>(text.data());
    return TurnPart<true>(p, p + text.size(), out, atStart, table, nullptr, nullptr, 0, missing);
}

std::optional<InPlaceTurn> PlanTurn(std::string_view text, const ByteTable& table,
    const CharTable& chars, std::size_t mostKept, std::size_t partSize,
    const std::function<bool(std::size_t done)>& goOn)
{
    return PlanTurn(text, {}, table, chars, mostKept, partSize, goOn);
}

std::optional<InPlaceTurn> PlanTurn(std::string_view first, std::string_view second,
    const ByteTable& table, const CharTable& chars, std::size_t mostKept, std::size_t partSize,
    const std::function<bool(std::size_t done)>& goOn)
{
    for (std::size_t b = 0; b < 0x80; ++b)
        if (table[b] != std::int16_t(b) || chars[b] != char16_t(b))
            return std::nullopt;
    const std::size_t split = first.size();
    const std::size_t n = split + second.size();
    const auto byteAt = [&](std::size_t i) {
        return static_cast<Byte>(i < split ? first[i] : second[i - split]);
    };
    InPlaceTurn turn;
    turn.size = n;
    // Each part starts at a character's start.
    for (std::size_t at = 0; at < n;) {
        std::size_t end = std::min(n, at + std::max<std::size_t>(partSize, 1));
        for (int k = 0; k < 3 && end < n && (byteAt(end) & 0xC0) == 0x80; ++k)
            ++end;
        turn.parts.push_back({at, end});
        at = end;
    }
    const std::size_t parts = turn.parts.size();
    std::vector<std::vector<InPlaceTurn::Kept>> kept(parts);
    std::vector<std::size_t> missing(parts, 0);
    std::atomic<bool> stop {false};
    std::atomic<std::size_t> done {0};
    std::mutex failedLock;
    std::exception_ptr failed;
    ForEachPart(parts, [&](std::size_t i, std::size_t thread) {
        if (stop.load(std::memory_order_relaxed))
            return;
        InPlaceTurn::Part& part = turn.parts[i];
        try {
            // A part is looked at where it lies, or else, across the split,
            // in a copy of its own.
            std::string across;
            std::string_view bytes;
            if (part.to <= split) {
                bytes = first.substr(part.from, part.to - part.from);
            } else if (part.from >= split) {
                bytes = second.substr(part.from - split, part.to - part.from);
            } else {
                across.assign(first.substr(part.from));
                across.append(second.substr(0, part.to - split));
                bytes = across;
            }
            const Byte* const from = reinterpret_cast<const Byte*>(bytes.data());
            const std::size_t turned = TurnPart<false>(from, from + bytes.size(), nullptr,
                part.from == 0, table, &chars, &kept[i], mostKept, missing[i]);
            part.turnedTo = turned;  // its size for now
            if (kept[i].size() > mostKept)
                stop.store(true);
            done.fetch_add(part.to - part.from, std::memory_order_relaxed);
            if (thread == 0 && goOn && !goOn(done.load(std::memory_order_relaxed)))
                stop.store(true);
        } catch (...) {
            const std::lock_guard lock(failedLock);
            failed = std::current_exception();
            stop.store(true);
        }
    });
    if (failed)
        std::rethrow_exception(failed);
    // The last word is the caller's, whichever thread did the last part.
    if (stop.load() || (goOn && !goOn(n)))
        return std::nullopt;
    std::size_t keptCount = 0;
    for (const auto& one : kept)
        keptCount += one.size();
    if (keptCount > mostKept)
        return std::nullopt;
    turn.kept.reserve(keptCount);
    std::size_t turnedAt = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        InPlaceTurn::Part& part = turn.parts[i];
        part.turnedFrom = turnedAt;
        part.turnedTo += turnedAt;
        turnedAt = part.turnedTo;
        part.keptFrom = turn.kept.size();
        for (InPlaceTurn::Kept one : kept[i]) {
            one.at += part.turnedFrom;
            turn.kept.push_back(one);
        }
        part.keptTo = turn.kept.size();
        turn.missing += missing[i];
    }
    turn.turnedSize = turnedAt;
    return turn;
}

void TurnInPlace(char* data, const InPlaceTurn& turn, const ByteTable& table) noexcept
{
    // Each part turned within its own bytes, side by side; then the turned
    // parts closed up, the first first, each moving towards the start.
    ForEachPart(turn.parts.size(), [&](std::size_t i, std::size_t) {
        const InPlaceTurn::Part& part = turn.parts[i];
        const Byte* const from = reinterpret_cast<const Byte*>(data + part.from);
        std::size_t missing = 0;
        TurnPart<true>(from, from + (part.to - part.from), data + part.from, part.from == 0, table,
            nullptr, nullptr, 0, missing);
    });
    for (const InPlaceTurn::Part& part : turn.parts)
        if (part.turnedFrom != part.from)
            std::memmove(data + part.turnedFrom, data + part.from, part.turnedTo - part.turnedFrom);
}

void TurnBackInPlace(char* data, const InPlaceTurn& turn, const CharTable& chars) noexcept
{
    // The turned parts moved apart to where their text starts, the last
    // first, each moving towards the end; then each grows back in place.
    for (std::size_t i = turn.parts.size(); i-- > 0;) {
        const InPlaceTurn::Part& part = turn.parts[i];
        if (part.turnedFrom != part.from)
            std::memmove(data + part.from, data + part.turnedFrom, part.turnedTo - part.turnedFrom);
    }
    const std::array<Encoded, 256> encoded = EncodeAll(chars);
    ForEachPart(turn.parts.size(), [&](std::size_t i, std::size_t) {
        const InPlaceTurn::Part& part = turn.parts[i];
        TurnBackPart(data, part, turn.kept.data() + part.keptFrom, encoded);
    });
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
