// SPDX-License-Identifier: MIT
#include "panes/mouseselection.h"

#include "panes/autoscroll.h"
#include "panes/paneview.h"
#include "panes/wordbounds.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <tuple>

bool MouseSelection::tripleClickAt(const QPoint& point) const
{
    return tripleClick_.isActive()
        && (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance();
}

void MouseSelection::press(const QPoint& point, bool extend)
{
    pointer_ = point;
    const PanePlace place = view_.placeAt(point);
    const bool triple = tripleClickAt(point);
    selecting_ = true;
    if (triple) {
        tripleClick_.stop();
        pick(place, Unit::Line);
    } else {
        unit_ = Unit::Char;
        view_.placeCaret(place, extend);
    }
}

void MouseSelection::doubleClick(const QPoint& point)
{
    selecting_ = true;
    pick(view_.placeAt(point), Unit::Word);
    tripleClickPoint_ = point;
    tripleClick_.start(QApplication::doubleClickInterval(), &view_);
}

void MouseSelection::move(const QPoint& point)
{
    if (selecting_)
        followPointer(point);
}

bool MouseSelection::release()
{
    if (!selecting_)
        return false;
    selecting_ = false;
    autoScroll_.stop();
    return true;
}

std::pair<PanePlace, PanePlace> MouseSelection::unitAt(PanePlace place, Unit unit) const
{
    const Line lines = view_.placeLines();
    if (lines == 0)
        return {};
    place.line = std::clamp(place.line, 0, lines - 1);
    const Column length = view_.placeLineLength(place.line);
    place.column = std::clamp<Column>(place.column, 0, length);
    if (unit == Unit::Line) {
        const PanePlace end =
            place.line + 1 < lines ? PanePlace {place.line + 1, 0} : PanePlace {place.line, length};
        return {{place.line, 0}, end};
    }
    if (length == 0)
        return {place, place};
    // The word under the mouse: the character after the place, or before it
    // at the end of the line.
    const Column at = std::min(place.column, length - 1);
    const auto [from, to] = WordAround(at, length,
        [&](Column a, Column b, std::string& out) { view_.readPlaceLine(place.line, a, b, out); });
    return {{place.line, from}, {place.line, to}};
}

// The selection is the word or line picked, and the selection is published
// at once: no release may follow the click that picked it.
void MouseSelection::pick(PanePlace place, Unit unit)
{
    unit_ = unit;
    std::tie(unitFrom_, unitTo_) = unitAt(place, unit);
    view_.selectPlaces(unitFrom_, unitTo_);
    view_.publishSelection();
}

void MouseSelection::extendTo(PanePlace place)
{
    if (unit_ == Unit::Char) {
        view_.placeCaret(place, true);
        return;
    }
    // Words and lines picked by a double or triple click grow by whole words
    // and lines, the first one always in.
    const auto [from, to] = unitAt(place, unit_);
    if (to <= unitTo_ && from >= unitFrom_)
        view_.selectPlaces(unitFrom_, unitTo_);
    else if (from < unitFrom_)
        view_.selectPlaces(unitTo_, from);
    else
        view_.selectPlaces(unitFrom_, to);
}

void MouseSelection::followPointer(const QPoint& point)
{
    pointer_ = point;
    autoScroll_.stop();
    autoScroll();
}

bool MouseSelection::timer(int id)
{
    if (id == tripleClick_.timerId()) {
        tripleClick_.stop();
        return true;
    }
    if (id != autoScroll_.timerId())
        return false;
    if (selecting_ || view_.dragHovers())
        autoScroll();
    else
        autoScroll_.stop();
    return true;
}

void MouseSelection::autoScroll()
{
    // A drag over the pane scrolls from a band inside the edges, as its
    // events stop at them; a selection from the edges out.
    const QRect view = view_.viewport()->rect();
    const bool drop = view_.dragHovers();
    const int band = drop ? DragScrollBand : 0;
    const QRect r = view.adjusted(band, band, -band, -band);
    QPoint p = pointer_;
    if (const int interval = AutoScrollInterval(r, p))
        autoScroll_.start(interval, &view_);
    QScrollBar* v = view_.verticalScrollBar();
    if (p.y() < r.top())
        v->setValue(v->value() - 1);
    else if (p.y() > r.bottom())
        v->setValue(v->value() + 1);
    if (p.x() < r.left())
        view_.scrollSideways(-1);
    else if (p.x() > r.right())
        view_.scrollSideways(1);
    p.setX(std::clamp(p.x(), view.left(), view.right()));
    // Past the bottom, the selection reaches the last line wholly in sight,
    // and above the top the first, so that the step above is the only one:
    // a line cut off there, or the one above the top, would scroll into
    // sight as the caret came to it, a second line a step.
    const int lastRow = view_.margin_ + view_.visibleLines() * view_.lineHeight() - 1;
    if (!drop && p.y() > r.bottom())
        p.setY(std::min(view.bottom(), lastRow));
    else if (!drop && p.y() < r.top())
        p.setY(std::min(view.bottom(), view_.margin_));
    p.setY(std::clamp(p.y(), view.top(), view.bottom()));
    if (drop)
        view_.hoverDropAt(p);
    else
        extendTo(view_.placeAt(p));
}
