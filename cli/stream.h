// SPDX-License-Identifier: MIT
#pragma once
// A conversion that takes its text in pieces, in memory that does not grow
// with the input, and gives out what each piece adds: any code or line may be
// cut anywhere between two pieces, and the output is what the whole text
// would give.

#include "convert/rawcodes.h"

#include <QByteArray>

#include <cstddef>
#include <string_view>

namespace cli {

class Stream {
public:
    // The most bytes one piece holds.
    static constexpr std::size_t PieceSize = std::size_t(128) << 10;

    virtual ~Stream() = default;

    // What comes before a text, named as given; called before its first
    // piece.
    virtual std::string_view start(const QByteArray& name)
    {
        (void)name;
        return {};
    }
    // Where the next piece is to be read to, PieceSize bytes of room.
    virtual char* piece() = 0;
    // Converts the first `size` bytes at piece(); the output, valid until
    // the next call, is what these bytes add.
    virtual std::string_view convert(std::size_t size) = 0;
    // The end of one text: what it left open ends here. The next piece
    // starts a new text.
    virtual std::string_view finish() = 0;
    // What a decode passed over in the text just finished, given out once.
    virtual convert::Skipped takeSkipped() { return {}; }
};

}  // namespace cli
