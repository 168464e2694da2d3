// SPDX-License-Identifier: MIT
#pragma once
// The input pane: an editable view over Windows-1251 bytes, one character a
// byte, that draws only the lines and columns in sight. The bytes are the
// text: what the user types, pastes or drops is turned into the code page as
// it comes in, so what the user sees is what is converted. A line break is
// held as one byte and given out as CR LF.
//
// What it shares with the output pane (caret and selection moves, the mouse,
// the primary selection, the context menu's frame, what a reader reads) is
// PaneView's; here are the text, its edits, the input method and drag and
// drop. The mouse and a reader see the text as PaneView's places, a line and
// a column; the edits as positions.
//
// Looks: the palette's Base, Text, Highlight and HighlightedText colours and
// the widget's font, as the window sets them.

#include "layout/textlayout.h"
#include "panes/linelist.h"
#include "panes/paneview.h"
#include "panes/textdrag.h"
#include "text/edithistory.h"
#include "text/textbuffer.h"
#include "text/textdocument.h"
#include "text/units.h"

#include <QBasicTimer>
#include <QKeySequence>
#include <QPoint>
#include <QRectF>
#include <QTextCharFormat>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QDrag;
class QDropEvent;
class QMenu;
class QMimeData;
class QPainter;

class InputPane : public PaneView, private TextDocument::Listener {
    Q_OBJECT
public:
    // A view of `document`, which outlives the pane.
    explicit InputPane(TextDocument& document, QWidget* parent = nullptr);
    // A pane with a document of its own, for a pane alone.
    explicit InputPane(QWidget* parent = nullptr);
    ~InputPane() override;

    TextDocument& document() { return document_; }
    const TextDocument& document() const { return document_; }

    // count, line, append, clear, as LineList states. append raises the
    // change event like an edit; clear does not.
    LineList& lines();
    const LineList& lines() const;

    // What the document says of its text, asked of the pane for short.
    void LoadFromFile(TextBuffer&& text);  // as TextDocument::LoadFromFile
    std::string bytes() const { return document_.bytes(); }
    Column maxLineLength() const { return document_.maxLineLength(); }
    Column unchangedColumns() const { return document_.unchangedColumns(); }
    Column lineLength(Line index) const { return document_.lineLength(index); }
    void readLine(Line index, Column from, Column count, std::string& out) const
    {
        document_.readLine(index, from, count, out);
    }
    const TextBuffer& textBuffer() const { return text_; }

    // Replaces the whole text by `text`, built whole beforehand, as one edit
    // that undo takes back and redo makes again, and raises the change
    // event. The old text goes into the history uncopied.
    void replaceText(TextBuffer&& text);

    // A key the pane neither handles nor claims, so that a shortcut of the
    // window on it runs whatever the pane would do with it. None at first.
    void setPassThroughShortcut(const QKeySequence& shortcut);

    // The caret and the other end of the selection, as positions in the
    // text (0 to its length; a break counts one).
    Position caretPosition() const { return caret_; }
    Position anchorPosition() const { return anchor_; }
    // Selects as the program does (the other pane's selection, a match
    // found): a reader is told, but it is not the primary selection.
    void setSelection(Position anchor, Position caret);
    bool hasSelection() const override { return anchor_ != caret_; }
    QString selectedText() const override;

    void selectAll() override;
    void cut();
    void paste();
    void deleteSelection();
    void undo();
    void redo();
    bool isUndoAvailable() const { return history_.canUndo(); }
    bool isRedoAvailable() const { return history_.canRedo(); }

    // How a drag of the selection is carried out: by QDrag::exec unless
    // set. Tests set it, since the system's drag loop cannot run offscreen:
    // their runner sends the drag's events where the drag would go and
    // returns the action the drop ended in, as exec does. `drag` lives only
    // while the runner runs.
    using DragRunner = TextDrag::Runner;
    void setDragRunner(DragRunner runner) { drag_.setRunner(std::move(runner)); }
    // Where a drag over the pane would drop, -1 when none would.
    Position dropPosition() const { return drag_.dropPosition(); }

    // The character under `point` of the viewport (its box holds the point),
    // or -1 past a line's end and below the text.
    Position characterAt(const QPoint& point) const;
    // Where character `pos` is drawn, in viewport coordinates.
    QRectF characterRect(Position pos) const;
    // Frames character `pos`, the one whose code the other pane's caret is
    // on, in the text's colour; -1 frames none.
    void markCharacter(Position pos);
    Position markedCharacter() const { return markedChar_; }

    // The caret's place and the text around it, for input methods.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Every change of the text: each user edit (typing, paste, cut, delete,
    // undo, redo) once, append, and a load that brings a different text.
    // Not raised by clear().
    void changed();
    // Which lines an edit touched, before `changed`: lines [first, first +
    // removed) of the old text became [first, first + added) of the new.
    // Lines are counted as lines() counts them. Raised for every change of
    // the text, clear() too, so that whatever mirrors the lines stays in step.
    void linesReplaced(int first, int removed, int added);
    // The caret or the other end of the selection may have moved: any move,
    // any change of the selection, and after every change of the text, once
    // its linesReplaced and changed have been raised.
    void caretMoved();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    class Lines;
    friend class Lines;
    friend class InputPaneAccessible;
    friend class TextDrag;

    enum class Move { Keep, Extend };

    InputPane(std::unique_ptr<TextDocument> own, TextDocument* shown, QWidget* parent);

    void textReplacing(const TextDocument& document, Position pos, Position removed) override;
    void textEdited(const TextDocument& document, const TextDocument::Edit& edit) override;
    void textReset(const TextDocument& document, Line oldLines, bool cleared) override;
    void textChanged(const TextDocument& document, bool reset) override;

    int countedLines() const;
    void appendLine(std::string_view line);

    // Every change the pane makes comes through here.
    void apply(std::int64_t pos, std::int64_t removed, std::string_view inserted);
    using EditKind = EditHistory::Kind;
    void replaceSelection(std::string_view inserted, EditKind kind);
    // Undo brings back the caret and selection as they were before.
    void replaceRange(std::int64_t from, std::int64_t to, std::string_view inserted, EditKind kind);
    void replaceWholeBy(std::string_view inserted, EditKind kind);
    void insertFromOutside(const QString& text, EditKind kind);
    void deleteRange(std::int64_t from, std::int64_t to, EditKind kind);

    // PaneView
    int visibleLines() const override;
    void updateScrollBars() override;
    Line placeLines() const override;
    Column placeLineLength(Line line) const override;
    void readPlaceLine(Line line, Column from, Column to, std::string& out) const override;
    Place placeAt(const QPoint& point) const override;
    void placeCaret(Place place, bool extend) override;
    void selectPlaces(Place anchor, Place caret) override;
    std::int64_t xOffset() const override;  // pixels scrolled sideways
    void setXOffset(std::int64_t px) override;
    std::int64_t sidewaysStep() const override;
    bool dragHovers() const override { return drag_.hovering(); }
    void hoverDropAt(const QPoint& point) override;
    void moveLines(int lines, bool extend) override;
    void navigate(Navigation move, bool extend) override;
    void otherKey(QKeyEvent* e) override;
    std::int64_t selectedChars(std::int64_t atMost) const override;
    void fillContextMenu(QMenu& menu) override;
    void fontChanged() override;
    void focusChanged(bool in) override;
    std::int64_t textSize() const override;
    void readText(std::int64_t from, std::int64_t count, std::string& out) const override;
    void lineAround(std::int64_t offset, std::int64_t& start, std::int64_t& end) const override;
    std::int64_t anchorOffset() const override { return anchor_; }
    std::int64_t caretOffset() const override { return caret_; }
    void selectOffsets(std::int64_t anchor, std::int64_t caret) override;
    std::int64_t offsetAt(const QPoint& point) const override;
    QRect caretBox() const override { return caretRect(); }
    QRectF characterBox(std::int64_t offset) const override;
    Line caretLine() const override { return text_.lineOf(caret_); }

    Place placeOf(Position pos) const;
    Position positionOf(Place place) const;
    void measureFont();
    std::int64_t positionAt(const QPoint& point) const;
    // The caret as it shows: inside the preedit while there is one.
    QRect caretRect() const;
    QRect caretRect(std::int64_t pos) const;
    QRect lineRect(int line) const;  // the whole row of a line, in sight or not
    // Where the frame around the character at `pos` is drawn.
    QRect frameRect(Position pos) const;
    void moveCaret(std::int64_t to, Move move, bool keepGoal = false);
    void ensureCaretVisible();
    void restartBlink();
    void lineMove(int lines, Move move);
    std::int64_t wordLeft(std::int64_t pos) const;
    std::int64_t wordRight(std::int64_t pos) const;
    bool passesThrough(const QKeyEvent* e) const;
    bool handlesKey(const QKeyEvent* e) const;
    static bool typesText(const QKeyEvent* e);
    bool overSelection(const QPoint& point) const;
    void moveRange(std::int64_t from, std::int64_t to, std::int64_t pos);
    void drawLine(QPainter& painter, int line, int y);
    // Columns [from, to) of a line, drawn `shift` to the right of their place.
    void drawSpan(
        QPainter& painter, int line, int y, std::int64_t from, std::int64_t to, Width shift);
    void drawPreedit(QPainter& painter, int y, Width at);
    double preeditAdvance(int chars) const;  // px, of the first `chars` of the preedit
    Width preeditWidth() const;
    // What the preedit shows becomes text, through the input method when one
    // runs, and the caret's line is drawn again whole.
    void commitPreedit();

    std::unique_ptr<TextDocument> ownDocument_;  // when it shows no other
    TextDocument& document_;
    const TextBuffer& text_;
    EditHistory& history_;
    bool applying_ = false;  // the document is told of an edit of the pane's
    std::string gone_;  // what an edit under way removes, for a reader
    // What was drawn where an edit under way may not repaint.
    struct DrawnBefore {
        bool selected = false;
        QRect caret;
        QRect frame;
    } before_;
    std::unique_ptr<Lines> lines_;
    TextLayout layout_ {text_};  // follows text_'s edits
    Position caret_ = 0;
    Position anchor_ = 0;
    Position markedChar_ = -1;
    std::int64_t goalX_ = -1;  // the x the caret keeps on Up and Down, in 1/64 px
    QKeySequence passThrough_;
    // What the input method composes: drawn at the caret, pushing the rest
    // of the line right, and never part of the text until committed.
    struct PreeditFormat {
        int start = 0;
        int length = 0;
        QTextCharFormat format;
    };
    QString preedit_;
    int preeditCaret_ = 0;  // in characters of the preedit
    bool preeditCaretShown_ = true;
    std::vector<PreeditFormat> preeditFormats_;

    bool caretShown_ = true;
    QBasicTimer blink_;
    TextDrag drag_ {*this};
};
