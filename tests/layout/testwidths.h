// SPDX-License-Identifier: MIT
#pragma once
// The widths the layout tests measure with.

#include "layout/fontwidths.h"

// Every byte its own width, so a wrong sum shows which bytes it took.
inline FontWidths::Table TestWidths()
{
    FontWidths::Table a {};
    for (int b = 0; b < 256; ++b)
        a[std::size_t(b)] = 64 + b;
    return a;
}
