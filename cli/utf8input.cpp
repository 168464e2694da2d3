// SPDX-License-Identifier: MIT
#include "cli/utf8input.h"

#include "codepage/cp1251.h"
#include "text/utf8.h"

namespace cli {

namespace {

// Where the whole characters of `text` end: before a lead byte near the end
// whose character needs more bytes than are left.
std::size_t CompleteEnd(std::string_view text, std::size_t from)
{
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size - from; ++back) {
        const auto b = static_cast<unsigned char>(text[size - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        const std::size_t needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return needs > back ? size - back : size;
    }
    return size;
}

}  // namespace

std::string_view Utf8Input::take(std::string_view piece)
{
    // An ASCII letter goes first, so that a mark after the start of a file is
    // a character like any other; it is taken off the output again.
    joined_.assign(1, 'x');
    joined_ += pending_;
    joined_ += piece;
    const std::size_t end = CompleteEnd(joined_, 1);
    pending_.assign(joined_, end, std::string::npos);
    return convert(end);
}

std::string_view Utf8Input::finish()
{
    joined_.assign(1, 'x');
    joined_ += pending_;
    pending_.clear();
    const std::string_view out = convert(joined_.size());
    atStart_ = true;
    return out;
}

std::string_view Utf8Input::convert(std::size_t end)
{
    const std::size_t from = atStart_ ? 1 : 0;
    utf8::ToSingleByte(
        std::string_view(joined_).substr(from, end - from), cp1251::UnicodeToByte(), out_);
    if (!atStart_)
        out_.erase(0, 1);
    if (end > 1)
        atStart_ = false;
    return out_;
}

}  // namespace cli
