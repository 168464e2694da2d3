// SPDX-License-Identifier: MIT
#pragma once
// The pace both panes scroll at while a selection or a drag is held past an
// edge: the farther past it, the faster, as in Qt's own text views.

#include <QPoint>
#include <QRect>

#include <algorithm>

// Milliseconds between steps with the pointer at `p` and the text in `area`,
// as QPlainTextEdit paces them: every 100 ms up to 8 pixels past an edge,
// then 4900 / d² ms, d counted from the first pixel past the edge (60 ms at
// 10 pixels, 13 ms at 20); 0 inside.
inline int AutoScrollInterval(const QRect& area, const QPoint& p)
{
    const int dy = std::max({0, area.top() - p.y(), p.y() - area.bottom()});
    const int dx = std::max({0, area.left() - p.x(), p.x() - area.right()});
    const int distance = std::max(dx, dy);
    if (distance == 0)
        return 0;
    const int near = std::max(distance - 1, 7);
    return std::max(1, 4900 / (near * near));
}

// A drag of text over a pane scrolls it while the pointer is this near an
// edge, since its events stop at the edges.
inline constexpr int DragScrollBand = 16;  // px
