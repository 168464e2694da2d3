// SPDX-License-Identifier: MIT
#include "panes/paneview.h"

#include "panes/scrollrange.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// Turns Qt's events on a scroll area into moves of a caret and a selection, leaving the text and
// its places to virtual methods of the subclass. Keys go from keyPressEvent to moveLines,
// pageMove, navigate or otherKey; mouse events go to mouse_, and timer events to mouse_ and then
// primary_. A caret move is reported through caretTold, which tells a reader and publishes a
// selection made with the keys; paging_, quiet_ and mouse_ tell it where the move came from.
PaneView::PaneView(QWidget* parent, int margin)
    : QAbstractScrollArea(parent)
    , margin_(margin)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Every paint fills what it repaints, so nothing behind the view need be
    // painted first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    accessible::Install();
}

PaneView::~PaneView() = default;

void PaneView::copy() const
{
    // With nothing selected the clipboard keeps what it holds, rather than being set to an empty
    // text.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void PaneView::publishSelection() const
{
    PrimarySelection::publish(*this);
}

void PaneView::publishSoon()
{
    primary_.publishSoon(*this);
}

void PaneView::tellCaret()
{
    // The offsets of lines far down may take a count, so they are not worked out while no reader
    // listens.
    if (!accessible::Listening())
        return;
    toldCaret_.update(this, anchorOffset(), caretOffset());
    if (describer_)
        accessible::DescriptionChanged(this);
}

void PaneView::caretTold(bool extend)
{
    // A caret move other than pageMove's own ends the run of page keys, so the next page key
    // measures the caret's height afresh.
    if (!paging_)
        pageYKnown_ = false;
    tellCaret();
    // A selection the program sets (the other pane's, a match found) is
    // not published, as QPlainTextEdit's setTextCursor does not: only the
    // user's own.
    if (extend && !quiet_ && !mouse_.selecting() && hasSelection())
        publishSoon();
}

void PaneView::setDescriber(std::function<QString()> describer)
{
    describer_ = std::move(describer);
}

QString PaneView::description() const
{
    return describer_ ? describer_() : QString();
}

void PaneView::drawFrame(QPainter& painter, const QRectF& box) const
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPen pen(palette().color(QPalette::Text));
    pen.setWidth(1);
    painter.setPen(pen);
    // A pen one pixel wide is centred on its path, so the half pixel keeps the line inside the
    // box: for a box from 10 to 20 the left edge covers 10 to 11 and the right one 19 to 20.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

// ---- scrolling ----------------------------------------------------------------

int PaneView::pageLines() const
{
    // As QPlainTextEdit does: the line cut off at the bottom comes to the top.
    return std::max(1, (viewport()->height() - margin_) / lineHeight());
}

void PaneView::setVerticalRange(Line lines)
{
    const int page = visibleLines();
    QScrollBar* v = verticalScrollBar();
    // The bar's value is the line at the top, so 100 lines with 30 in sight give 0 to 70; a text
    // shorter than the page gives 0.
    SetScrollRange(v, std::max(0, lines - page));
    v->setPageStep(page);
    v->setSingleStep(1);
}

void PaneView::setHorizontalRange(std::int64_t width, std::int64_t step)
{
    // A line wider than a scroll bar can count is scrolled in steps of
    // several pixels, so that its end stays reachable.
    hScroll_.setMaxOffset(width - viewport()->width());
    QScrollBar* h = horizontalScrollBar();
    SetScrollRange(h, hScroll_.barMaximum());
    h->setPageStep(hScroll_.steps(viewport()->width()));
    h->setSingleStep(hScroll_.steps(step));
}

void PaneView::scrollToLine(Line line)
{
    QScrollBar* v = verticalScrollBar();
    const int page = visibleLines();
    if (line < v->value())
        v->setValue(line);
    else if (line >= v->value() + page)
        v->setValue(line - page + 1);
}

void PaneView::scrollToX(std::int64_t x, std::int64_t room, std::int64_t slack)
{
    // With left 100, room 300 and slack 20, an x of 450 scrolls to 170, so that x stands 20 pixels
    // short of the room's end. Near the start x - slack can fall below 0, which setXOffset must
    // cope with.
    const std::int64_t left = xOffset();
    if (x < left)
        setXOffset(x - slack);
    else if (x > left + room)
        setXOffset(x - room + slack);
}

void PaneView::scrollSideways(int direction)
{
    setXOffset(xOffset() + direction * sidewaysStep());
}

void PaneView::scrollContentsBy(int, int)
{
    // The bars count lines and steps of pixels, not plain pixels, so the distances given are of no
    // use for shifting the picture; all of it is painted again.
    viewport()->update();
}

bool PaneView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        emit tipAsked(help->pos(), help->globalPos());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void PaneView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Both ranges depend on the viewport's size, so they are set again after each resize.
    updateScrollBars();
}

// ---- keys -------------------------------------------------------------------

void PaneView::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const std::optional<NavigationKey> key = NavigationOf(e);
    if (!key) {
        otherKey(e);
        return;
    }
    // Moves by whole lines become a signed count for moveLines; a page also scrolls the view, so
    // it goes through pageMove first.
    switch (key->move) {
    case Navigation::LineUp:
        moveLines(-1, key->extend);
        return;
    case Navigation::LineDown:
        moveLines(1, key->extend);
        return;
    case Navigation::PageUp:
        pageMove(-1, key->extend);
        return;
    case Navigation::PageDown:
        pageMove(1, key->extend);
        return;
    default:
        navigate(key->move, key->extend);
    }
}

void PaneView::pageMove(int direction, bool extend)
{
    QScrollBar* v = verticalScrollBar();
    const int page = pageLines();
    const Line lines = placeLines();
    const Line caret = caretLine();
    const int top = v->value();
    // A line's top in the view as QPlainTextEdit counts it, whose margin
    // lies above the first line alone.
    const int h = lineHeight();
    auto rowTop = [&](Line line, int first) {
        return (line - first) * h + (first == 0 ? margin_ : 0);
    };
    // The height is taken at the first page key of a run and kept for the rest, so rounding to
    // whole lines does not add up from key to key.
    if (!pageYKnown_)
        pageY_ = rowTop(caret, top);
    Line target = caret;
    if (direction > 0) {
        if (lines - top <= page) {
            target = lines - 1;  // the last line is in sight: the caret goes there
        } else {
            v->setValue(top + page);
            // The bar stops at its maximum, so the top really reached is read back.
            const int now = v->value();
            // The caret goes at least one line down, even where the view could hardly scroll, but
            // not past the last line.
            if (target + 1 < lines)
                do
                    ++target;
                while (target + 1 < lines && rowTop(target, now) < pageY_);
        }
    } else {
        if (top == 0) {
            target = 0;
        } else {
            v->setValue(top - page);
            const int now = v->value();
            if (target > 0)
                do
                    --target;
                while (target > 0 && rowTop(target, now) > pageY_);
        }
    }
    {
        // While this is set, caretTold leaves pageYKnown_ alone, so the move made here does not
        // end its own run of page keys.
        paging_ = true;
        moveLines(target - caret, extend);
        paging_ = false;
    }
    pageYKnown_ = true;
}

void PaneView::otherKey(QKeyEvent* e)
{
    // Nothing typed changes the pane; the key goes on to the window.
    e->ignore();
}

// ---- the mouse --------------------------------------------------------------

void PaneView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    mouse_.press(e->position().toPoint(), e->modifiers() & Qt::ShiftModifier);
}

void PaneView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    mouse_.doubleClick(e->position().toPoint());
}

void PaneView::mouseMoveEvent(QMouseEvent* e)
{
    // In a move event button() names no button; the ones held down are in buttons().
    if (e->buttons() & Qt::LeftButton)
        mouse_.move(e->position().toPoint());
}

void PaneView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && mouse_.release())
        publishSelection();
}

void PaneView::timerEvent(QTimerEvent* e)
{
    // Both helpers' timers run on this widget, so each is offered the id in turn, and one that
    // neither knows goes to the base class.
    if (!mouse_.timer(e->timerId()) && !primary_.timer(*this, e->timerId()))
        QAbstractScrollArea::timerEvent(e);
}

// ---- the rest -----------------------------------------------------------------

void PaneView::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    fillContextMenu(menu);
    // exec returns once the menu is closed, so the menu can live on the stack.
    menu.exec(e->globalPos());
}

void PaneView::focusChanged(bool)
{
    viewport()->update();
}

void PaneView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // The pane brings itself up to date before the signal, so those who listen find it in its new
    // state.
    focusChanged(true);
    emit focusMoved(true);
}

void PaneView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    focusChanged(false);
    emit focusMoved(false);
}

void PaneView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    // A new font changes the measures, which the subclass has to take again; new colours need only
    // a repaint.
    if (e->type() == QEvent::FontChange)
        fontChanged();
    else if (e->type() == QEvent::PaletteChange)
        viewport()->update();
}
