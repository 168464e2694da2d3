// SPDX-License-Identifier: MIT
#include "markedtext.h"

#include "panes/inputpane.h"
#include "text/textbuffer.h"

#include <algorithm>

// Converts between a pane's state and a marked text, handling the mark further right first so that
// the other offset stays good. Caret 1 and anchor 3 in "abcd" become "a|bc^d"; with no selection
// only "|" is drawn.
QByteArray Marked(const InputPane& pane)
{
    QByteArray text = QByteArray::fromStdString(pane.bytes());
    text.replace("\r\n", "\n");
    const qsizetype caret = qsizetype(pane.caretPosition());
    const qsizetype anchor = qsizetype(pane.anchorPosition());
    if (anchor > caret)
        text.insert(anchor, '^');
    text.insert(caret, '|');
    if (anchor < caret)
        text.insert(anchor, '^');
    return text;
}

void SetMarked(InputPane& pane, QByteArray marked)
{
    const qsizetype caretMark = marked.indexOf('|');
    const qsizetype anchorMark = marked.indexOf('^');
    // The text must hold a "|". A mark to the left shifts the other by one: in "a^bc|d" the caret
    // mark is at 4, but the caret belongs at 3.
    qsizetype caret = caretMark, anchor = anchorMark < 0 ? caretMark : anchorMark;
    if (anchorMark >= 0 && anchorMark < caretMark)
        --caret;
    if (anchorMark > caretMark)
        --anchor;
    marked.remove(std::max(caretMark, anchorMark), 1);
    if (anchorMark >= 0)
        marked.remove(std::min(caretMark, anchorMark), 1);
    pane.LoadFromFile(TextBuffer::fromFileBytes(marked.toStdString()));
    pane.setSelection(anchor, caret);
}
