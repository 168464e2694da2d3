// SPDX-License-Identifier: MIT
#pragma once
// The output pane: a read-only view over lines that lays out and draws only
// what is in sight, so that showing the codes of a large file, or of a line
// of a hundred megabytes, costs no more than showing a screenful.
//
// It always shows one LineSource: the codes of the input pane, made on
// demand, or lines put in with setLines, which it keeps in a source of its
// own. Control bytes inside a line are drawn as visible symbols, never as
// line breaks: the pane's lines are exactly the lines that were put in.

#include "layout/fontwidths.h"
#include "layout/lineindex.h"
#include "layout/widescroll.h"
#include "layout/widestline.h"
#include "panes/linelist.h"
#include "panes/paneaccessible.h"
#include "text/linesource.h"
#include "text/storedlines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

// Looks: the background is the palette's Base colour, the text its Text
// colour, a selection Highlight and HighlightedText; the font is the
// widget's font. The window sets these. Marked units lie on a tint of Base
// toward Highlight, which shows on a dark Base as on a light one and stays
// apart from the selection.
class OutputPane : public QAbstractScrollArea, private LineSource::Observer, private UnitLines {
    Q_OBJECT
public:
    explicit OutputPane(QWidget* parent = nullptr);
    ~OutputPane() override;

    // count, line, append, clear, as LineList states. append onto the codes
    // of the input pane first takes a copy of them as lines of the pane.
    LineList& lines();
    const LineList& lines() const;

    // Replaces what the pane shows.
    void setLines(std::vector<std::string> lines);
    // Shows `source` from now on; the source tells the pane of its changes.
    // Not owned: a source that goes away leaves the pane empty.
    void showSource(const LineSource* source);

    // The lines the pane shows now: what Save writes.
    const LineSource& shownLines() const;

    QString selectedText() const;  // real characters, lines joined by "\n"
    bool hasSelection() const;
    void selectAll();
    void copy() const;

    // How far the text is scrolled to the left, in pixels; the horizontal
    // scroll bar moves in steps of more than a pixel on lines wider than its
    // range.
    std::int64_t horizontalOffset() const { return hOffset_; }

    // A place before unit `unit` of line `line`; the units of a line are the
    // bytes of the source's line.
    struct UnitPlace {
        int line = 0;
        std::int64_t unit = 0;
        auto operator<=>(const UnitPlace&) const = default;
    };

    // Scrolls as little as needed, down or across, for unit `unit` of line
    // `line` to be in sight; at the end of a line, the last unit and the
    // end. Places past the lines are taken as the nearest one.
    void showUnit(int line, std::int64_t unit);
    // Where unit `unit` of line `line` is drawn, in viewport coordinates
    // (its text's box; an empty box at the end of a line).
    QRectF unitRect(int line, std::int64_t unit) const;

    // Marks the units [from, to) of the lines (the rest of from's line, the
    // lines between whole, the start of to's line), apart from the pane's
    // own selection. Only what is in sight is looked at when drawing, so a
    // mark of any length costs nothing. Showing another source, or lines put
    // in, drops it.
    void setMarked(UnitPlace from, UnitPlace to);
    void clearMarked();
    bool hasMarked() const { return markFrom_ != markTo_; }
    UnitPlace markedFrom() const { return markFrom_; }
    UnitPlace markedTo() const { return markTo_; }

    // The units the selection touches, from the unit of its anchor's end to
    // that of its caret's: the first unit with a character in it, the one
    // past the last. A caret alone is before the unit it is in (or at the end
    // of its line).
    UnitPlace anchorUnit() const;
    UnitPlace caretUnit() const;

signals:
    // The user moved the caret or changed the selection: keys, the mouse,
    // select all. Not raised when new lines reset them.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Lines;
    friend class Lines;
    friend class OutputPaneAccessible;

    // A place between two characters: line, and characters before it.
    struct Place {
        int line = 0;
        std::int64_t column = 0;
        auto operator<=>(const Place&) const = default;
    };
    using Spot = LineIndexes::Spot;  // a unit of a line and what lies before it

    void linesReplaced(int first, int removed, int added, std::int64_t unchanged) override;
    void linesReset() override;
    void sourceGone() override;
    std::int64_t unitCount(Line line) const override;
    std::string_view units(
        Line line, std::int64_t from, std::int64_t count, std::string& scratch) const override;

    void attach(const LineSource* source);
    void rebuild();
    int lineCount() const;
    void appendLine(std::string_view line);
    void clearLines();
    void resetSelection();

    void measureFont();
    void measureUnits();
    Width measure(int line, Width atLeast) const;
    // The same, safe on several threads at once; a long line, which is
    // measured through the index, is left for later.
    Width measureShort(int line, Width atLeast) const;
    std::int64_t lineChars(int line) const;
    Spot spotAtChar(int line, std::int64_t column) const;
    Spot spotAtX(int line, Width x) const;
    Width xOf(int line, std::int64_t column) const;
    std::int64_t columnAt(int line, Width x) const;
    void appendSlice(int line, std::int64_t from, std::int64_t to, std::string& out) const;

    void updateScrollBars();
    void setHorizontalOffset(std::int64_t offset);
    void horizontalScrolled(int value);
    int visibleLines() const;
    Place placeAt(const QPoint& point) const;
    Place clamped(Place place) const;
    Place endPlace() const;
    void moveCaret(Place to, bool extend);
    // The caret and selection as character offsets, for assistive technology.
    std::int64_t offsetOf(Place place) const;
    Place placeOf(std::int64_t offset) const;
    void tellCaret();
    void selectWordAt(Place place);  // the code (or word) there
    void selectLineAt(Place place);
    void publishSelection() const;  // as the primary selection
    void publishSoon();
    void autoScroll();  // while a drag is past an edge
    void ensureCaretVisible();
    void drawLine(QPainter& painter, int index, int y, Place from, Place to);
    UnitPlace unitBefore(Place place) const;  // the unit the place is in
    UnitPlace unitAfter(Place place) const;  // the first boundary at or after
    QColor markColour() const;

    std::unique_ptr<Lines> lines_;
    std::unique_ptr<StoredLines> own_;
    const LineSource* source_ = nullptr;  // own_ or a source shown
    Place anchor_;
    Place caret_;
    bool selecting_ = false;
    UnitPlace markFrom_;
    UnitPlace markTo_;

    FontWidths widths_;
    std::array<Width, 256> unitWidth_ {};  // each unit's text
    std::array<std::string, 256> unitText_;
    std::int64_t sameChars_ = 0;  // characters of every unit, when all agree
    Width widestUnit_ = 1;
    double codeCharWidth_ = 8;  // a code line's widest character, in pixels

    mutable WidestLine widest_;
    mutable LineIndexes index_ {*this};
    mutable std::string units_;  // scratch for reading units

    std::int64_t hOffset_ = 0;
    WideScroll hScroll_;
    bool settingBar_ = false;

    QBasicTimer publish_;
    QBasicTimer autoScroll_;
    QPoint lastMouse_;
    QBasicTimer tripleClick_;
    QPoint tripleClickPoint_;

    mutable accessible::LineOffsets offsets_;
    accessible::CaretNotes toldCaret_;
};
