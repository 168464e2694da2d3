// SPDX-License-Identifier: MIT
#include "panepoint.h"

#include "panes/inputpane.h"

#include <QRect>
#include <QVariant>

// Collapses the selection at the place to read the cursor rectangle there, then puts anchor and
// caret back before mapping its centre.
QPoint PointAt(InputPane& pane, std::int64_t pos)
{
    const std::int64_t caret = pane.caretPosition(), anchor = pane.anchorPosition();
    pane.setSelection(pos, pos);
    const QRect r = pane.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    pane.setSelection(anchor, caret);
    return pane.viewport()->mapFrom(&pane, r.center());
}
