// SPDX-License-Identifier: MIT
#pragma once
// What an integer of the text store counts. Positions and columns are bytes,
// 64 bits wide, since a text may be larger than 4 GiB; a line number fits an
// int, and a text that would have more lines than that is refused whole.

#include <cstdint>
#include <limits>
#include <string_view>

using Position = std::int64_t;  // bytes before a place in the whole text
using Column = std::int64_t;  // bytes before a place in its line
using Line = int;  // a line's number, from 0

// The most lines a text holds, the empty one after a final break included.
inline constexpr Line MaxLines = std::numeric_limits<Line>::max();

// Stored bytes of lines that end at '\n', where they lie, and the line the
// first of them is in.
struct StoredRun {
    std::string_view bytes;
    Line line = 0;
};
