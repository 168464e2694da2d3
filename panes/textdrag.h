// SPDX-License-Identifier: MIT
#pragma once
// Drag and drop in the input pane, as in other editors: a press on the
// selection drags it once the pointer has moved far enough (a move, or a
// copy with Ctrl), to another program or to another place in the pane, and
// a release without a move is a click; text or links dragged in from outside
// are copied in where they drop. While a drag hovers over the pane, a steady
// caret shows where it would drop, and the pane scrolls near an edge.

#include <QPoint>

#include <cstdint>
#include <functional>

class InputPane;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

class TextDrag {
public:
    // How a drag of the selection is carried out: by QDrag::exec unless
    // set; see InputPane::setDragRunner.
    using Runner = std::function<Qt::DropAction(
        QDrag& drag, Qt::DropActions offered, Qt::DropAction proposed)>;

    explicit TextDrag(InputPane& pane)
        : pane_(pane)
    {
    }
    void setRunner(Runner runner) { runner_ = std::move(runner); }

    // The left button went down on the selection at `point`.
    void press(const QPoint& point);
    // A press on the selection waits for a move or a release.
    bool pressed() const { return pressed_; }
    void forgetPress() { pressed_ = false; }
    // The pointer moved to `point` with the button held since the press.
    void moveTo(const QPoint& point);

    // A drag the pane would take is over it, and where it would drop (-1
    // where it cannot).
    bool hovering() const { return over_; }
    std::int64_t dropPosition() const { return dropCaret_; }
    // The pointer of a drag over the pane is at `point` of the viewport.
    void hoverAt(const QPoint& point);

    void enter(QDragEnterEvent* e);
    void move(QDragMoveEvent* e);
    void leave() { endOver(); }
    void drop(QDropEvent* e);

private:
    void start();
    bool fromOwn(const QDropEvent* e) const;
    bool takes(const QDropEvent* e) const;  // text, links or its own
    // Accepts or refuses a drag at its place, `scroll`ing near an edge; true
    // when taken.
    bool over(QDropEvent* e, bool scroll);
    std::int64_t dropPlace(std::int64_t pos) const;  // -1 where it cannot drop
    void setDropCaret(std::int64_t pos);
    void endOver();

    InputPane& pane_;
    Runner runner_;
    // A press on the selection, which a move starts dragging and a release
    // without one turns into a click.
    bool pressed_ = false;
    QPoint pressPoint_;
    // The selection being dragged, while its drag runs.
    const QMimeData* mime_ = nullptr;
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    bool droppedHere_ = false;
    bool over_ = false;  // a drag the pane would take is over it
    bool own_ = false;  // and it is the pane's own
    bool copies_ = false;
    std::int64_t dropCaret_ = -1;
};
