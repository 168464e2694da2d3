// SPDX-License-Identifier: MIT
#pragma once
// What both panes are alike: a scroll area over lines of characters, one a
// byte, with a caret and a selection that the keys, the mouse and a screen
// reader move; a selection that is copied, and published as the primary
// selection; a context menu; a focus frame. Each pane keeps its own text and
// places and says here how to read and move over them; the behaviour with a
// name of its own lives in a file of its own: key navigation, mouse
// selection, the primary selection and the word bounds (and the input
// pane's own, drag and drop).

#include "layout/fontwidths.h"
#include "layout/widescroll.h"
#include "panes/keynavigation.h"
#include "panes/mouseselection.h"
#include "panes/paneaccessible.h"
#include "panes/paneplace.h"
#include "panes/primaryselection.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <string>

class QMenu;
class QPainter;

class PaneView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ~PaneView() override;

    virtual bool hasSelection() const = 0;
    virtual QString selectedText() const = 0;  // real characters, lines joined by "\n"
    virtual void selectAll() = 0;
    void copy() const;

    // What a reader is told as the pane's description, asked each time it
    // is read: the window says there what the caret's character is. The
    // pane tells a reader it changed whenever the caret moves.
    void setDescriber(std::function<QString()> describer);
    QString description() const;

signals:
    // The pointer rests at `point` of the viewport (a tool tip event): the
    // window asks what lies there and shows its tip, or hides any.
    void tipAsked(const QPoint& point, const QPoint& globalPoint);
    // The pane gained (`in`) or lost the keyboard focus.
    void focusMoved(bool in);

protected:
    using Place = PanePlace;

    // `margin` pixels lie between the pane's edges and its text.
    PaneView(QWidget* parent, int margin);

    int lineHeight() const { return widths_.lineHeight(); }
    // The lines wholly in sight, which PageUp and PageDown move by.
    int pageLines() const;
    virtual int visibleLines() const = 0;
    virtual void updateScrollBars() = 0;
    // The vertical bar over `lines` lines, and the horizontal one over
    // `width` pixels, moving `step` pixels at a click on its arrows.
    void setVerticalRange(Line lines);
    void setHorizontalRange(std::int64_t width, std::int64_t step);
    // Scrolls as little as needed for line `line` to be in sight.
    void scrollToLine(Line line);

    // The lines as the mouse selects over them: how many, how long, what
    // they read, the place under a point, and how the selection is set.
    virtual Line placeLines() const = 0;
    virtual Column placeLineLength(Line line) const = 0;
    // `out` = characters [from, to) of `line`.
    virtual void readPlaceLine(Line line, Column from, Column to, std::string& out) const = 0;
    virtual Place placeAt(const QPoint& point) const = 0;
    virtual void placeCaret(Place place, bool extend) = 0;
    virtual void selectPlaces(Place anchor, Place caret) = 0;
    // How far the text is scrolled to the left, in pixels.
    virtual std::int64_t xOffset() const = 0;
    virtual void setXOffset(std::int64_t px) = 0;
    // Scrolls as little as needed for `x` of the text to be in sight in
    // `room` pixels, `slack` pixels more than that where it scrolls.
    void scrollToX(std::int64_t x, std::int64_t room, std::int64_t slack);
    // How far a selection held past a side edge scrolls at each step.
    virtual std::int64_t sidewaysStep() const = 0;
    // Scrolls one auto-scroll step sideways, `direction` -1 or 1.
    void scrollSideways(int direction);
    // While a drag of text hovers over the pane, the mouse's scrolling
    // drops there instead of selecting.
    virtual bool dragHovers() const { return false; }
    virtual void hoverDropAt(const QPoint&) { }
    bool mouseSelecting() const { return mouse_.selecting(); }
    bool tripleClickAt(const QPoint& point) const { return mouse_.tripleClickAt(point); }
    void followPointer(const QPoint& point) { mouse_.followPointer(point); }
    void stopAutoScroll() { mouse_.stopScrolling(); }
    void endMouseSelection() { mouse_.end(); }

    // The keys: the moves of KeyNavigation, then any other key.
    virtual void moveLines(int lines, bool extend) = 0;
    virtual void navigate(Navigation move, bool extend) = 0;
    virtual void otherKey(QKeyEvent* e);

    // Characters selected, counted only up to a little past `atMost`.
    virtual std::int64_t selectedChars(std::int64_t atMost) const = 0;
    // The selection as the primary selection, now or once keys rest.
    void publishSelection() const;
    void publishSoon();

    virtual void fillContextMenu(QMenu& menu) = 0;
    virtual void fontChanged() = 0;
    // Gained or lost the focus.
    virtual void focusChanged(bool in);

    // The text as assistive technology reads it: characters by offset, a
    // line break one. The offsets of lines far down may take a count.
    virtual std::int64_t textSize() const = 0;
    // `out` = characters [from, from + count), clipped to the text; a
    // break reads '\n'.
    virtual void readText(std::int64_t from, std::int64_t count, std::string& out) const = 0;
    // The line of `offset`: its first character and its break (its end).
    virtual void lineAround(std::int64_t offset, std::int64_t& start, std::int64_t& end) const = 0;
    virtual std::int64_t anchorOffset() const = 0;
    virtual std::int64_t caretOffset() const = 0;
    virtual void selectOffsets(std::int64_t anchor, std::int64_t caret) = 0;
    // The character under `point` (whose box holds it), as a reader's mouse
    // review asks; past a line's end, its break.
    virtual std::int64_t offsetAt(const QPoint& point) const = 0;
    // The caret's box in the viewport, for a reader; none where unknown.
    virtual QRect caretBox() const { return {}; }
    // The box of character `offset` in the viewport (a break's is a space
    // wide), for a reader; empty unless the character is in sight.
    virtual QRectF characterBox(std::int64_t offset) const = 0;
    // The line the caret is on, which PageUp and PageDown move from.
    virtual Line caretLine() const = 0;
    // A frame just inside `box`, in the text's colour: a character marked
    // without selecting it.
    void drawFrame(QPainter& painter, const QRectF& box) const;
    // Tells a reader where the caret and the selection are now.
    void tellCaret();
    // The caret moved, `extend`ing the selection or not: a reader is told,
    // and a selection made with the keys is published once they rest (the
    // mouse publishes when let go).
    void caretTold(bool extend);
    // Sets a selection as the program, not the user, makes it: `set` runs
    // and nothing it selects is published.
    template<class Set>
    void setQuietly(Set&& set)
    {
        const bool was = quiet_;
        quiet_ = true;
        set();
        quiet_ = was;
    }

    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;

    FontWidths widths_;
    WideScroll hScroll_;

private:
    friend class MouseSelection;
    friend class PrimarySelection;
    friend class PaneAccessible;

    // PageUp and PageDown, as QPlainTextEdit moves: the view by the lines in
    // sight, the caret to the line at the height it had in the view before
    // the first of a run of page keys.
    void pageMove(int direction, bool extend);

    const int margin_;
    std::function<QString()> describer_;
    bool quiet_ = false;
    bool paging_ = false;
    bool pageYKnown_ = false;
    int pageY_ = 0;
    MouseSelection mouse_ {*this};
    PrimarySelection primary_;
    accessible::CaretNotes toldCaret_;
};
