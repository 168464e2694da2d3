// SPDX-License-Identifier: MIT
#pragma once
// Widths on screen are kept in 1/64 pixel, from a table of whole units per
// byte, so that they add up exactly in any order.

#include <cstdint>

using Width = std::int64_t;  // in 1/64 pixel
inline constexpr Width UnitsPerPixel = 64;
