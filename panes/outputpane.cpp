// SPDX-License-Identifier: MIT
#include "panes/outputpane.h"

#include "codepage/cp1251.h"
#include "panes/panemenu.h"

#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int Margin = 2;  // between the pane's edges and its text

}  // namespace

// The font is measured and the layout's line counter handed to the offsets before `attach`,
// because attaching measures the lines at once with `widths_.table()`. The pane starts on its own
// empty lines, so the methods that use `source_` unchecked have one from the start.
OutputPane::OutputPane(QWidget* parent)
    : PaneView(parent, Margin)
    , own_(std::make_unique<StoredLines>())
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(
        horizontalScrollBar(), &QScrollBar::valueChanged, this, &OutputPane::horizontalScrolled);
    widths_ = FontWidths(font());
    offsets_.setLongLineChars([this](int line) { return lineChars(line); });
    attach(own_.get());
}

// A source shown can outlive the pane, so the pane takes itself off as observer; otherwise the
// next change would call into a destroyed widget.
OutputPane::~OutputPane()
{
    if (source_)
        source_->setObserver(nullptr);
}

// ---- the source -----------------------------------------------------------

int OutputPane::lineCount() const
{
    return source_->lineCount();
}

// Makes `source` the one shown and measures it. Given the source already shown, it leaves the
// observer alone but still rebuilds, which `setLines` and `clear` rely on after refilling `own_`
// in place.
void OutputPane::attach(const LineSource* source)
{
    // Marks belong to the lines they were set on.
    markFrom_ = markTo_ = UnitPlace {};
    // Set directly and not through `clearCaretUnit`, which would work out the old frame's
    // rectangle from a layout that may no longer match the lines. The rebuild below repaints the
    // whole view anyway.
    framedLine_ = -1;
    if (source_ != source) {
        if (source_)
            source_->setObserver(nullptr);
        source_ = source;
        source_->setObserver(this);
    }
    rebuild();
}

// Measures everything anew. The layout goes first because the offsets ask it for the lengths of
// long lines.
void OutputPane::rebuild()
{
    layout_.reset(*source_, widths_.table());
    offsets_.reset();
    showChanged();
}

void OutputPane::showChanged(int first, int rows)
{
    // A keystroke changes a line: only its row is painted again, and the
    // rows below it when lines came or went, unless more changes in sight.
    const bool selected = anchor_ != caret_;
    // Kept from before the reset and the new scroll ranges, which may change all three. Comparing
    // them afterwards tells whether the view moved, and the old caret's row still has to be wiped.
    const Line caretLine = caret_.line;
    const int top = verticalScrollBar()->value();
    const std::int64_t left = hOffset_;
    resetSelection();
    updateScrollBars();
    if (first < 0 || selected || verticalScrollBar()->value() != top || hOffset_ != left) {
        viewport()->update();
    } else {
        const int width = viewport()->width();
        const int from = Margin + (first - top) * lineHeight();
        viewport()->update(rows < 0 ? QRect(0, from, width, viewport()->height() - from)
                                    : QRect(0, from, width, rows * lineHeight()));
        // The caret went to the start.
        if (hasFocus()) {
            viewport()->update(
                QRect(0, Margin + (caretLine - top) * lineHeight(), width, lineHeight()));
            // With the view scrolled down this rectangle lies above the viewport, so it asks for
            // nothing: top 3 and a line height of 16 give y = 2 - 48 = -46.
            viewport()->update(QRect(0, Margin - top * lineHeight(), width, lineHeight()));
        }
    }
    // Where is not told: counting the characters before the first line
    // changed could read the whole text at every keystroke.
    if (accessible::Listening()) {
        accessible::TextReset(this);
        tellCaret();
    }
}

void OutputPane::setLines(std::vector<std::string> lines)
{
    own_->assign(std::move(lines));
    attach(own_.get());
}

// Showing null empties the pane. Showing the same source again skips the measuring, so a caller
// may repeat the call cheaply; the marks stay too, as only `attach` drops them.
void OutputPane::showSource(const LineSource* source)
{
    if (!source) {
        clear();
        return;
    }
    // The source tells of its own changes; showing it again only starts a
    // fresh selection, unless the pane lost count of its lines.
    if (source == source_ && layout_.lineCount() == lineCount()) {
        // The source told what changed; a selection goes, and the caret to
        // the start.
        if (anchor_ != caret_ || hasFocus())
            viewport()->update();
        resetSelection();
        return;
    }
    attach(source);
}

// Brings the layout and the offsets up to date for one replaced range, or measures all again when
// the range is large. The limit is 65536 lines for a text of 10,000 lines, and 500,000 for one of
// a million.
void OutputPane::linesReplaced(int first, int removed, int added, std::int64_t unchanged)
{
    // A new text as a whole (a file loaded) is measured as one.
    if (removed + added > std::max(1 << 16, lineCount() / 2)) {
        rebuild();
        return;
    }
    if (!layout_.replace(first, removed, added, unchanged)) {  // told less than what happened
        rebuild();
        return;
    }
    // Comes after the layout's own update, since the offsets may ask the layout for line lengths.
    // With as many lines added as removed, the rows below keep their places and only the changed
    // ones are painted.
    offsets_.replaced(*source_, first, removed, added);
    showChanged(first, removed == added ? added : -1);
}

void OutputPane::linesReset()
{
    rebuild();
}

// The pointer is dropped before `clear`, so that `attach` does not call `setObserver` on a source
// that is going away.
void OutputPane::sourceGone()
{
    source_ = nullptr;
    clear();
}

int OutputPane::count() const
{
    return lineCount();
}

std::string OutputPane::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    return source_->text(index);
}

// Lines can only be added to the pane's own store. When another source is shown, its lines are
// first copied there, and the pane shows the copy from then on and no longer follows that source.
void OutputPane::append(std::string_view line)
{
    if (source_ != own_.get()) {
        // The copy is finished before `setLines` detaches from the source it is read from.
        std::vector<std::string> copy;
        copy.reserve(std::size_t(lineCount()));
        source_->forEachText([&copy](std::string_view text) { copy.emplace_back(text); });
        setLines(std::move(copy));
    }
    own_->add(line);
}

void OutputPane::clear()
{
    own_->assign({});
    attach(own_.get());
}

// Also ends a mouse drag in progress, which would otherwise go on selecting from places in lines
// that may be gone. No `selectionChanged` is raised, as the user did nothing.
void OutputPane::resetSelection()
{
    anchor_ = caret_ = Place {};
    endMouseSelection();
}

const LineSource& OutputPane::shownLines() const
{
    return *source_;
}

// ---- measuring ------------------------------------------------------------

void OutputPane::fontChanged()
{
    widths_ = FontWidths(font());
    rebuild();
}

// Counts whole rows only, and at least one however low the pane is: a height of 100 with lines of
// 16 gives 98 / 16 = 6. Callers that must reach a row cut off at the bottom allow for one more.
int OutputPane::visibleLines() const
{
    return std::max(1, (viewport()->height() - Margin) / lineHeight());
}

void OutputPane::updateScrollBars()
{
    setVerticalRange(lineCount());
    // Room for the caret after the widest line.
    const Width widest = layout_.maxLineWidth();
    // Rounded up to whole pixels, so the last character is not cut. A widest line of 300 pixels
    // with characters 7.2 wide needs 300 + 4 + 8 = 312.
    const std::int64_t full = (widest + UnitsPerPixel - 1) / UnitsPerPixel + 2 * Margin
        + std::int64_t(std::ceil(layout_.codeCharWidth()));
    // A new range can move the bar by itself. The flag keeps `horizontalScrolled` from taking that
    // for the user's doing and overwriting `hOffset_`.
    settingBar_ = true;
    setHorizontalRange(full, std::int64_t(layout_.codeCharWidth() * 2));
    settingBar_ = false;
    // Painted again only where the view moves: a keystroke widens its line.
    if (hScroll_.clamped(hOffset_) != hOffset_
        || horizontalScrollBar()->value() != hScroll_.valueOf(hOffset_))
        setXOffset(hOffset_);
}

std::int64_t OutputPane::sidewaysStep() const
{
    return std::max<std::int64_t>(1, std::int64_t(layout_.codeCharWidth() * 2));
}

// `hOffset_` holds the true position and the bar only shows it. Where one step of the bar stands
// for several pixels, reading the offset back from the bar would lose the exact pixel, hence the
// flag around `setValue`.
void OutputPane::setXOffset(std::int64_t offset)
{
    hOffset_ = hScroll_.clamped(offset);
    settingBar_ = true;
    horizontalScrollBar()->setValue(hScroll_.valueOf(hOffset_));
    settingBar_ = false;
    viewport()->update();
}

void OutputPane::horizontalScrolled(int value)
{
    if (settingBar_)
        return;
    hOffset_ = hScroll_.offsetOf(value);
    viewport()->update();
}

// ---- places and the caret -------------------------------------------------

OutputPane::Place OutputPane::clamped(Place place) const
{
    const int n = lineCount();
    if (n == 0)
        return {};
    // The line is settled first, as the column's limit is the length of that line. A column of 0
    // or less needs no length, so the line is not asked for it.
    place.line = std::clamp(place.line, 0, n - 1);
    if (place.column <= 0)
        place.column = 0;
    else
        place.column = std::min(place.column, lineChars(place.line));
    return place;
}

OutputPane::Place OutputPane::endPlace() const
{
    const int n = lineCount();
    if (n == 0)
        return {};
    return {n - 1, lineChars(n - 1)};
}

OutputPane::Place OutputPane::placeAt(const QPoint& point) const
{
    const int n = lineCount();
    if (n == 0)
        return {};
    // A point above the text gives row -1, the line just above the view, so a drag upward can
    // reach it. The division alone would not do: it rounds toward zero, and y = -5 would give row
    // 0.
    const int row = point.y() < Margin ? -1 : (point.y() - Margin) / lineHeight();
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, n - 1);
    const std::int64_t x = std::int64_t(point.x()) - Margin + hOffset_;
    return {line, layout_.columnAt(line, x * UnitsPerPixel)};
}

// Every caret move by key or mouse ends here. `to` may lie outside the text, as it is clamped
// first; without `extend` the anchor follows and the selection collapses. The signal is raised
// even when the caret stays where it was.
void OutputPane::moveCaret(Place to, bool extend)
{
    caret_ = clamped(to);
    if (!extend)
        anchor_ = caret_;
    ensureCaretVisible();
    viewport()->update();
    caretTold(extend);
    emit selectionChanged();
}

void OutputPane::selectPlaces(Place anchor, Place caret)
{
    // The anchor is set before the move, and `extend` keeps `moveCaret` from pulling it to the
    // caret.
    anchor_ = clamped(anchor);
    moveCaret(caret, true);
}

// Offsets run through the whole text with each line break counted as one character. In the lines
// "ab" and "cde", column 1 of the second line is 3 + 1 = 4. `placeOf` goes the other way.
std::int64_t OutputPane::offsetOf(Place place) const
{
    if (!source_ || lineCount() == 0)
        return 0;
    place = clamped(place);
    return offsets_.lineStart(*source_, place.line) + place.column;
}

OutputPane::Place OutputPane::placeOf(std::int64_t offset) const
{
    if (!source_ || lineCount() == 0)
        return {};
    // An offset outside the text becomes its start or its end, so `placeOf` gives a place that
    // exists.
    offset = std::clamp<std::int64_t>(offset, 0, offsets_.total(*source_));
    const int line = offsets_.lineAt(*source_, offset);
    return clamped({line, offset - offsets_.lineStart(*source_, line)});
}

void OutputPane::ensureCaretVisible()
{
    scrollToLine(caret_.line);
    const std::int64_t x = layout_.xOf(caret_.line, caret_.column) / UnitsPerPixel;
    // The room leaves out both margins and one pixel more, the width of the caret as it is drawn,
    // so a caret at the right edge stays in sight.
    scrollToX(x, std::max(0, viewport()->width() - 2 * Margin - 1), 0);
}

// ---- units: where they are, marks ----------------------------------------

void OutputPane::showUnit(int line, std::int64_t unit)
{
    const int n = lineCount();
    if (n == 0)
        return;
    line = std::clamp(line, 0, n - 1);
    scrollToLine(line);

    // The unit's box, from its left edge to its right; at the end of the
    // line, the last unit's left edge to the end.
    const std::int64_t count = source_->unitCount(line);
    unit = std::clamp<std::int64_t>(unit, 0, count);
    Width left = 0, right = 0;
    if (unit < count) {
        left = layout_.atUnit(line, unit).x;
        source_->readUnits(line, unit, 1, units_);
        right = left + (units_.empty() ? 0 : layout_.unitWidth((unsigned char)units_[0]));
    } else {
        right = layout_.lineEnd(line).x;
        left = count > 0 ? layout_.atUnit(line, count - 1).x : right;
    }
    // The left edge is rounded down and the right one up, so the whole unit fits. With the offset
    // at 100 and a room of 200, a unit from 310 to 320 moves the offset to 120, and one from 50 to
    // 60 moves it to 50.
    const std::int64_t from = left / UnitsPerPixel;
    const std::int64_t to = (right + UnitsPerPixel - 1) / UnitsPerPixel;
    const std::int64_t room = std::max(0, viewport()->width() - 2 * Margin - 1);
    // The left edge wins when the unit is wider than the view.
    std::int64_t offset = hOffset_;
    if (to > offset + room)
        offset = to - room;
    if (from < offset)
        offset = from;
    if (offset != hOffset_)
        setXOffset(offset);
}

QRectF OutputPane::unitRect(int line, std::int64_t unit) const
{
    const int n = lineCount();
    if (n == 0)
        return QRectF(Margin, Margin, 0, lineHeight());
    line = std::clamp(line, 0, n - 1);
    const std::int64_t count = source_->unitCount(line);
    unit = std::clamp<std::int64_t>(unit, 0, count);
    const Width left = layout_.atUnit(line, unit).x;
    Width width = 0;
    if (unit < count) {
        source_->readUnits(line, unit, 1, units_);
        width = units_.empty() ? 0 : layout_.unitWidth((unsigned char)units_[0]);
    }
    const double x = Margin + double(left - hOffset_ * UnitsPerPixel) / double(UnitsPerPixel);
    const int y = Margin + (line - verticalScrollBar()->value()) * lineHeight();
    return QRectF(x, y, double(width) / double(UnitsPerPixel), lineHeight());
}

// Brings marks to one form: ends given in reverse are swapped, and an empty range becomes the
// default one, so `hasMarked` is false for it. Setting the same marks again paints nothing.
void OutputPane::setMarked(UnitPlace from, UnitPlace to)
{
    if (to < from)
        std::swap(from, to);
    if (from == to)
        from = to = UnitPlace {};
    if (from == markFrom_ && to == markTo_)
        return;
    markFrom_ = from;
    markTo_ = to;
    viewport()->update();
}

void OutputPane::clearMarked()
{
    setMarked({}, {});
}

// A unit that does not exist clears the frame and is not moved to the nearest one, as `showUnit`
// would do.
void OutputPane::markCaretUnit(int line, std::int64_t unit)
{
    if (line < 0 || line >= lineCount() || unit < 0 || unit >= source_->unitCount(line)) {
        clearCaretUnit();
        return;
    }
    if (line == framedLine_ && unit == framedUnit_)
        return;
    // Called on both sides of the change: first to wipe the old frame, then to paint the new one.
    updateFrame();
    framedLine_ = line;
    framedUnit_ = unit;
    updateFrame();
}

// The line is checked here because `unitRect` clamps, and would give the rectangle of another row
// for a line that is gone. The two extra pixels each way leave room for the outline around the
// box.
void OutputPane::updateFrame()
{
    if (framedLine_ >= 0 && framedLine_ < lineCount())
        viewport()->update(
            unitRect(framedLine_, framedUnit_).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void OutputPane::clearCaretUnit()
{
    if (framedLine_ < 0)
        return;
    // Has to come before the line is set to -1, after which `updateFrame` would have nothing to
    // repaint.
    updateFrame();
    framedLine_ = -1;
}

// Unlike `placeAt`, this clamps nothing: a point in the margins, past a line's end or below the
// last line is no unit, and `place` is then left as it was.
bool OutputPane::unitAt(const QPoint& point, UnitPlace& place) const
{
    if (point.y() < Margin || lineCount() == 0)
        return false;
    const int line = verticalScrollBar()->value() + (point.y() - Margin) / lineHeight();
    if (line >= lineCount())
        return false;
    const Width x = (std::int64_t(point.x()) - Margin + hOffset_) * UnitsPerPixel;
    if (x < 0)
        return false;
    const Spot spot = layout_.atX(line, x);
    if (spot.unit >= source_->unitCount(line))
        return false;
    place = {line, spot.unit};
    return true;
}

std::int64_t OutputPane::offsetAt(const QPoint& point) const
{
    // The nearest boundary, less one where the point lies left of it.
    Place place = placeAt(point);
    const Width x = (std::int64_t(point.x()) - Margin + hOffset_) * UnitsPerPixel;
    // With characters 10 pixels wide, x = 17 is nearest to boundary 2 at 20, but lies left of it,
    // so the answer is character 1, the one under the point.
    if (place.column > 0 && x < layout_.xOf(place.line, place.column))
        --place.column;
    return offsetOf(place);
}

QRectF OutputPane::characterBox(std::int64_t offset) const
{
    if (!source_ || lineCount() == 0 || offset < 0 || offset > textSize())
        return {};
    const Place place = placeOf(offset);
    const int row = place.line - verticalScrollBar()->value();
    // The row just past the whole ones is let through, as it may be partly in sight; the test
    // against the viewport below settles it.
    if (row < 0 || row > visibleLines())
        return {};
    const Width left = layout_.xOf(place.line, place.column);
    const Width right = place.column < lineChars(place.line)
        ? layout_.xOf(place.line, place.column + 1)
        : left + layout_.charWidth(' ');  // a break, or the end
    const double x = Margin + double(left - hOffset_ * UnitsPerPixel) / double(UnitsPerPixel);
    const QRectF box(
        x, Margin + row * lineHeight(), double(right - left) / double(UnitsPerPixel), lineHeight());
    if (!box.intersects(QRectF(viewport()->rect())))
        return {};
    return box;
}

OutputPane::UnitPlace OutputPane::unitBefore(Place place) const
{
    if (lineCount() == 0)
        return {};
    place = clamped(place);
    return {place.line, layout_.atChar(place.line, place.column).unit};
}

OutputPane::UnitPlace OutputPane::unitAfter(Place place) const
{
    if (lineCount() == 0)
        return {};
    place = clamped(place);
    const Spot spot = layout_.atChar(place.line, place.column);
    // `spot.chars` is the column where the unit begins. If a unit takes three characters from
    // column 4, a place at column 5 is inside it: `unitBefore` gives that unit and `unitAfter` the
    // next. At column 4 both give the same.
    return {place.line, spot.chars < place.column ? spot.unit + 1 : spot.unit};
}

// The selection is widened to whole units, so the end that comes first goes through `unitBefore`
// and the later one through `unitAfter`. `caretUnit` mirrors this, and with no selection both give
// the same place.
OutputPane::UnitPlace OutputPane::anchorUnit() const
{
    const Place anchor = clamped(anchor_);
    const Place caret = clamped(caret_);
    if (anchor == caret)
        return unitBefore(caret);
    return anchor < caret ? unitBefore(anchor) : unitAfter(anchor);
}

OutputPane::UnitPlace OutputPane::caretUnit() const
{
    const Place anchor = clamped(anchor_);
    const Place caret = clamped(caret_);
    return anchor < caret ? unitAfter(caret) : unitBefore(caret);
}

QColor OutputPane::markColour() const
{
    // Part of the way from the background to the selection's colour: light
    // on a light background, a glow on a dark one, never the selection.
    const QColor base = palette().color(QPalette::Base);
    const QColor toward = palette().color(QPalette::Highlight);
    constexpr double Part = 0.4;
    // Moves one colour channel four tenths of the way: from 255 toward 0 gives 153, from 30 toward
    // 130 gives 70.
    auto mix = [](int a, int b) { return int(std::lround(a + (b - a) * Part)); };
    return QColor(mix(base.red(), toward.red()), mix(base.green(), toward.green()),
        mix(base.blue(), toward.blue()));
}

// ---- selection ------------------------------------------------------------

void OutputPane::selectAll()
{
    // The places are set here and not through `moveCaret`, which would scroll the view to the end
    // of the text.
    anchor_ = Place {};
    caret_ = endPlace();
    viewport()->update();
    tellCaret();
    publishSoon();
    emit selectionChanged();
}

// A result above `atMost` only says that there is more than that. With a limit of 1000 and lines
// of 600 characters, the count stops at 1202 after two lines, however many follow.
std::int64_t OutputPane::selectedChars(std::int64_t atMost) const
{
    // Counted a line at a time, and only until it is too much.
    const Place from = clamped(std::min(anchor_, caret_));
    const Place to = clamped(std::max(anchor_, caret_));
    std::int64_t chars = 0;
    for (int i = from.line; i <= to.line && chars <= atMost; ++i) {
        // Every line but the last selected one adds one for its break, to agree with
        // `selectedText`, which puts a line feed between lines.
        const std::int64_t end = i == to.line ? to.column : offsets_.lineChars(*source_, i) + 1;
        chars += end - (i == from.line ? from.column : 0);
    }
    return chars;
}

bool OutputPane::hasSelection() const
{
    return clamped(anchor_) != clamped(caret_);
}

QString OutputPane::selectedText() const
{
    const Place from = clamped(std::min(anchor_, caret_));
    const Place to = clamped(std::max(anchor_, caret_));
    if (from == to)
        return {};
    std::string bytes;
    for (int i = from.line; i <= to.line; ++i) {
        if (i > from.line)
            bytes += '\n';
        const std::int64_t begin = i == from.line ? from.column : 0;
        // A line cut at a column needs the layout to find where its characters lie. A line taken
        // whole before the last is copied from the source by units, with no columns to look up.
        if (i == to.line)
            layout_.appendSlice(i, begin, to.column, bytes);
        else if (begin == 0)
            source_->appendText(i, 0, source_->unitCount(i), bytes);
        else
            layout_.appendSlice(i, begin, lineChars(i), bytes);
    }
    return cp1251::Decode(bytes);
}

// ---- drawing --------------------------------------------------------------

void OutputPane::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    painter.fillRect(e->rect(), palette().color(QPalette::Base));
    painter.setFont(widths_.font());

    const Place from = clamped(std::min(anchor_, caret_));
    const Place to = clamped(std::max(anchor_, caret_));
    const int first = verticalScrollBar()->value();
    // One row more than fits whole, for the line cut off at the bottom edge.
    const int last = std::min(lineCount(), first + visibleLines() + 1);
    // Only the rows the paint asks for: text clipped away still costs its
    // shaping.
    const int rowFrom = std::max(0, (e->rect().top() - Margin) / lineHeight());
    // For a paint from y = 50 to 81 with lines of 16, the rows run from 48 / 16 = 3 up to, not
    // including, 79 / 16 + 1 = 5.
    const int rowTo = std::max(0, (e->rect().bottom() - Margin) / lineHeight() + 1);
    for (int i = first + rowFrom; i < std::min(last, first + rowTo); ++i)
        drawLine(painter, i, Margin + (i - first) * lineHeight(), from, to);
    // Drawn after the lines, whose backgrounds would otherwise cover it, and left out while there
    // is a selection.
    if (framedLine_ >= first && framedLine_ < last && framedLine_ < lineCount() && from == to)
        drawFrame(painter, unitRect(framedLine_, framedUnit_));
    if (hasFocus() && caret_.line >= first && caret_.line < last) {
        const Place c = clamped(caret_);
        const double x = Margin
            + double(layout_.xOf(c.line, c.column) - hOffset_ * UnitsPerPixel)
                / double(UnitsPerPixel);
        const int y = Margin + (c.line - first) * lineHeight();
        painter.fillRect(QRectF(x, y, 1, lineHeight()), palette().color(QPalette::Text));
    }
}

void OutputPane::drawLine(QPainter& painter, int index, int y, Place from, Place to)
{
    // Only the units in sight are read and made into text, however long the
    // line: from the one under the left edge to the one past the right.
    const Width left = (hOffset_ - Margin) * UnitsPerPixel;
    const Width right = left + std::int64_t(viewport()->width()) * UnitsPerPixel;
    const Spot start = layout_.atX(index, left);
    // The marked units of this line, [markBegin, markEnd), found on the way
    // over the units in sight: a mark of any length costs no more.
    const bool marked = hasMarked() && index >= markFrom_.line && index <= markTo_.line;
    const std::int64_t markBegin = index == markFrom_.line ? markFrom_.unit : 0;
    // A mark that goes on to later lines has no end in this one; no unit reaches this number, so
    // it stays open to the end of what is read.
    const std::int64_t markEnd = index == markTo_.line ? markTo_.unit : INT64_MAX;
    bool markStarted = marked && markBegin <= start.unit;
    bool markEnded = !marked || markEnd <= start.unit;
    Width markLeft = start.x, markRight = start.x;
    std::string text;
    Width end = start.x;
    std::int64_t unit = start.unit;
    std::string units;
    // Reads in pieces of 256 units until the text passes the right edge or the line runs out. Only
    // in the second case is `end` still within the view, which is how `atLineEnd` knows that the
    // break is in sight.
    while (end <= right) {
        source_->readUnits(index, unit, 256, units);
        if (units.empty())
            break;
        for (const unsigned char u : units) {
            if (marked && !markStarted && unit == markBegin) {
                markStarted = true;
                markLeft = end;
            }
            if (!markEnded && unit == markEnd) {
                markEnded = true;
                markRight = end;
            }
            text.append(layout_.unitText(u));
            end += layout_.unitWidth(u);
            ++unit;
            if (end > right)
                break;
        }
    }
    const bool atLineEnd = end <= right;
    if (!markStarted && marked && atLineEnd && unit == markBegin) {  // the break alone
        markStarted = true;
        markLeft = end;
    }
    // A mark that runs to the line's end or past the right edge was not closed in the loop, so it
    // is closed where the reading stopped.
    if (markStarted && !markEnded)
        markRight = end;

    const std::int64_t base = start.chars;
    const std::int64_t n = std::int64_t(text.size());
    std::int64_t selBegin = n, selEnd = n;
    bool breakSelected = false;
    if (from != to && index >= from.line && index <= to.line) {
        // Columns are turned into positions in `text`, which begins at column `base`. With `base`
        // 100, a selection of columns 90 to 120 becomes 0 to 20.
        selBegin = std::clamp<std::int64_t>((index == from.line ? from.column : 0) - base, 0, n);
        selEnd = index == to.line ? std::clamp<std::int64_t>(to.column - base, 0, n) : n;
        breakSelected = index < to.line;
    }

    const QColor plain = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    const QColor highlight = palette().color(QPalette::Highlight);
    auto screenX = [left](Width x) { return double(x - left) / double(UnitsPerPixel); };

    // The tint is painted before the selection and the text, so that the selection covers it where
    // they overlap.
    if (markStarted) {
        const QColor tint = markColour();
        if (markRight > markLeft)
            painter.fillRect(
                QRectF(screenX(markLeft), y, double(markRight - markLeft) / double(UnitsPerPixel),
                    lineHeight()),
                tint);
        // The line's break is marked too, as a selection shows it.
        if (index < markTo_.line && atLineEnd)
            painter.fillRect(
                QRectF(screenX(end), y, double(layout_.charWidth(' ')) / double(UnitsPerPixel),
                    lineHeight()),
                tint);
    }

    std::int64_t c = 0;
    Width x = start.x;
    // Draws in runs that break at the selection's ends and at tabs. For "ab", a tab and "cd" with
    // positions 1 to 4 selected, the runs are "a", "b", the tab, "c" and "d". Each run takes at
    // least one character, so the loop ends.
    while (c < n) {
        const bool selected = c >= selBegin && c < selEnd;
        const std::int64_t runEnd = selected ? selEnd : (c < selBegin ? selBegin : n);
        std::int64_t e = c;
        Width runWidth = 0;
        while (e < runEnd && text[std::size_t(e)] != '\t')
            runWidth += layout_.charWidth((unsigned char)text[std::size_t(e++)]);
        if (e == c)  // a tab: blank space of its own width
            runWidth = layout_.charWidth((unsigned char)text[std::size_t(e++)]);
        if (selected)
            painter.fillRect(
                QRectF(screenX(x), y, double(runWidth) / double(UnitsPerPixel), lineHeight()),
                highlight);
        if (text[std::size_t(c)] != '\t') {
            painter.setPen(selected ? highlighted : plain);
            widths_.draw(painter, screenX(x), y,
                std::string_view(text).substr(std::size_t(c), std::size_t(e - c)));
        }
        x += runWidth;
        c = e;
    }
    if (breakSelected && atLineEnd)
        painter.fillRect(QRectF(screenX(x), y,
                             double(layout_.charWidth(' ')) / double(UnitsPerPixel), lineHeight()),
            highlight);
}

// ---- keys, the mouse, the menu ----------------------------------------------

void OutputPane::moveLines(int lines, bool extend)
{
    // The target line may lie outside the text, as `moveCaret` clamps it. The column is not
    // remembered: after passing a shorter line the caret keeps that line's smaller column.
    const Place c = clamped(caret_);
    moveCaret({c.line + lines, c.column}, extend);
}

void OutputPane::navigate(Navigation move, bool extend)
{
    // Words are not stepped over: a code line is mostly one-character words.
    const Place c = clamped(caret_);
    switch (move) {
    case Navigation::CharLeft:
    case Navigation::WordLeft:
        // Crossing a break is one step of its own, to the end of the line above. At the very start
        // the caret stays, but the move is still made, so that a selection is dropped when not
        // extending.
        if (c.column > 0)
            moveCaret({c.line, c.column - 1}, extend);
        else if (c.line > 0)
            moveCaret({c.line - 1, lineChars(c.line - 1)}, extend);
        else
            moveCaret(c, extend);
        return;
    case Navigation::CharRight:
    case Navigation::WordRight:
        if (c.column < lineChars(c.line))
            moveCaret({c.line, c.column + 1}, extend);
        else if (c.line + 1 < lineCount())
            moveCaret({c.line + 1, 0}, extend);
        else
            moveCaret(c, extend);
        return;
    case Navigation::LineStart:
        moveCaret({c.line, 0}, extend);
        return;
    case Navigation::LineEnd:
        // No need to measure here: `clamped` brings the column down to the line's length.
        moveCaret({c.line, INT64_MAX}, extend);
        return;
    case Navigation::TextStart:
        moveCaret({}, extend);
        return;
    case Navigation::TextEnd:
        moveCaret(endPlace(), extend);
        return;
    default:
        return;
    }
}

void OutputPane::fillContextMenu(QMenu& menu)
{
    AddMenuItem(
        menu, this, QStringLiteral("Копировать"), "Ctrl+C", hasSelection(), &OutputPane::copy);
    AddMenuItem(menu, this, QStringLiteral("Выделить всё"), "Ctrl+A", true, &OutputPane::selectAll);
}

// ---- the text as a reader reads it ------------------------------------------------

std::int64_t OutputPane::textSize() const
{
    return source_ ? offsets_.total(*source_) : 0;
}

void OutputPane::readText(std::int64_t from, std::int64_t count, std::string& out) const
{
    out.clear();
    if (!source_ || lineCount() == 0)
        return;
    from = std::clamp<std::int64_t>(from, 0, textSize());
    std::int64_t left = std::clamp<std::int64_t>(count, 0, textSize() - from);
    int line = offsets_.lineAt(*source_, from);
    std::int64_t column = from - offsets_.lineStart(*source_, line);
    while (left > 0 && line < lineCount()) {
        // Nothing is taken when the reading starts at a break, which the step below then adds.
        // From the lines "ab" and "cde", 3 characters from offset 1 are "b", a line feed and "c".
        const std::int64_t take = std::min(left, lineChars(line) - column);
        if (take > 0) {
            layout_.appendSlice(line, column, column + take, out);
            left -= take;
        }
        if (left > 0) {
            out += '\n';
            --left;
        }
        ++line;
        column = 0;
    }
}

// The range leaves out the line's break. With no lines both ends are 0.
void OutputPane::lineAround(std::int64_t offset, std::int64_t& start, std::int64_t& end) const
{
    start = end = 0;
    if (!source_ || lineCount() == 0)
        return;
    const int line = offsets_.lineAt(*source_, offset);
    start = offsets_.lineStart(*source_, line);
    end = start + lineChars(line);
}

void OutputPane::selectOffsets(std::int64_t anchor, std::int64_t caret)
{
    setQuietly([&] { selectPlaces(placeOf(anchor), placeOf(caret)); });
}

void OutputPane::readPlaceLine(Line line, Column from, Column to, std::string& out) const
{
    // Cleared first because `appendSlice` adds to what is there, and a caller may pass the same
    // string again.
    out.clear();
    layout_.appendSlice(line, from, to, out);
}
