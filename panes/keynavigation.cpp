// SPDX-License-Identifier: MIT
#include "panes/keynavigation.h"

std::optional<NavigationKey> NavigationOf(const QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    auto move = [&](Navigation plain, Navigation withCtrl) {
        return NavigationKey {ctrl ? withCtrl : plain, extend};
    };
    switch (e->key()) {
    case Qt::Key_Left:
        return move(Navigation::CharLeft, Navigation::WordLeft);
    case Qt::Key_Right:
        return move(Navigation::CharRight, Navigation::WordRight);
    case Qt::Key_Up:
        return move(Navigation::LineUp, Navigation::LineUp);
    case Qt::Key_Down:
        return move(Navigation::LineDown, Navigation::LineDown);
    case Qt::Key_PageUp:
        return move(Navigation::PageUp, Navigation::PageUp);
    case Qt::Key_PageDown:
        return move(Navigation::PageDown, Navigation::PageDown);
    case Qt::Key_Home:
        return move(Navigation::LineStart, Navigation::TextStart);
    case Qt::Key_End:
        return move(Navigation::LineEnd, Navigation::TextEnd);
    default:
        return std::nullopt;
    }
}
