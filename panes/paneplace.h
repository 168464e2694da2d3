// SPDX-License-Identifier: MIT
#pragma once
// A place between two characters of a pane's lines, as the mouse and the
// keys move over them: the line, and the characters before it in the line.

#include "text/units.h"

#include <compare>

struct PanePlace {
    Line line = 0;
    Column column = 0;
    auto operator<=>(const PanePlace&) const = default;
};
