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
