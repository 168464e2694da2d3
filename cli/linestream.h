// SPDX-License-Identifier: MIT
#pragma once
// Converting a stream of bytes piece by piece, in memory that does not grow
// with the input: any line may be cut anywhere between two pieces, a CR LF
// too, and the output is what the whole text would give.

#include "cli/job.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace cli {

class LineStream {
public:
    // The most bytes one piece holds.
    static constexpr std::size_t PieceSize = std::size_t(128) << 10;

    LineStream(Job::Direction direction, convert::Radix radix, bool lf);

    // Where the next piece is to be read to, PieceSize bytes of room.
    char* piece() { return in_.data() + Carry; }
    // Converts the first `size` bytes at piece(); the output, valid until
    // the next call, is what these bytes add.
    std::string_view convert(std::size_t size);
    // The end of one text: its last line ends here if it has no line break
    // of its own. The next piece starts a new text.
    std::string_view finish();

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
