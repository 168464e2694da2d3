// SPDX-License-Identifier: MIT
#pragma once
// The output pane: a read-only view over lines that lays out and draws only
// what is in sight, so that showing the codes of a large file, or of a line
// of a hundred megabytes, costs no more than showing a screenful.
//
// It always shows one LineSource: the codes of the input pane, made on
// demand, or lines put in with setLines, which it keeps in a source of its
// own. Control bytes inside a line are drawn as boxed abbreviations (NUL,
// ESC), never as line breaks: the pane's lines are exactly the lines that
// were put in.
//
// Its caret and selection lie between characters of the lines' text, and
// it marks whole units; where each lies is asked of layout/'s UnitLayout.
// What it shares with the input pane is PaneView's.

#include "layout/unitlayout.h"
#include "panes/linelist.h"
#include "panes/paneaccessible.h"
#include "panes/paneview.h"
#include "text/linesource.h"
#include "text/storedlines.h"

#include <QRectF>

#include <cstdint>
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
class OutputPane : public PaneView, private LineSource::Observer, private LineList {
    Q_OBJECT
public:
    explicit OutputPane(QWidget* parent = nullptr);
    ~OutputPane() override;

    // count, line, append, clear, as LineList states. append onto the codes
    // of the input pane first takes a copy of them as lines of the pane.
    LineList& lines() { return *this; }
    const LineList& lines() const { return *this; }

    // Replaces what the pane shows.
    void setLines(std::vector<std::string> lines);
    // Shows `source` from now on; the source tells the pane of its changes.
    // Not owned: a source that goes away leaves the pane empty.
    void showSource(const LineSource* source);

    // The lines the pane shows now: what Save writes.
    const LineSource& shownLines() const;

    QString selectedText() const override;
    bool hasSelection() const override;
    void selectAll() override;

    // How far the text is scrolled to the left, in pixels; the horizontal
    // scroll bar moves in steps of more than a pixel on lines wider than its
    // range.
    std::int64_t horizontalOffset() const { return xOffset(); }

    // A place before unit `unit` of line `line`; the units of a line are the
    // bytes of the source's line.
    struct UnitPlace {
        Line line = 0;
        Column unit = 0;
        auto operator<=>(const UnitPlace&) const = default;
    };

    // Scrolls as little as needed, down or across, for unit `unit` of line
    // `line` to be in sight; at the end of a line, the last unit and the
    // end. Places past the lines are taken as the nearest one.
    void showUnit(Line line, Column unit);
    // Where unit `unit` of line `line` is drawn, in viewport coordinates
    // (its text's box; an empty box at the end of a line).
    QRectF unitRect(Line line, Column unit) const;

    // Marks the units [from, to) of the lines (the rest of from's line, the
    // lines between whole, the start of to's line), apart from the pane's
    // own selection. Only what is in sight is looked at when drawing, so a
    // mark of any length costs nothing. Showing another source, or lines put
    // in, drops it.
    void setMarked(UnitPlace from, UnitPlace to);
    void clearMarked();
    bool hasMarked() const { return markFrom_ != markTo_; }
    // Frames unit `unit` of line `line` (the code of the input caret's
    // character) in the text's colour, while the pane has no selection;
    // clearCaretUnit frames none. Dropped with the lines, as marks are.
    void markCaretUnit(Line line, Column unit);
    void clearCaretUnit();
    bool hasCaretUnit() const { return framedLine_ >= 0; }

    // The unit under `point` of the viewport (its box holds the point);
    // false past a line's end and below the lines.
    bool unitAt(const QPoint& point, UnitPlace& place) const;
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

private:
    using Spot = UnitLayout::Spot;

    void linesReplaced(int first, int removed, int added, std::int64_t unchanged) override;
    void linesReset() override;
    void sourceGone() override;

    // PaneView
    int visibleLines() const override;
    void updateScrollBars() override;
    Line placeLines() const override { return lineCount(); }
    Column placeLineLength(Line line) const override { return lineChars(line); }
    void readPlaceLine(Line line, Column from, Column to, std::string& out) const override;
    Place placeAt(const QPoint& point) const override;
    void placeCaret(Place place, bool extend) override { moveCaret(place, extend); }
    void selectPlaces(Place anchor, Place caret) override;
    std::int64_t xOffset() const override { return hOffset_; }
    void setXOffset(std::int64_t offset) override;
    std::int64_t sidewaysStep() const override;
    void moveLines(int lines, bool extend) override;
    void navigate(Navigation move, bool extend) override;
    std::int64_t selectedChars(std::int64_t atMost) const override;
    void fillContextMenu(QMenu& menu) override;
    void fontChanged() override;
    std::int64_t textSize() const override;
    void readText(std::int64_t from, std::int64_t count, std::string& out) const override;
    void lineAround(std::int64_t offset, std::int64_t& start, std::int64_t& end) const override;
    std::int64_t anchorOffset() const override { return offsetOf(anchor_); }
    std::int64_t caretOffset() const override { return offsetOf(caret_); }
    void selectOffsets(std::int64_t anchor, std::int64_t caret) override;
    std::int64_t offsetAt(const QPoint& point) const override;
    QRectF characterBox(std::int64_t offset) const override;
    Line caretLine() const override { return clamped(caret_).line; }

    void attach(const LineSource* source);
    void rebuild();
    int lineCount() const;
    // LineList
    int count() const override;
    std::string line(int index) const override;
    void append(std::string_view line) override;
    void clear() override;
    // The lines shown are new, or lines of them have changed.
    // After a change of the lines shown; `rows` lines from `first` were
    // replaced by as many, or -1: lines came or went, or (first -1) anything.
    void showChanged(int first = -1, int rows = -1);
    // Asks for the caret's code frame to be painted again, where it is.
    void updateFrame();
    void resetSelection();

    std::int64_t lineChars(int line) const { return layout_.lineChars(line); }

    void horizontalScrolled(int value);
    Place clamped(Place place) const;
    Place endPlace() const;
    void moveCaret(Place to, bool extend);
    // The caret and selection as character offsets, for assistive technology.
    std::int64_t offsetOf(Place place) const;
    Place placeOf(std::int64_t offset) const;
    void ensureCaretVisible();
    void drawLine(QPainter& painter, int index, int y, Place from, Place to);
    UnitPlace unitBefore(Place place) const;  // the unit the place is in
    UnitPlace unitAfter(Place place) const;  // the first boundary at or after
    QColor markColour() const;

    std::unique_ptr<StoredLines> own_;
    const LineSource* source_ = nullptr;  // own_ or a source shown
    Place anchor_;
    Place caret_;
    UnitPlace markFrom_;
    UnitPlace markTo_;
    int framedLine_ = -1;  // the unit framed, none when the line is -1
    std::int64_t framedUnit_ = 0;

    UnitLayout layout_;
    mutable std::string units_;  // scratch for reading units

    std::int64_t hOffset_ = 0;
    bool settingBar_ = false;

    mutable accessible::LineOffsets offsets_;
};
