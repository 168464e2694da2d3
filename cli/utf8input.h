// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 text read in pieces, given out in Windows-1251 as the window's UTF-8
// bar shows it: a byte-order mark at the start of a file is dropped, a
// character Windows-1251 lacks becomes "?". A character cut by the end of a
// piece waits for the next one, so the pieces give what the whole file would.

#include <string>
#include <string_view>

namespace cli {

class Utf8Input {
public:
    // The Windows-1251 bytes of what `piece` completes; valid until the
    // next call.
    std::string_view take(std::string_view piece);
    // The end of a file: what still waits is given out, and the next piece
    // starts a file.
    std::string_view finish();

private:
    std::string_view convert(std::size_t end);

    std::string pending_;  // a character the last piece cut off
    std::string joined_;
    std::string out_;
    bool atStart_ = true;
};

}  // namespace cli
