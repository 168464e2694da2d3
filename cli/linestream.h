// SPDX-License-Identifier: MIT
#pragma once
// The window's conversion of a stream of bytes, line by line as Open splits
// a text: any line may be cut anywhere between two pieces, a CR LF too. The
// codes may also be written in a notation of the command line's (octal, a
// prefix, lower case), still one line of codes per line of text.

#include "cli/job.h"
#include "cli/stream.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace cli {

class LineStream : public Stream {
public:
    explicit LineStream(const Job& job);

    char* piece() override { return in_.data() + Carry; }
    std::string_view convert(std::size_t size) override;
    // The last line ends here if it has no line break of its own.
    std::string_view finish() override;
    convert::Skipped takeSkipped() override;

private:
    // Room in front of a piece for what a decoder carries over from the
    // piece before: the start of a code whose digits may go on.
    static constexpr std::size_t Carry = 16;

    char* putBreak(char* out) const;
    char* breaks(const char*& p, const char* end, char* out);
    char* decodeText(const char* from, const char* to, bool lineEnds, char* out);

    Job::Direction direction_;
    convert::Radix radix_;
    bool lf_;
    // The codes in a notation of the command line's, each after a space.
    std::unique_ptr<convert::CodeTable> table_;
    // What the decoder reads no code from.
    std::optional<convert::SkipCounter> skips_;
    // The last byte seen was a CR, so an LF right after it is part of that
    // break.
    bool afterCr_ = false;
    // The current line has bytes and is not yet ended.
    bool open_ = false;
    // What a decoder has yet to decode of the current line.
    char carry_[Carry];
    std::size_t carried_ = 0;
    std::vector<char> in_;
    std::vector<char> out_;
};

}  // namespace cli
