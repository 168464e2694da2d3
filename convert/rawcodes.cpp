// SPDX-License-Identifier: MIT
#include "convert/rawcodes.h"

#include "convert/digits.h"

#include <algorithm>
#include <cstring>

namespace convert {

namespace {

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
    for (int value = byte; value > 0 || text.empty(); value /= radix)
        text.insert(text.begin(), digits[value % radix]);
    const std::size_t count = DigitCount(base);
    if (text.size() < count)
        text.insert(0, count - text.size(), '0');
    return text;
}

std::string_view Capped(std::string_view text)
{
    return text.substr(0, CodeTable::MaxAffix);
}

}  // namespace

CodeTable::CodeTable(Base base, bool lowerCase, std::string_view prefix, std::string_view before,
    std::string_view after)
{
    std::memset(entry_, 0, sizeof entry_);
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text = std::string(Capped(before)) + std::string(Capped(prefix))
            + Digits(byte, base, lowerCase) + std::string(Capped(after));
        std::memcpy(entry_[byte], text.data(), text.size());
        length_[byte] = std::uint8_t(text.size());
        longest_ = std::max(longest_, text.size());
    }
}

template<std::size_t Copy>
char* CodeTable::PutEach(const unsigned char* in, std::size_t n, char* dst) const
{
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(dst, entry_[in[i]], Copy);
        dst += length_[in[i]];
    }
    return dst;
}

char* CodeTable::PutOne(unsigned char byte, std::size_t drop, char* dst) const
{
    std::memcpy(dst, entry_[byte] + drop, Scratch - drop);
    return dst + (length_[byte] - drop);
}

char* CodeTable::Put(const unsigned char* in, std::size_t n, char* dst) const
{
    // The shortest store that holds every entry: 8 bytes for the usual
    // notations, so that the loop is as tight as the line encoder's.
    if (longest_ <= 8)
        return PutEach<8>(in, n, dst);
    if (longest_ <= 16)
        return PutEach<16>(in, n, dst);
    return PutEach<Scratch>(in, n, dst);
}

CodeLines::CodeLines(const Notation& notation)
    : table_(notation.base, notation.lowerCase, notation.prefix, Capped(notation.separator), {})
    , indent_(Capped(notation.indent))
    , lineBreak_(Capped(notation.lineBreak))
    , separatorLength_(Capped(notation.separator).size())
    , width_(notation.width)
{
    const std::string_view separator = Capped(notation.separator);
    lineEnd_ = separator.substr(0, separator.find_last_not_of(' ') + 1);
}

std::size_t CodeLines::Room(std::size_t n) const
{
    // Every code may start a line and end one.
    return n * (table_.longest() + indent_.size() + lineEnd_.size() + lineBreak_.size())
        + indent_.size() + lineBreak_.size() + CodeTable::Scratch;
}

char* CodeLines::Put(const unsigned char* in, std::size_t n, char* dst)
{
    const std::size_t width = width_ == 0 ? ~std::size_t(0) : width_;
    while (n > 0) {
        if (onLine_ == width) {
            // Codes follow, so the line ends with what the separator shows.
            std::memcpy(dst, lineEnd_.data(), lineEnd_.size());
            dst += lineEnd_.size();
            std::memcpy(dst, lineBreak_.data(), lineBreak_.size());
            dst += lineBreak_.size();
            onLine_ = 0;
        }
        if (onLine_ == 0) {
            std::memcpy(dst, indent_.data(), indent_.size());
            dst = table_.PutOne(*in, separatorLength_, dst + indent_.size());
            ++onLine_;
            ++in;
            --n;
        }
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
    if (onLine_ > 0) {
        std::memcpy(dst, lineBreak_.data(), lineBreak_.size());
        dst += lineBreak_.size();
    }
    onLine_ = 0;
    return dst;
}

CodeReader::CodeReader(Base base)
    : base_(int(base))
    , group_(base == Base::Hex || base == Base::Bin ? int(DigitCount(base)) : 0)
{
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
        if (value >= 0 && value < base_)
            kind_[c] = std::int8_t(value);
    }
    for (unsigned char c : {' ', '\t', '\v', '\f', ','})
        kind_[c] = Separator;
    kind_[static_cast<unsigned char>('\n')] = LineBreak;
    kind_[static_cast<unsigned char>('\r')] = LineBreak;
    const char prefix = base == Base::Hex ? 'x' : base == Base::Bin ? 'b' : base == Base::Oct ? 'o' : 0;
    if (prefix) {
        kind_[static_cast<unsigned char>(prefix)] = Prefix;
        kind_[static_cast<unsigned char>(prefix - 'a' + 'A')] = Prefix;
    }
}

void CodeReader::Reset()
{
    value_ = digits_ = codes_ = pending_ = 0;
    spoiled_ = prefixed_ = false;
    at_ = 0;
    places_.Reset();
}

// The run holds something that is no code: what it holds but has not given
// out is skipped, and so is the rest of it.
void CodeReader::Spoil(std::uint64_t at, unsigned char c)
{
    if (pending_ > 0)
        places_.Skip(pendingAt_, pendingFirst_, std::uint64_t(pending_));
    places_.Skip(at, c);
    pending_ = 0;
    spoiled_ = true;
}

char* CodeReader::EndRun(char* dst)
{
    if (!spoiled_ && pending_ > 0) {
        // A short run is one code; digits after packed codes, a prefix with
        // no digits or a value over 255 are none.
        if (digits_ > 0 && codes_ == 0 && value_ <= 255)
            *dst++ = char(value_);
        else
            places_.Skip(pendingAt_, pendingFirst_, std::uint64_t(pending_));
    }
    value_ = digits_ = codes_ = pending_ = 0;
    spoiled_ = prefixed_ = false;
    return dst;
}

char* CodeReader::Read(const char* text, std::size_t n, char* dst)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const int group = group_ == 0 ? 1 << 30 : group_;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = in[i];
        const int kind = kind_[c];
        if (kind >= 0) {
            if (spoiled_) {
                places_.Skip(at_ + i, c);
                continue;
            }
            if (pending_++ == 0) {
                pendingAt_ = at_ + i;
                pendingFirst_ = c;
            }
            // Past 255 the value stays 256, which no code has.
            value_ = std::min(value_ * base_ + kind, 256);
            if (++digits_ == group) {
                *dst++ = char(value_);
                value_ = digits_ = pending_ = 0;
                codes_ = 1;
            }
            continue;
        }
        if (kind == Separator || kind == LineBreak) {
            dst = EndRun(dst);
            if (kind == LineBreak)
                places_.Break(at_ + i, c);
            continue;
        }
        // A prefix is a 0 alone at the start of a run and the letter after it.
        if (kind == Prefix && !spoiled_ && !prefixed_ && codes_ == 0 && digits_ == 1
            && value_ == 0) {
            prefixed_ = true;
            digits_ = 0;
            ++pending_;
            continue;
        }
        if (spoiled_)
            places_.Skip(at_ + i, c);
        else
            Spoil(at_ + i, c);
    }
    at_ += n;
    return dst;
}

char* CodeReader::End(char* dst)
{
    dst = EndRun(dst);
    return dst;
}

SkipCounter::SkipCounter(Radix radix)
    : look_(std::uint32_t(DecodeLook(radix)))
    , sinceSpace_(look_ + 1)
{
    const detail::DigitTable& digits = radix == Radix::Dec ? detail::DecDigits
        : radix == Radix::Hex                              ? detail::HexDigits
                                                           : detail::BinDigits;
    for (int c = 0; c < 256; ++c)
        kind_[c] = detail::DigitValue(digits, char(c)) != detail::NoDigit ? Digit : Other;
    kind_[static_cast<unsigned char>(' ')] = Space;
    kind_[static_cast<unsigned char>('\n')] = LineBreak;
    kind_[static_cast<unsigned char>('\r')] = LineBreak;
}

void SkipCounter::Reset()
{
    sinceSpace_ = look_ + 1;
    at_ = 0;
    places_.Reset();
}

// A digit is read when the nearest space before it on its line is at most a
// look away: that space's look reaches it, and no look of an earlier space
// reads a digit the later one does not (in Dec a space ends a look).
void SkipCounter::Scan(const char* text, std::size_t n)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const std::uint32_t far = look_ + 1;
    std::uint32_t since = sinceSpace_;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = in[i];
        switch (kind_[c]) {
        case Space:
            since = 0;
            break;
        case LineBreak:
            since = far;
            places_.Break(at_ + i, c);
            break;
        case Digit:
            since = std::min(since + 1, far);
            if (since == far)
                places_.Skip(at_ + i, c);
            break;
        default:
            since = std::min(since + 1, far);
            places_.Skip(at_ + i, c);
            break;
        }
    }
    sinceSpace_ = since;
    at_ += n;
}

}  // namespace convert
