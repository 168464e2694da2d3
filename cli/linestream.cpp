// SPDX-License-Identifier: MIT
#include "cli/linestream.h"

#include <algorithm>
#include <cstring>

namespace cli {

namespace {

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

// The first CR or LF in [p, end), or end. The place of the next one of each
// is kept between calls, so every byte is looked at by memchr once.
class BreakFinder {
public:
    BreakFinder(const char* begin, const char* end)
        : end_(end)
        , lf_(begin)
        , cr_(begin)
    {
    }
    const char* next(const char* p)
    {
        if (lf_ <= p)
            lf_ = Find(p, '\n');
        if (cr_ <= p)
            cr_ = Find(p, '\r');
        return std::min(lf_, cr_);
    }

private:
    const char* Find(const char* p, char c) const
    {
        const void* at = std::memchr(p, c, std::size_t(end_ - p));
        return at ? static_cast<const char*>(at) : end_;
    }
    const char* end_;
    const char* lf_;
    const char* cr_;
};

}  // namespace

namespace {

// Whether the codes are written as the window writes them.
bool WindowCodes(const Job& job)
{
    return job.base != convert::Base::Oct && !job.lowerCase && job.prefix.empty();
}

}  // namespace

LineStream::LineStream(const Job& job)
    : direction_(job.direction)
    , radix_(job.radix)
    , lf_(job.lf)
    , in_(Carry + PieceSize)
{
    std::size_t longest = convert::MaxCodeLength(radix_);
    std::size_t scratch = convert::EncodeRoom(0, radix_);
    if (direction_ == Job::Direction::Encode && !WindowCodes(job)) {
        table_ = std::make_unique<convert::CodeTable>(job.base, job.lowerCase, job.prefix, " ", "");
        longest = table_->longest();
        scratch = convert::CodeTable::Scratch;
    }
    if (direction_ == Job::Direction::Decode)
        skips_.emplace(radix_);
    // Each byte gives at most one code with its space, or one line break of
    // two bytes; then the break that ends the last line and the scratch bytes
    // the encoder may write past its end.
    out_.resize(PieceSize * std::max<std::size_t>(longest, 2) + Carry + 2 + scratch);
}

convert::Skipped LineStream::takeSkipped()
{
    if (!skips_)
        return {};
    const convert::Skipped skipped = skips_->skipped();
    skips_->Reset();
    return skipped;
}

char* LineStream::putBreak(char* out) const
{
    if (lf_) {
        *out = '\n';
        return out + 1;
    }
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

// The line breaks from p on, each a line's end: a CR LF, a lone CR or a lone
// LF.
char* LineStream::breaks(const char*& p, const char* end, char* out)
{
    // A line whose last bytes came in the piece before.
    if (carried_ > 0)
        out = decodeText(p, p, true, out);
    // Runs of empty lines, eight bytes at a time: all LF, or all CR LF. The
    // patterns are 16 bytes, the most that eight breaks write.
    static constexpr char lfs[] = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
    static constexpr char crLfs[] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    const std::size_t breakSize = lf_ ? 1 : 2;
    const char* const pattern = lf_ ? lfs : crLfs;
    while (!afterCr_ && end - p >= 8) {
        std::size_t lines;
        if (std::memcmp(p, lfs, 8) == 0)
            lines = 8;
        else if (std::memcmp(p, crLfs, 8) == 0)
            lines = 4;
        else
            break;
        std::memcpy(out, pattern, 16);
        out += lines * breakSize;
        p += 8;
    }
    for (; p < end && IsBreak(*p); ++p) {
        if (*p == '\n' && afterCr_) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = *p == '\r';
        out = putBreak(out);
    }
    open_ = false;
    return out;
}

// Decodes the carried bytes and [from, to), which follow them in memory;
// what the codes of a line still to be continued may need stays carried.
char* LineStream::decodeText(const char* from, const char* to, bool lineEnds, char* out)
{
    const char* text = from - carried_;
    std::memcpy(const_cast<char*>(text), carry_, carried_);
    const std::size_t size = std::size_t(to - text);
    const std::size_t look = convert::DecodeLook(radix_);
    const std::size_t starts = lineEnds ? size : size > look ? size - look : 0;
    out = convert::DecodeLineTo({text, size}, starts, radix_, out);
    carried_ = size - starts;
    std::memcpy(carry_, text + starts, carried_);
    return out;
}

std::string_view LineStream::convert(std::size_t size)
{
    const char* p = piece();
    const char* const end = p + size;
    char* out = out_.data();
    if (skips_)
        skips_->Scan(p, size);
    BreakFinder finder(p, end);
    while (p < end) {
        if (IsBreak(*p)) {
            out = breaks(p, end, out);
            continue;
        }
        afterCr_ = false;
        const char* const stop = finder.next(p);
        if (table_)
            out =
                table_->Put(reinterpret_cast<const unsigned char*>(p), std::size_t(stop - p), out);
        else if (direction_ == Job::Direction::Encode)
            out = convert::EncodeLineTo({p, std::size_t(stop - p)}, radix_, out);
        else
            out = decodeText(p, stop, stop < end, out);
        open_ = true;
        p = stop;
    }
    return {out_.data(), std::size_t(out - out_.data())};
}

std::string_view LineStream::finish()
{
    char* out = out_.data();
    if (open_) {
        if (direction_ == Job::Direction::Decode)
            out = decodeText(piece(), piece(), true, out);
        out = putBreak(out);
    }
    open_ = false;
    afterCr_ = false;
    carried_ = 0;
    return {out_.data(), std::size_t(out - out_.data())};
}

}  // namespace cli
