// SPDX-License-Identifier: MIT
#include "panes/keynavigation.h"

namespace {

// Each key's move, alone and with Ctrl.
struct KeyMove {
    int key;
    Navigation plain;
    Navigation withCtrl;
};

// Up, Down, PageUp and PageDown repeat their plain move, so Ctrl changes nothing on them. Each key
// has one row, so the order of the rows does not matter.
constexpr KeyMove Moves[] = {
    {Qt::Key_Left, Navigation::CharLeft, Navigation::WordLeft},
    {Qt::Key_Right, Navigation::CharRight, Navigation::WordRight},
    {Qt::Key_Up, Navigation::LineUp, Navigation::LineUp},
    {Qt::Key_Down, Navigation::LineDown, Navigation::LineDown},
    {Qt::Key_PageUp, Navigation::PageUp, Navigation::PageUp},
    {Qt::Key_PageDown, Navigation::PageDown, Navigation::PageDown},
    {Qt::Key_Home, Navigation::LineStart, Navigation::TextStart},
    {Qt::Key_End, Navigation::LineEnd, Navigation::TextEnd},
};

}  // namespace

std::optional<NavigationKey> NavigationOf(const QKeyEvent* e)
{
    // Ctrl picks the move and Shift only sets extend, so Ctrl+Shift+Left gives WordLeft with
    // extend true. Other modifiers are not looked at: Alt+Left still gives CharLeft.
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    for (const KeyMove& m : Moves)
        if (m.key == e->key())
            return NavigationKey {ctrl ? m.withCtrl : m.plain, extend};
    return std::nullopt;
}
