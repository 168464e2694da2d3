// SPDX-License-Identifier: MIT
#include "panes/textdrag.h"

#include "panes/inputpane.h"
#include "panes/outsidetext.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// A dragged selection up to this size carries its text, as the primary
// selection does; a larger one is dragged within the pane only, by its place,
// so no other program is handed (or, by a move, takes away) a whole file.
constexpr std::int64_t MaxDragText = std::int64_t(16) << 20;

}  // namespace

void TextDrag::press(const QPoint& point)
{
    // Dragged, or a click once let go: nothing changes yet.
    pressed_ = true;
    pressPoint_ = point;
}

void TextDrag::moveTo(const QPoint& point)
{
    if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        pressed_ = false;
        start();
    }
}

void TextDrag::start()
{
    const std::int64_t from = std::min(pane_.anchor_, pane_.caret_);
    const std::int64_t to = std::max(pane_.anchor_, pane_.caret_);
    auto* mime = new QMimeData;
    if (to - from <= MaxDragText)
        mime->setText(pane_.selectedText());
    mime_ = mime;
    from_ = from;
    to_ = to;
    droppedHere_ = false;
    bool changed = false;
    const QMetaObject::Connection watch =
        QObject::connect(&pane_, &InputPane::changed, &pane_, [&changed] { changed = true; });
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    Qt::DropAction action = Qt::IgnoreAction;
    try {
        if (runner_) {
            QDrag drag(&pane_);
            drag.setMimeData(mime);
            action = runner_(drag, offered, Qt::MoveAction);
        } else {
            // Qt deletes the drag once it is over.
            auto* drag = new QDrag(&pane_);
            drag->setMimeData(mime);
            action = drag->exec(offered, Qt::MoveAction);
        }
    } catch (...) {
        QObject::disconnect(watch);
        mime_ = nullptr;
        throw;
    }
    QObject::disconnect(watch);
    mime_ = nullptr;
    endOver();
    // Moved out to another program, which took the text: it goes from here,
    // unless an edit meanwhile has moved it.
    if (action == Qt::MoveAction && !droppedHere_ && !changed && to - from <= MaxDragText)
        pane_.replaceRange(from, to, {}, InputPane::EditKind::Other);
}

bool TextDrag::fromOwn(const QDropEvent* e) const
{
    // source() names the pane in a real drag; the runner of a test delivers
    // the drag's own data.
    return mime_ && (e->source() == &pane_ || e->mimeData() == mime_);
}

std::int64_t TextDrag::dropPlace(std::int64_t pos) const
{
    // A drag of the selection onto itself would change nothing, or, as a
    // copy, put it inside itself: it drops nowhere there.
    if (mime_ && own_) {
        const bool onItself = copies_ ? pos > from_ && pos < to_ : pos >= from_ && pos <= to_;
        if (onItself)
            return -1;
    }
    return pos;
}

bool TextDrag::takes(const QDropEvent* e) const
{
    const QMimeData* data = e->mimeData();
    return fromOwn(e) || (data && (data->hasText() || data->hasUrls()));
}

bool TextDrag::over(QDropEvent* e, bool scroll)
{
    const bool own = fromOwn(e);
    if (!takes(e)) {
        e->ignore();
        endOver();
        return false;
    }
    over_ = true;
    own_ = own;
    // Ctrl copies; otherwise the selection moves, as in other editors.
    copies_ = e->modifiers() & Qt::ControlModifier;
    const QPoint point = e->position().toPoint();
    if (scroll) {
        pane_.followPointer(point);  // sets the drop caret, and scrolls near an edge
    } else {
        pane_.stopAutoScroll();
        const QRect view = pane_.viewport()->rect();
        hoverAt(QPoint(
            std::clamp(point.x(), 0, view.right()), std::clamp(point.y(), 0, view.bottom())));
    }
    if (dropCaret_ < 0) {
        e->ignore();
        return false;
    }
    if (own) {
        e->setDropAction(copies_ ? Qt::CopyAction : Qt::MoveAction);
    } else {
        // Dropped text is copied in, never moved: its source keeps it.
        e->setDropAction(Qt::CopyAction);
    }
    e->accept();
    return true;
}

void TextDrag::hoverAt(const QPoint& point)
{
    setDropCaret(dropPlace(pane_.positionAt(point)));
}

void TextDrag::setDropCaret(std::int64_t pos)
{
    if (pos == dropCaret_)
        return;
    if (dropCaret_ >= 0)
        pane_.viewport()->update(pane_.caretRect(dropCaret_));
    dropCaret_ = pos;
    if (dropCaret_ >= 0)
        pane_.viewport()->update(pane_.caretRect(dropCaret_));
}

void TextDrag::endOver()
{
    over_ = false;
    pane_.stopAutoScroll();
    setDropCaret(-1);
}

void TextDrag::enter(QDragEnterEvent* e)
{
    // Taken even where it cannot drop, over the dragged selection above
    // all: an enter refused would keep every move after it away.
    over(e, true);
    if (takes(e))
        e->accept();
}

void TextDrag::move(QDragMoveEvent* e)
{
    over(e, true);
}

void TextDrag::drop(QDropEvent* e)
{
    if (!over(e, false))
        return;
    const std::int64_t pos = dropCaret_;
    endOver();
    if (fromOwn(e)) {
        droppedHere_ = true;
        if (e->dropAction() == Qt::MoveAction) {
            pane_.moveRange(from_, to_, pos);
        } else {
            std::string copied;
            pane_.text_.read(from_, to_ - from_, copied);
            pane_.replaceRange(pos, pos, copied, InputPane::EditKind::Other);
        }
        return;
    }
    const QMimeData* data = e->mimeData();
    QString text = data->text();
    if (text.isEmpty() && data->hasUrls()) {
        QStringList urls;
        for (const QUrl& url : data->urls())
            urls += url.toString();
        text = urls.join(u'\n');
    }
    const std::string bytes = BytesFromOutside(text);
    if (bytes.empty()) {
        e->ignore();
        return;
    }
    pane_.history_.endTyping();
    pane_.replaceRange(pos, pos, bytes, InputPane::EditKind::Other);
    pane_.setFocus(Qt::MouseFocusReason);
}
