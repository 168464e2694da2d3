// SPDX-License-Identifier: MIT
#pragma once
// The keys that move the caret, alike in both panes: arrows, Home, End,
// PageUp and PageDown, Ctrl for words and the ends of the text, Shift to
// select as it goes. Each pane moves over its own characters.

#include <QKeyEvent>

#include <optional>

enum class Navigation {
    CharLeft,
    CharRight,
    WordLeft,
    WordRight,
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
};

struct NavigationKey {
    Navigation move;
    bool extend;  // Shift: the selection grows with the move
};

// The move `e` asks for, or none for any other key.
std::optional<NavigationKey> NavigationOf(const QKeyEvent* e);
