// SPDX-License-Identifier: MIT
#pragma once
// Widths on screen are kept in 1/64 pixel, from a table of whole units per
// byte, so that they add up exactly in any order.

#include <cstdint>

using Width = std::int64_t;  // in 1/64 pixel
inline constexpr Width UnitsPerPixel = 64;

// Where a tab that starts at `x` ends: at the next stop, stops lying every
// `stop` from the line's start. A stop depends only on the x, so a run of
// bytes after a tab is as wide wherever that tab stood.
constexpr Width TabEnd(Width x, Width stop)
{
    return stop > 0 ? (x / stop + 1) * stop : x;
}

// A run of bytes in a line, wherever it starts: as wide as `head` up to its
// first tab; past that, `rest` beyond the stop the tab reached.
struct WidthRun {
    Width head = 0;
    bool tab = false;
    Width rest = 0;
    Width endAt(Width x, Width stop) const
    {
        return tab ? TabEnd(x + head, stop) + rest : x + head;
    }
};
