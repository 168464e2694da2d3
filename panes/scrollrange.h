// SPDX-License-Identifier: MIT
#pragma once
// A scroll bar's range, set as a keystroke sets it.

#include <QScrollBar>
#include <QSignalBlocker>

// Sets `bar`'s range to [0, maximum]. Its scroll area answers every change
// of range by laying itself out again, later, and that repaints both its
// bars; typing in the widest line changes the horizontal range at every key.
// Only a change that may show or hide the bar needs the new layout, so any
// other is made without telling, unless it moves the bar's value, which the
// pane follows.
inline void SetScrollRange(QScrollBar* bar, int maximum)
{
    const bool shownBefore = bar->maximum() > bar->minimum();
    const bool shownAfter = maximum > 0;
    if (shownBefore == shownAfter && bar->minimum() == 0 && bar->value() <= maximum) {
        const QSignalBlocker quiet(bar);
        bar->setRange(0, maximum);
    } else {
        bar->setRange(0, maximum);
    }
}
