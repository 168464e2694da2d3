// SPDX-License-Identifier: MIT
#pragma once
// Selecting with the mouse, alike in both panes: a press places the caret
// (Shift+press extends the selection), a double click picks a word and a
// third click soon after a line, and a drag grows the selection by what the
// first click picked, scrolling while the pointer is held past an edge. The
// same scrolling serves a drag of text over the pane, from a band inside
// the edges.

#include "panes/paneplace.h"

#include <QBasicTimer>
#include <QPoint>

#include <utility>

class PaneView;

class MouseSelection {
public:
    explicit MouseSelection(PaneView& view)
        : view_(view)
    {
    }

    // A drag of the left button is selecting.
    bool selecting() const { return selecting_; }
    // A press at `point` now would be the third click.
    bool tripleClickAt(const QPoint& point) const;

    // The left button's events, at `point` in the viewport.
    void press(const QPoint& point, bool extend);
    void doubleClick(const QPoint& point);
    void move(const QPoint& point);
    // True when the release ended a selection.
    bool release();
    // The selection ends where it is, as new lines come.
    void end() { selecting_ = false; }

    // The pointer, or a drag over the pane, is at `point`: scrolls while it
    // is past an edge, and selects (or drops) there.
    void followPointer(const QPoint& point);
    void stopScrolling() { autoScroll_.stop(); }
    // True when the timer was one of the mouse's.
    bool timer(int id);

private:
    enum class Unit { Char, Word, Line };
    // The word or line at `place`, as [first, end).
    std::pair<PanePlace, PanePlace> unitAt(PanePlace place, Unit unit) const;
    void pick(PanePlace place, Unit unit);
    void extendTo(PanePlace place);
    void autoScroll();

    PaneView& view_;
    bool selecting_ = false;
    // What the first click picked, which a drag grows by.
    Unit unit_ = Unit::Char;
    PanePlace unitFrom_;
    PanePlace unitTo_;
    QPoint pointer_;
    QBasicTimer autoScroll_;
    QBasicTimer tripleClick_;
    QPoint tripleClickPoint_;
};
