// SPDX-License-Identifier: MIT
#include "panes/inputpane.h"

#include "codepage/charkind.h"
#include "codepage/cp1251.h"
#include "panes/autoscroll.h"
#include "panes/outsidetext.h"
#include "panes/panemenu.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

constexpr int Margin = 4;  // between the pane's edges and its text
// How far a selection held past a side edge scrolls at each step.
constexpr std::int64_t SidewaysStep = 20;  // px

// An edit that replaces a whole text of this size or more keeps the old text
// in the history by moving it there, not by a copy of its bytes.
constexpr Position WholeStepBytes = Position(1) << 20;

// KeypadModifier is left out on purpose of these comparisons: otherKey() tests the masked
// modifiers for equality, so Shift+Insert from the keypad still equals plain ShiftModifier.
constexpr Qt::KeyboardModifiers ChordModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

using words::Kind;
using words::KindOf;

}  // namespace

// Shows the pane's text as a LineList. It holds no text of its own: reads go through the pane, and
// an append goes through appendLine(), so it enters the history. The pane owns this object, which
// keeps the bare pointer valid for as long as it lives.
class InputPane::Lines : public LineList {
public:
    explicit Lines(InputPane* pane)
        : pane_(pane)
    {
    }

    int count() const override { return pane_->countedLines(); }
    std::string line(int index) const override
    {
        std::string out;
        pane_->readLine(index, 0, pane_->lineLength(index), out);
        return out;
    }
    void append(std::string_view line) override { pane_->appendLine(line); }
    void clear() override { pane_->document_.clear(); }

private:
    InputPane* pane_;
};

InputPane::InputPane(QWidget* parent)
    : InputPane(std::make_unique<TextDocument>(), nullptr, parent)
{
}

// The document is only borrowed here. It must outlive the pane, whose destructor still calls it to
// remove the listener.
InputPane::InputPane(TextDocument& document, QWidget* parent)
    : InputPane(nullptr, &document, parent)
{
}

// One of `own` and `shown` must be given: with `shown` null, ownDocument_ is dereferenced. Members
// are initialised in the order of their declaration, so ownDocument_ has to be declared ahead of
// document_, and document_ ahead of text_ and history_, which are taken from it. `own` itself is
// already moved from when document_ is bound.
InputPane::InputPane(std::unique_ptr<TextDocument> own, TextDocument* shown, QWidget* parent)
    : PaneView(parent, Margin)
    , ownDocument_(std::move(own))
    , document_(shown ? *shown : *ownDocument_)
    , text_(document_.text())
    , history_(document_.history())
    , lines_(std::make_unique<Lines>(this))
{
    document_.addListener(this);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    // The font comes before the scroll bars, since the horizontal range is worked out from line
    // widths that the layout measures with the font's table.
    measureFont();
    updateScrollBars();
}

InputPane::~InputPane()
{
    // A borrowed document lives on after the pane and would go on calling it if it stayed on the
    // list.
    document_.removeListener(this);
}

LineList& InputPane::lines()
{
    return *lines_;
}

const LineList& InputPane::lines() const
{
    return *lines_;
}

void InputPane::setPassThroughShortcut(const QKeySequence& shortcut)
{
    passThrough_ = shortcut;
}

// ---- the lines ------------------------------------------------------------

int InputPane::countedLines() const
{
    return document_.lineCount();
}

// Appends at the end of the text as one undo step, always finishing with a break. "ab" with
// "c\r\nd" appended becomes "ab\nc\nd\n". The caret and anchor stay where they are unless they
// stood at the very end; there textEdited() carries them past the new text.
void InputPane::appendLine(std::string_view line)
{
    // A last line without its break gets one first, so the appended line is
    // a line of its own.
    std::string text;
    // The last line is empty both in an empty text and in one that ends with a break; neither
    // needs a break added.
    const int last = text_.lineCount() - 1;
    if (text_.lineLength(last) > 0)
        text += '\n';
    // Breaks inside the line break it, as they would in a file.
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The '\r' of a pair is stepped over and its '\n' is taken, so the pair makes one break; a
        // '\r' alone is turned into '\n'.
        if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
            ++i;
        text += line[i] == '\r' ? '\n' : line[i];
    }
    text += '\n';
    const std::int64_t end = text_.size();
    // The step is recorded before the text changes. Should add() throw, nothing has happened yet;
    // should apply() throw, dropLast() takes the step back. The other order could leave a change
    // in the text that the history knows nothing of, and the positions in later undo steps would
    // no longer fit. The anchor and caret are also read here, before apply() moves them.
    history_.add({end, {}, text, anchor_, caret_, EditKind::Other});
    try {
        apply(end, 0, text);
    } catch (...) {
        history_.dropLast();
        throw;
    }
    emit caretMoved();
}

void InputPane::LoadFromFile(TextBuffer&& text)
{
    document_.LoadFromFile(std::move(text));
}

void InputPane::replaceText(TextBuffer&& text)
{
    document_.replaceWhole(std::move(text), anchor_, caret_);
}

// ---- following the document -------------------------------------------------

void InputPane::textReplacing(const TextDocument&, Position pos, Position removed)
{
    // What goes is read first, for a reader to be told; unless it is large.
    gone_.clear();
    if (accessible::Listening() && removed <= accessible::MaxEventText)
        text_.read(pos, removed, gone_);
    // What is drawn of the text as it is, where the edit may not repaint.
    before_.selected = hasSelection();
    // These rectangles can be worked out only now: once the text has changed, the layout no longer
    // knows where the old caret and frame were drawn, and textEdited() must repaint those places.
    before_.caret = caretRect();
    before_.frame = markedChar_ >= 0 ? frameRect(markedChar_) : QRect();
}

// Brings the pane into line with an edit already made in the document, whether the pane or another
// reader made it: positions first, then scroll ranges, repainting, and last the accessibility
// events and the signal, which therefore see a consistent pane.
void InputPane::textEdited(const TextDocument&, const TextDocument::Edit& edit)
{
    // Positions after the edit move with the text.
    const std::int64_t delta = std::int64_t(edit.inserted.size()) - edit.removed;
    // For an edit at 10 that removes 4 and inserts 1, delta is -3: a caret at 20 goes to 17, one
    // at 14 to 11, one at 12 falls inside the removed text and goes to 10, and one at 10 stays.
    // With nothing removed, a position exactly at the edit moves behind the insertion. An unset
    // mark, -1, is below every edit and stays -1.
    for (std::int64_t* p : {&caret_, &anchor_, &markedChar_}) {
        if (*p >= edit.pos + edit.removed)
            *p += delta;
        else if (*p > edit.pos)
            *p = edit.pos;
    }
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    // New ranges can change the scroll bars' values, so both values are kept beforehand and
    // compared afterwards. If either moved, everything in sight has shifted and repainting single
    // lines would leave stale ones.
    updateScrollBars();
    // A keystroke repaints its line, and the lines below when lines came or
    // went; a selection, or a view that moved, all in sight.
    if (before_.selected || verticalScrollBar()->value() != top
        || horizontalScrollBar()->value() != left) {
        viewport()->update();
    } else {
        // With equal counts, say 2 lines for 2, only those 2 line heights are repainted. With
        // unequal ones, everything below has moved too, so the area reaches down to the bottom of
        // the viewport.
        const TextBuffer::Change& lines = edit.lines;
        const QRect from = lineRect(lines.first);
        viewport()->update(lines.removedLines == lines.addedLines
                ? QRect(from.topLeft(), QSize(from.width(), lines.addedLines * lineHeight()))
                : QRect(from.topLeft(), QPoint(from.right(), viewport()->height())));
        // The caret and the marked character may be on lines other than the edited ones, so their
        // old places are repainted as well as the caret's new one.
        viewport()->update(before_.caret);
        viewport()->update(before_.frame);
        viewport()->update(caretRect());
    }
    if (accessible::Listening()) {
        accessible::TextReplaced(this, edit.pos, edit.removed, gone_, edit.inserted);
        tellCaret();
    }
    gone_.clear();
    emit linesReplaced(edit.lines.first, edit.lines.removedLines, edit.lines.addedLines);
}

// Follows a change of the whole text. When the text was cleared, a composition in progress is
// kept; with any other new text it is dropped and the view returns to the top left.
void InputPane::textReset(const TextDocument&, Line oldLines, bool cleared)
{
    // Set before anything else: the old positions may lie past the end of the new text, and the
    // ranges, the repaint and the reader's events below all work from the current ones.
    caret_ = anchor_ = 0;
    goalX_ = -1;
    if (!cleared)
        preedit_.clear();
    updateScrollBars();
    if (!cleared) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    viewport()->update();
    if (accessible::Listening()) {
        accessible::TextReset(this);
        tellCaret();
    }
    emit linesReplaced(0, oldLines, countedLines());
    if (cleared)
        emit caretMoved();
}

void InputPane::textChanged(const TextDocument&, bool reset)
{
    emit changed();
    // The pane's own edits say where the caret went once they have set it;
    // a reset, or an edit made by another reader, moved it here.
    if (reset || !applying_)
        emit caretMoved();
}

// ---- editing --------------------------------------------------------------

void InputPane::apply(std::int64_t pos, std::int64_t removed, std::string_view inserted)
{
    // applying_ tells textChanged() that this pane is the author of the edit. The rollback
    // restores it also when replace() throws; left set, it would silence caretMoved for other
    // readers' edits.
    const QScopedValueRollback own(applying_, true);
    document_.replace(pos, removed, inserted);
}

void InputPane::replaceSelection(std::string_view inserted, EditKind kind)
{
    // Without a selection the anchor equals the caret, the range is empty, and this is a plain
    // insertion at the caret.
    replaceRange(std::min(anchor_, caret_), std::max(anchor_, caret_), inserted, kind);
}

// Replaces [from, to) as one undo step; typing, pasting and deleting come through here. The range
// must already lie inside the text, as deleteRange() sees to by clamping. Replacing [3, 7) with
// "ab" leaves the caret at 5.
void InputPane::replaceRange(
    std::int64_t from, std::int64_t to, std::string_view inserted, EditKind kind)
{
    // Nothing removed and nothing inserted must not become an undo step that does nothing.
    if (from == to && inserted.empty())
        return;
    if (from == 0 && to == text_.size() && to >= WholeStepBytes) {
        replaceWholeBy(inserted, kind);
        return;
    }
    EditHistory::Step step {from, {}, std::string(inserted), anchor_, caret_, kind};
    text_.read(from, to - from, step.removed);
    // Recorded first and dropped again on failure, for the same reason as in appendLine(): the
    // history and the text must keep matching.
    history_.add(std::move(step));
    try {
        apply(from, to - from, inserted);
    } catch (...) {
        history_.dropLast();
        throw;
    }
    // Both are set again although textEdited() has moved them: after replacing a selected [3, 7)
    // with "ab" it leaves the anchor at 3 and the caret at 5, and the new text would appear
    // selected.
    caret_ = anchor_ = from + std::int64_t(inserted.size());
    goalX_ = -1;
    ensureCaretVisible();
    restartBlink();
    tellCaret();
    emit caretMoved();
}

void InputPane::replaceWholeBy(std::string_view inserted, EditKind kind)
{
    // The old text goes into the history as it is: a large text is never
    // held twice for an edit that replaces all of it.
    TextBuffer fresh;
    // The new text is built before the document is touched, so running out of memory here leaves
    // the old text as it was.
    fresh.replace(0, 0, inserted);
    {
        // The inner block ends the pane's own edit before the caret is set, so applying_ is back
        // to its former value when caretMoved goes out.
        const QScopedValueRollback own(applying_, true);
        document_.replaceWhole(std::move(fresh), anchor_, caret_, kind, inserted);
    }
    caret_ = anchor_ = Position(inserted.size());
    goalX_ = -1;
    ensureCaretVisible();
    restartBlink();
    tellCaret();
    emit caretMoved();
}

void InputPane::insertFromOutside(const QString& text, EditKind kind)
{
    const std::string bytes = BytesFromOutside(text);
    // Text that yields no bytes still removes a selection, as an input method's empty commit over
    // a replaced range requires. Only with no selection is there nothing to do.
    if (bytes.empty() && !hasSelection())
        return;
    replaceSelection(bytes, kind);
}

// Takes any range and cuts it down to the text. Callers rely on this: Backspace at the start asks
// for [-1, 0), which becomes empty and returns without an edit, and Delete at the end does
// likewise.
void InputPane::deleteRange(std::int64_t from, std::int64_t to, EditKind kind)
{
    from = std::clamp<std::int64_t>(from, 0, text_.size());
    to = std::clamp<std::int64_t>(to, 0, text_.size());
    if (from == to)
        return;
    replaceRange(from, to, {}, kind);
}

void InputPane::deleteSelection()
{
    if (hasSelection())
        replaceSelection({}, EditKind::Other);
}

// Takes back the last step and restores the anchor and caret handed out with it, so a selection
// that was replaced is selected again. With nothing to undo, the pane is left untouched.
void InputPane::undo()
{
    Position anchor = 0, caret = 0;
    {
        const QScopedValueRollback own(applying_, true);
        if (!document_.undo(anchor, caret))
            return;
    }
    // Assigned after the document has changed, because textEdited() moves both members during the
    // change and would otherwise spoil the restored values.
    anchor_ = anchor;
    caret_ = caret;
    goalX_ = -1;
    ensureCaretVisible();
    restartBlink();
    tellCaret();
    emit caretMoved();
}

// Unlike undo(), this gets a single position back, so it always ends without a selection.
void InputPane::redo()
{
    Position caret = 0;
    {
        const QScopedValueRollback own(applying_, true);
        if (!document_.redo(caret))
            return;
    }
    caret_ = anchor_ = caret;
    goalX_ = -1;
    ensureCaretVisible();
    restartBlink();
    tellCaret();
    emit caretMoved();
}

// ---- selection and the clipboard ---------------------------------------------

void InputPane::setSelection(std::int64_t anchor, std::int64_t caret)
{
    setQuietly([&] {
        // The anchor is set directly and clamped here, since moveCaret() with Extend clamps the
        // caret alone and leaves the anchor as it finds it.
        anchor_ = std::clamp<std::int64_t>(anchor, 0, text_.size());
        moveCaret(caret, Move::Extend);
    });
}

void InputPane::selectAll()
{
    anchor_ = 0;
    moveCaret(text_.size(), Move::Extend);
    publishSelection();
}

// Positions are byte offsets, and in cp1251 one byte is one character, so a difference of
// positions serves both as a byte count and as a character count.
QString InputPane::selectedText() const
{
    const std::int64_t from = std::min(anchor_, caret_);
    std::string bytes;
    text_.read(from, std::max(anchor_, caret_) - from, bytes);
    return cp1251::Decode(bytes);
}

void InputPane::cut()
{
    if (!hasSelection())
        return;
    // Copying has to come first: the next call removes the text that copy() takes.
    copy();
    replaceSelection({}, EditKind::Other);
}

void InputPane::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText())
        insertFromOutside(data->text(), EditKind::Other);
}

std::int64_t InputPane::selectedChars(std::int64_t) const
{
    // This is a count of characters as well as bytes, the text being in a single-byte code page.
    // No selection gives 0.
    return std::max(anchor_, caret_) - std::min(anchor_, caret_);
}

// ---- measuring and scrolling -----------------------------------------------

void InputPane::measureFont()
{
    FontWidths widths(font());
    // A font with the same advances leaves the layout's measurements in place. widths_ is replaced
    // in either case, because painting also takes the font itself from it.
    if (widths.table() != layout_.table())
        layout_.setTable(widths.table());
    widths_ = std::move(widths);
}

int InputPane::visibleLines() const
{
    // Counts whole lines only: 100 pixels with lines of 15 give 92 / 15 = 6. A viewport lower than
    // one line still counts as 1.
    return std::max(1, (viewport()->height() - 2 * Margin) / lineHeight());
}

std::int64_t InputPane::xOffset() const
{
    // The scroll bar holds an int while the offset of a very long line needs 64 bits; hScroll_
    // converts between the two, here and in setXOffset(). Code that needs pixels should ask here
    // and not read the bar's value.
    return hScroll_.offsetOf(horizontalScrollBar()->value());
}

void InputPane::setXOffset(std::int64_t px)
{
    horizontalScrollBar()->setValue(hScroll_.valueOf(px));
}

void InputPane::updateScrollBars()
{
    setVerticalRange(text_.lineCount());
    // Rounded up to whole pixels: if a pixel were 64 units, 65 units would need 2. Rounding down
    // could cut off the last part of the widest line. The 2 pixels added below are the same that
    // ensureCaretVisible() takes off its room.
    const std::int64_t widest = (layout_.maxLineWidth() + UnitsPerPixel - 1) / UnitsPerPixel;
    setHorizontalRange(widest + 2 * Margin + 2, SidewaysStep);
}

std::int64_t InputPane::sidewaysStep() const
{
    return SidewaysStep;
}

// Finds the text position for any point, inside the text or not: a point above or below goes to a
// neighbouring or the last line, and one beside a line to a column in it. characterAt() is the
// strict counterpart, which returns -1 there.
std::int64_t InputPane::positionAt(const QPoint& point) const
{
    // The area above the text is tested apart because integer division rounds towards zero: y = -3
    // would give (-3 - 4) / 15 = 0, the first visible row, where -1 is wanted so that a selection
    // can reach the line above.
    const int row = point.y() < Margin ? -1 : (point.y() - Margin) / lineHeight();
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, text_.lineCount() - 1);
    // Widened to 64 bits before the multiplication, which could overflow an int far to the right
    // in a long line.
    const std::int64_t x = (std::int64_t(point.x()) - Margin + xOffset()) * UnitsPerPixel;
    return text_.lineStart(line) + layout_.columnAt(line, x);
}

QRect InputPane::caretRect() const
{
    const QRect plain = caretRect(caret_);
    if (preedit_.isEmpty())
        return plain;
    // While composing, the caret is drawn inside the preedit text, which is not part of the
    // document; caret_ itself stays at the place where the composing began.
    return plain.translated(int(std::lround(preeditAdvance(preeditCaret_))), 0);
}

QRectF InputPane::characterRect(std::int64_t pos) const
{
    pos = std::clamp<std::int64_t>(pos, 0, text_.size());
    const int line = text_.lineOf(pos);
    const std::int64_t column = pos - text_.lineStart(line);
    const Width left = layout_.xOf(line, column);
    // A break, and the end of the text, a space wide.
    const Width right =
        column < text_.lineLength(line) ? layout_.xOf(line, column + 1) : left + widths_.of(' ');
    // The scroll offset is subtracted in whole units and only the small difference becomes a
    // double, so places far along a very long line lose no precision.
    const double x = Margin + double(left - xOffset() * UnitsPerPixel) / UnitsPerPixel;
    const int row = line - verticalScrollBar()->value();
    return QRectF(
        x, Margin + row * lineHeight(), double(right - left) / UnitsPerPixel, lineHeight());
}

// Gives an empty rectangle for an offset outside the text or a character out of sight, where
// characterRect() would clamp the one and return off-screen coordinates for the other. The end of
// the text counts as a valid offset.
QRectF InputPane::characterBox(std::int64_t offset) const
{
    if (offset < 0 || offset > text_.size())
        return {};
    const QRectF box = characterRect(offset);
    if (!box.intersects(QRectF(viewport()->rect())))
        return {};
    return box;
}

// Returns -1 unless a character is really under the point; the margins, the space after a line's
// end and the area below the last line have none.
std::int64_t InputPane::characterAt(const QPoint& point) const
{
    if (point.y() < Margin)
        return -1;
    const int line = verticalScrollBar()->value() + (point.y() - Margin) / lineHeight();
    if (line >= text_.lineCount())
        return -1;
    const std::int64_t x = (std::int64_t(point.x()) - Margin + xOffset()) * UnitsPerPixel;
    if (x < 0)
        return -1;
    std::int64_t left = 0;
    // This is the first column whose right edge lies beyond x. When x is past the last character
    // the result reaches the line's length, which the next test turns into -1.
    const std::int64_t column = layout_.firstColumnEndingAfter(line, x, left);
    if (column >= text_.lineLength(line))
        return -1;
    return text_.lineStart(line) + column;
}

std::int64_t InputPane::offsetAt(const QPoint& point) const
{
    const std::int64_t under = characterAt(point);
    return under >= 0 ? under : positionAt(point);
}

// Any position without a character becomes -1, meaning no mark. The old frame is repainted before
// markedChar_ changes and the new one after, since each rectangle is worked out from the member's
// current value.
void InputPane::markCharacter(std::int64_t pos)
{
    if (pos < 0 || pos >= text_.size())
        pos = -1;
    if (pos == markedChar_)
        return;
    if (markedChar_ >= 0)
        viewport()->update(frameRect(markedChar_));
    markedChar_ = pos;
    if (markedChar_ >= 0)
        viewport()->update(frameRect(markedChar_));
}

QRect InputPane::frameRect(Position pos) const
{
    // Rounded outwards to whole pixels and widened by 2 on each side, so that repainting it also
    // covers the frame around the character.
    return characterRect(pos).toAlignedRect().adjusted(-2, -2, 2, 2);
}

QRect InputPane::lineRect(int line) const
{
    const int row = line - verticalScrollBar()->value();
    return QRect(0, Margin + row * lineHeight(), viewport()->width(), lineHeight());
}

double InputPane::preeditAdvance(int chars) const
{
    // The preedit is Unicode text that may have no cp1251 form, so it is measured with font
    // metrics and not with the byte table used for the document. Measuring the prefix as a whole
    // gives the place a caret after `chars` characters has.
    return QFontMetricsF(widths_.font()).horizontalAdvance(preedit_.left(chars));
}

Width InputPane::preeditWidth() const
{
    return std::llround(preeditAdvance(int(preedit_.size())) * double(UnitsPerPixel));
}

QRect InputPane::caretRect(std::int64_t pos) const
{
    const int line = text_.lineOf(pos);
    const int row = line - verticalScrollBar()->value();
    const std::int64_t x = layout_.xOf(line, pos - text_.lineStart(line)) / UnitsPerPixel;
    // Clamped before it is narrowed to int: a caret 5,000,000,000 pixels to the right becomes
    // 536,870,911, which is still off-screen and leaves room for later additions. A caret scrolled
    // out on the left stops at -16, also out of sight.
    const std::int64_t left = std::clamp<std::int64_t>(Margin - xOffset() + x, -16, INT_MAX / 4);
    // Three pixels wide although paintEvent() fills just the middle one; the spare pixel on each
    // side is there for repainting.
    return QRect(int(left) - 1, Margin + row * lineHeight(), 3, lineHeight());
}

void InputPane::ensureCaretVisible()
{
    const int line = text_.lineOf(caret_);
    scrollToLine(line);
    std::int64_t x = layout_.xOf(line, caret_ - text_.lineStart(line)) / UnitsPerPixel;
    // The visible caret stands inside the preedit, so its advance counts too; otherwise a long
    // composition could run out of the viewport.
    if (!preedit_.isEmpty())
        x += std::lround(preeditAdvance(preeditCaret_));
    // A viewport narrower than its margins would give a negative width, hence the 0.
    const std::int64_t room = std::max(0, viewport()->width() - 2 * Margin - 2);
    scrollToX(x, room, room / 4);
}

// The common path for moving the caret without an edit. `to` may lie outside the text and is
// clamped, so callers can pass caret_ - 1 at the start. Extend leaves the anchor alone; Keep
// brings it along, which ends a selection.
void InputPane::moveCaret(std::int64_t to, Move move, bool keepGoal)
{
    // Both are taken before the move, as they describe what is on the screen now and has to be
    // repainted.
    const QRect old = caretRect();
    const bool hadSelection = hasSelection();
    caret_ = std::clamp<std::int64_t>(to, 0, text_.size());
    if (move == Move::Keep)
        anchor_ = caret_;
    if (!keepGoal)
        goalX_ = -1;
    // Moving the caret ends the run of typing. replaceRange() sets the caret itself and does not
    // come through here, so one keystroke after another does not end the run.
    history_.endTyping();
    ensureCaretVisible();
    restartBlink();
    caretTold(move == Move::Extend);
    emit caretMoved();
    // A selection repaints what is in sight; a bare caret only itself.
    if (hadSelection || hasSelection()) {
        viewport()->update();
    } else {
        viewport()->update(old);
        viewport()->update(caretRect());
    }
}

void InputPane::restartBlink()
{
    caretShown_ = true;
    // cursorFlashTime() is the full period, on and off, while each timer event flips the caret
    // once: 1000 ms gives a timer of 500. A time of 0 or less means a steady caret.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
    viewport()->update(caretRect());
}

void InputPane::lineMove(int lines, Move move)
{
    const int line = text_.lineOf(caret_);
    // The goal is the x at which a run of vertical moves started, in layout units, with -1 for
    // none. Passing through a short line moves the caret left, yet the next long line takes it
    // back to the goal, since moveCaret() is told here to keep it.
    if (goalX_ < 0)
        goalX_ = layout_.xOf(line, caret_ - text_.lineStart(line));
    const int target = std::clamp(line + lines, 0, text_.lineCount() - 1);
    moveCaret(text_.lineStart(target) + layout_.columnAt(target, goalX_), move, true);
}

// Goes back over spaces, then over one stretch of characters of the same kind. In "ab  cd", 6 goes
// to 4 and 4 goes to 0. From a line's start it steps over the break to the end of the line before,
// and 0 stays 0.
std::int64_t InputPane::wordLeft(std::int64_t pos) const
{
    const int line = text_.lineOf(pos);
    const std::int64_t start = text_.lineStart(line);
    if (pos <= start)
        return std::max<std::int64_t>(0, pos - 1);
    while (pos > start && KindOf(text_.at(pos - 1)) == Kind::Space)
        --pos;
    if (pos > start) {
        const Kind kind = KindOf(text_.at(pos - 1));
        while (pos > start && KindOf(text_.at(pos - 1)) == kind)
            --pos;
    }
    return pos;
}

// Passes the stretch of one kind at `pos`, then the spaces after it, so it lands on the start of
// the next word: in "ab  cd", 0 goes to 4. From a line's end it crosses the break to the next
// line, and it stops at the end of the text.
std::int64_t InputPane::wordRight(std::int64_t pos) const
{
    const int line = text_.lineOf(pos);
    const std::int64_t end = text_.lineEnd(line);
    if (pos >= end)
        return std::min(text_.size(), pos + 1);
    const Kind kind = KindOf(text_.at(pos));
    if (kind != Kind::Space)
        while (pos < end && KindOf(text_.at(pos)) == kind)
            ++pos;
    while (pos < end && KindOf(text_.at(pos)) == Kind::Space)
        ++pos;
    return pos;
}

// ---- places, as the mouse and a reader take them --------------------------------

PaneView::Place InputPane::placeOf(Position pos) const
{
    const int line = text_.lineOf(pos);
    return {line, pos - text_.lineStart(line)};
}

// The reverse of placeOf(). The column is not checked against the line: one past the line's end
// would name a position in the next line.
Position InputPane::positionOf(Place place) const
{
    return text_.lineStart(place.line) + place.column;
}

Line InputPane::placeLines() const
{
    return text_.lineCount();
}

Column InputPane::placeLineLength(Line line) const
{
    return text_.lineLength(line);
}

void InputPane::readPlaceLine(Line line, Column from, Column to, std::string& out) const
{
    text_.read(text_.lineStart(line) + from, to - from, out);
}

PaneView::Place InputPane::placeAt(const QPoint& point) const
{
    return placeOf(positionAt(point));
}

void InputPane::placeCaret(Place place, bool extend)
{
    moveCaret(positionOf(place), extend ? Move::Extend : Move::Keep);
}

void InputPane::selectPlaces(Place anchor, Place caret)
{
    // The anchor is taken as it comes, so the place must exist in the text; moveCaret() clamps
    // only the caret.
    anchor_ = positionOf(anchor);
    moveCaret(positionOf(caret), Move::Extend);
}

std::int64_t InputPane::textSize() const
{
    return text_.size();
}

// Takes any range and reads the part that exists: in a text of 10, from 8 and count 5 read 2
// bytes. `from` is clamped first because the limit for `count` depends on it.
void InputPane::readText(std::int64_t from, std::int64_t count, std::string& out) const
{
    from = std::clamp<std::int64_t>(from, 0, text_.size());
    text_.read(from, std::clamp<std::int64_t>(count, 0, text_.size() - from), out);
}

void InputPane::lineAround(std::int64_t offset, std::int64_t& start, std::int64_t& end) const
{
    const int line = text_.lineOf(std::clamp<std::int64_t>(offset, 0, text_.size()));
    start = text_.lineStart(line);
    end = text_.lineEnd(line);
}

void InputPane::selectOffsets(std::int64_t anchor, std::int64_t caret)
{
    setSelection(anchor, caret);
}

// ---- keys -------------------------------------------------------------------

bool InputPane::passesThrough(const QKeyEvent* e) const
{
    if (passThrough_.isEmpty())
        return false;
    // The whole combination has to match, modifiers included. An empty shortcut is ruled out
    // above, so by default no key passes through.
    return QKeySequence(e->keyCombination()) == passThrough_;
}

// Tells whether a key press types a character. Tab does not count, and neither do Return and
// Backspace, whose text is a control character; otherKey() handles those two by their key codes.
bool InputPane::typesText(const QKeyEvent* e)
{
    const QString text = e->text();
    if (text.isEmpty() || text.at(0) == u'\t')
        return false;
    // Ctrl, Alt or Meta make a chord, not a character; Ctrl+Alt together
    // is AltGr on some keyboards.
    const Qt::KeyboardModifiers m = e->modifiers() & ChordModifiers;
    const bool ctrl = m & Qt::ControlModifier;
    const bool alt = m & Qt::AltModifier;
    // Ctrl or Alt alone makes the two differ and is refused; neither, or both together as with
    // AltGr, goes on.
    if (ctrl != alt || (m & Qt::MetaModifier))
        return false;
    // A character beyond the basic plane arrives as two surrogates, and a single surrogate is not
    // printable by itself, so it is let through explicitly.
    return text.at(0).isPrint() || text.at(0).isSurrogate();
}

// Says which keys the pane claims before the window's shortcuts see them. A key newly handled in
// otherKey() must be covered here as well, or a window shortcut on the same combination would take
// it first.
bool InputPane::handlesKey(const QKeyEvent* e) const
{
    if (typesText(e))
        return true;
    static const QKeySequence::StandardKey standard[] = {
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::SelectAll,
        QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
    };
    for (QKeySequence::StandardKey key : standard)
        if (e->matches(key))
            return true;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert:
        return true;
    // Listed apart from the standard keys because the platform's own binding for redo may be just
    // one of Ctrl+Y and Ctrl+Shift+Z, while otherKey() takes both.
    case Qt::Key_Y:
    case Qt::Key_Z:
        return (e->modifiers() & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

bool InputPane::event(QEvent* e)
{
    // Qt sends this event ahead of the key press to ask whether the focused widget wants the key.
    // Accepted, the key comes back as an ordinary press; ignored, the shortcut runs.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Accepting claims the key from the window's shortcuts; the key that
        // passes through is left to them.
        if (!passesThrough(key) && handlesKey(key))
            e->accept();
        else
            e->ignore();
        return true;
    }
    return PaneView::event(e);
}

void InputPane::keyPressEvent(QKeyEvent* e)
{
    if (passesThrough(e)) {
        // Ignoring the event lets it go on to the parent widget instead of ending here.
        e->ignore();
        return;
    }
    PaneView::keyPressEvent(e);
}

void InputPane::moveLines(int lines, bool extend)
{
    lineMove(lines, extend ? Move::Extend : Move::Keep);
}

void InputPane::navigate(Navigation to, bool extend)
{
    const Move move = extend ? Move::Extend : Move::Keep;
    // An arrow without Shift ends a selection at its own end.
    const bool ends = !extend && hasSelection();
    switch (to) {
    case Navigation::CharLeft:
        moveCaret(ends ? std::min(anchor_, caret_) : caret_ - 1, move);
        return;
    case Navigation::CharRight:
        moveCaret(ends ? std::max(anchor_, caret_) : caret_ + 1, move);
        return;
    case Navigation::WordLeft:
        moveCaret(wordLeft(caret_), move);
        return;
    case Navigation::WordRight:
        moveCaret(wordRight(caret_), move);
        return;
    case Navigation::LineStart:
        moveCaret(text_.lineStart(text_.lineOf(caret_)), move);
        return;
    case Navigation::LineEnd:
        moveCaret(text_.lineEnd(text_.lineOf(caret_)), move);
        return;
    case Navigation::TextStart:
        moveCaret(0, move);
        return;
    case Navigation::TextEnd:
        moveCaret(text_.size(), move);
        return;
    default:
        return;
    }
}

// The order of the tests matters: chords with an exact set of modifiers come first, then the plain
// editing keys, and typed text last. A key that none of them takes is ignored, so the parent can
// have it.
void InputPane::otherKey(QKeyEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers() & ChordModifiers;
    const bool ctrl = m & Qt::ControlModifier;
    if (e->key() == Qt::Key_Insert && m == Qt::ControlModifier) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::Paste) || (e->key() == Qt::Key_Insert && m == Qt::ShiftModifier)) {
        paste();
        return;
    }
    // Tested before the switch below, whose Delete case would remove the selection without copying
    // it.
    if (e->key() == Qt::Key_Delete && m == Qt::ShiftModifier) {
        cut();
        return;
    }
    if (ctrl && e->key() == Qt::Key_Z) {
        if (m & Qt::ShiftModifier)
            redo();
        else
            undo();
        return;
    }
    if (ctrl && e->key() == Qt::Key_Y) {
        redo();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Backspace:
        // A selection is deleted as it is, with or without Ctrl. Otherwise the range may start at
        // -1 when the caret is at 0; deleteRange() clamps that to nothing.
        if (hasSelection())
            deleteSelection();
        else
            deleteRange(ctrl ? wordLeft(caret_) : caret_ - 1, caret_, EditKind::Backspace);
        return;
    case Qt::Key_Delete:
        if (hasSelection())
            deleteSelection();
        else
            deleteRange(caret_, ctrl ? wordRight(caret_) : caret_ + 1, EditKind::Delete);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Return too: a line break is the only break there is.
        replaceSelection("\n", EditKind::Typing);
        return;
    default:
        break;
    }
    if (typesText(e)) {
        insertFromOutside(e->text(), EditKind::Typing);
        return;
    }
    e->ignore();
}

// Takes one message from the input method in a fixed order: select what it wants replaced, insert
// what it commits, then store the new preedit, which is only drawn and does not enter the document
// until it is committed.
void InputPane::inputMethodEvent(QInputMethodEvent* e)
{
    // The line the preedit was on is drawn again whole, as is the one it
    // goes to: its text moves with the preedit's width.
    viewport()->update(lineRect(text_.lineOf(caret_)));
    // The replaced range is given relative to the caret and made into a selection, so the
    // insertion below overwrites it. With the caret at 10, start -3 and length 3 select 7 to 10. A
    // start without a length merely moves the insertion point.
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
        const std::int64_t from = caret_ + e->replacementStart();
        anchor_ = std::clamp<std::int64_t>(from, 0, text_.size());
        caret_ = std::clamp<std::int64_t>(from + e->replacementLength(), 0, text_.size());
    }
    // Cleared before the insertion, because caretRect() and ensureCaretVisible() add the preedit's
    // width while there is one.
    preedit_.clear();
    // An empty commit with a replacement length still has to run, as it deletes the selected
    // range.
    if (!e->commitString().isEmpty() || e->replacementLength() > 0)
        insertFromOutside(e->commitString(), EditKind::Typing);
    preedit_ = e->preeditString();
    // These are the defaults for an event without a Cursor attribute: caret at the end of the
    // preedit, and visible. An attribute of length 0 asks for a hidden caret.
    preeditCaret_ = int(preedit_.size());
    preeditCaretShown_ = true;
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preeditCaret_ = std::clamp(a.start, 0, int(preedit_.size()));
            preeditCaretShown_ = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = a.value.value<QTextFormat>().toCharFormat();
            if (format.isValid() && a.length > 0)
                preeditFormats_.push_back({a.start, a.length, format});
        }
    }
    if (!preedit_.isEmpty()) {
        ensureCaretVisible();
        restartBlink();
    }
    viewport()->update(lineRect(text_.lineOf(caret_)));
    e->accept();
}

void InputPane::commitPreedit()
{
    if (preedit_.isEmpty())
        return;
    viewport()->update(lineRect(text_.lineOf(caret_)));
    // An input method running answers with the commit, as it does for Qt's
    // own text fields; with none, what shows is committed here.
    QGuiApplication::inputMethod()->commit();
    if (preedit_.isEmpty())
        return;
    // Copied and cleared first, so the insertion measures the line without the preedit.
    const QString text = preedit_;
    preedit_.clear();
    insertFromOutside(text, EditKind::Typing);
    // Makes the input method drop its composition, which has just been inserted here and must not
    // be committed again.
    QGuiApplication::inputMethod()->reset();
    viewport()->update(lineRect(text_.lineOf(caret_)));
}

QVariant InputPane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const int line = text_.lineOf(caret_);
    const std::int64_t start = text_.lineStart(line);
    // Around the caret only: a line may be far too long to hand over.
    constexpr std::int64_t Around = 256;
    // The three answers about the surrounding text count from this same place and have to agree.
    // For a line starting at 1000 and a caret at 2000 it is 1744: the cursor position is 256, and
    // the text handed over ends at 2256 or at the line's end if that comes first.
    const std::int64_t from = std::max(start, caret_ - Around);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // caretRect() is in the viewport's coordinates, while the input method is answered in the
        // widget's own.
        return caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImCursorPosition:
        return int(caret_ - from);
    case Qt::ImAnchorPosition:
        // An anchor outside the text handed over is moved to its nearest limit, 0 or 512, so it
        // stays near that text and fits an int.
        return int(std::clamp<std::int64_t>(anchor_ - from, 0, 2 * Around));
    case Qt::ImSurroundingText: {
        std::string bytes;
        text_.read(from, std::min(text_.lineEnd(line), caret_ + Around) - from, bytes);
        return cp1251::Decode(bytes);
    }
    case Qt::ImCurrentSelection:
        return selectedText().left(4 * Around);
    default:
        return PaneView::inputMethodQuery(query);
    }
}

// ---- the mouse --------------------------------------------------------------

void InputPane::mousePressEvent(QMouseEvent* e)
{
    // A click ends the composing first, so it lands in the text as drawn.
    commitPreedit();
    const QPoint point = e->position().toPoint();
    if (e->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
        if (clipboard->supportsSelection() && data && data->hasText()) {
            // The text is copied out before the caret moves: the data belongs to the clipboard,
            // and moveCaret() emits signals whose receivers may change it.
            const QString text = data->text();
            moveCaret(positionAt(point), Move::Keep);
            insertFromOutside(text, EditKind::Other);
        }
        return;
    }
    if (e->button() == Qt::LeftButton) {
        drag_.forgetPress();
        // A plain press on the selection may be the beginning of a drag, so the selection is kept
        // and the caret does not move until the button is released. A third click and a
        // Shift+click mean selecting, and go to the base class as ordinary presses.
        if (!tripleClickAt(point) && !(e->modifiers() & Qt::ShiftModifier)
            && overSelection(point)) {
            drag_.press(point);
            return;
        }
    }
    PaneView::mousePressEvent(e);
}

void InputPane::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        drag_.forgetPress();
    PaneView::mouseDoubleClickEvent(e);
}

void InputPane::mouseMoveEvent(QMouseEvent* e)
{
    // While a press on the selection is pending, moves belong to the drag; passed on, they would
    // reach the base class as mouse movement for selecting.
    if (drag_.pressed() && (e->buttons() & Qt::LeftButton)) {
        drag_.moveTo(e->position().toPoint());
        return;
    }
    PaneView::mouseMoveEvent(e);
}

void InputPane::hoverDropAt(const QPoint& point)
{
    drag_.hoverAt(point);
}

void InputPane::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && drag_.pressed()) {
        // A click on the selection, as in any text field, places the caret.
        drag_.forgetPress();
        moveCaret(positionAt(e->position().toPoint()), Move::Keep);
        return;
    }
    PaneView::mouseReleaseEvent(e);
}

void InputPane::fillContextMenu(QMenu& menu)
{
    const bool selection = hasSelection();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // Empty text pastes nothing.
    const bool canPaste = clip && clip->hasText() && !clip->text().isEmpty();
    AddMenuItem(
        menu, this, QStringLiteral("Отменить"), "Ctrl+Z", isUndoAvailable(), &InputPane::undo);
    AddMenuItem(
        menu, this, QStringLiteral("Повторить"), "Ctrl+Y", isRedoAvailable(), &InputPane::redo);
    menu.addSeparator();
    // Ctrl+X quits the program, so cutting is Shift+Del alone.
    AddMenuItem(menu, this, QStringLiteral("Вырезать"), "Shift+Del", selection, &InputPane::cut);
    AddMenuItem(menu, this, QStringLiteral("Копировать"), "Ctrl+C", selection, &InputPane::copy);
    AddMenuItem(menu, this, QStringLiteral("Вставить"), "Ctrl+V", canPaste, &InputPane::paste);
    AddMenuItem(
        menu, this, QStringLiteral("Удалить"), "Del", selection, &InputPane::deleteSelection);
    menu.addSeparator();
    AddMenuItem(menu, this, QStringLiteral("Выделить всё"), "Ctrl+A", text_.size() > 0,
        &InputPane::selectAll);
}

// Tells whether the point is on selected text, which decides between dragging it and starting a
// new selection.
bool InputPane::overSelection(const QPoint& point) const
{
    const std::int64_t from = std::min(anchor_, caret_);
    const std::int64_t to = std::max(anchor_, caret_);
    const std::int64_t pos = positionAt(point);
    if (from == to || pos < from || pos > to)
        return false;
    if (pos > from && pos < to)
        return true;
    // At an end: over the selected character beside it, not the one outside.
    const int line = text_.lineOf(pos);
    const std::int64_t x = (std::int64_t(point.x()) - Margin + xOffset()) * UnitsPerPixel;
    const std::int64_t edge = layout_.xOf(line, pos - text_.lineStart(line));
    // A position lies between two characters, so at either end of the selection the x decides.
    // With edges at 30 and 80, a point at 28 that resolves to the start is outside, and one at 78
    // that resolves to the end is inside.
    return pos == from ? x >= edge : x < edge;
}

void InputPane::dragEnterEvent(QDragEnterEvent* e)
{
    drag_.enter(e);
}

void InputPane::dragMoveEvent(QDragMoveEvent* e)
{
    drag_.move(e);
}

void InputPane::dragLeaveEvent(QDragLeaveEvent*)
{
    drag_.leave();
}

void InputPane::dropEvent(QDropEvent* e)
{
    drag_.drop(e);
}

// Moves [from, to) to `pos`, which must not lie strictly inside the range, or the copy would split
// the old text and the deletion would take the wrong bytes. In "abcdef", moving 1 to 3 to position
// 5 gives "abcdebcf", then "adebcf", with the caret at 5, behind the moved "bc".
void InputPane::moveRange(std::int64_t from, std::int64_t to, std::int64_t pos)
{
    // Two steps that undo takes back as one: the copy at its new place,
    // then the text gone from its old one. Each costs what is moved, not
    // the distance.
    std::string moved;
    text_.read(from, to - from, moved);
    const std::int64_t n = to - from;
    // apply() moves the members, so the selection as it was at the start is kept here; both steps
    // record it.
    const std::int64_t anchor = anchor_, caret = caret_;
    history_.endTyping();
    history_.add({pos, {}, moved, anchor, caret, EditKind::Other});
    try {
        apply(pos, 0, moved);
    } catch (...) {
        history_.dropLast();
        throw;
    }
    // A copy put in front of the old text pushes that text n further on. Moving 3 to 5 in "abcdef"
    // to position 1 gives "adebcdef", and the old "de" is now at 5.
    const std::int64_t old = pos < from ? from + n : from;
    history_.add({old, moved, {}, anchor, caret, EditKind::Other, true});
    try {
        apply(old, n, {});
    } catch (...) {
        // The copy goes again, as undo takes it back, so that the history
        // keeps matching the text even should this fail too.
        history_.dropLast();
        undo();
        throw;
    }
    // Deleting the old text in front of the copy pulls the copy back by n, so it ends exactly at
    // `pos`; with the copy in front, it ends at pos + n.
    caret_ = anchor_ = pos < from ? pos + n : pos;
    goalX_ = -1;
    ensureCaretVisible();
    restartBlink();
    tellCaret();
    emit caretMoved();
}

void InputPane::timerEvent(QTimerEvent* e)
{
    // Only the blink timer is handled here; the base class has timers of its own and must get the
    // rest.
    if (e->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(caretRect());
    } else {
        PaneView::timerEvent(e);
    }
}

// ---- drawing ----------------------------------------------------------------

void InputPane::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    painter.fillRect(e->rect(), palette().color(QPalette::Base));
    painter.setFont(widths_.font());

    const int first = verticalScrollBar()->value();
    // Rows are counted from the first visible line. With a margin of 4 and lines of 15, a repaint
    // starting at y = 64 skips 4 rows. The end is rounded generously and may include a row too
    // many, but never one past the text.
    const int top = std::max(0, (e->rect().top() - Margin) / lineHeight());
    const int bottom = (e->rect().bottom() - Margin) / lineHeight() + 1;
    const int last = std::min(text_.lineCount(), first + bottom + 1);
    for (int i = first + top; i < last; ++i)
        drawLine(painter, i, Margin + (i - first) * lineHeight());

    // The mark is checked against the size because the text can become shorter while it is set. It
    // is not drawn while there is a selection.
    if (markedChar_ >= 0 && markedChar_ < text_.size() && !hasSelection())
        drawFrame(painter, characterRect(markedChar_));
    const QRect caret = caretRect();
    const bool caretHidden = !preedit_.isEmpty() && !preeditCaretShown_;
    if (hasFocus() && caretShown_ && !caretHidden && caret.intersects(e->rect()))
        painter.fillRect(QRect(caret.left() + 1, caret.top(), 1, caret.height()),
            palette().color(QPalette::Text));
    // Where a drag would drop, steady, whether or not the pane has the focus.
    if (drag_.dropPosition() >= 0) {
        const QRect drop = caretRect(drag_.dropPosition());
        painter.fillRect(
            QRect(drop.left() + 1, drop.top(), 1, drop.height()), palette().color(QPalette::Text));
    }
}

void InputPane::drawLine(QPainter& painter, int line, int y)
{
    const std::int64_t start = text_.lineStart(line);
    const std::int64_t length = text_.lineEnd(line) - start;
    if (preedit_.isEmpty() || text_.lineOf(caret_) != line) {
        drawSpan(painter, line, y, 0, length, 0);
        return;
    }
    // The preedit is drawn in the gap between the two parts of the line: the text before the caret
    // stays in place, and the text after it is shifted by the preedit's width.
    const std::int64_t column = caret_ - start;
    drawSpan(painter, line, y, 0, column, 0);
    drawPreedit(painter, y, layout_.xOf(line, column));
    drawSpan(painter, line, y, column, length, preeditWidth());
}

void InputPane::drawPreedit(QPainter& painter, int y, Width at)
{
    const double x =
        double(at - (xOffset() - Margin) * UnitsPerPixel) / UnitsPerPixel;  // in the viewport
    const double baseline = y + widths_.ascent();
    // Each piece in the format the input method gave it, the last given
    // winning; with none given at all, underlined, so that it is told from
    // the text.
    std::vector<int> edges {0, int(preedit_.size())};
    for (const PreeditFormat& f : preeditFormats_) {
        edges.push_back(std::clamp(f.start, 0, int(preedit_.size())));
        edges.push_back(std::clamp(f.start + f.length, 0, int(preedit_.size())));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int from = edges[i], to = edges[i + 1];
        QTextCharFormat format;
        if (preeditFormats_.empty())
            format.setFontUnderline(true);
        for (const PreeditFormat& f : preeditFormats_)
            if (f.start <= from && f.start + f.length >= to)
                format.merge(f.format);
        QFont font = widths_.font();
        font.setUnderline(
            format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline);
        // Taken as the difference of two prefixes, as the caret's place is, so the pieces join up
        // and the caret falls between them.
        const double left = x + preeditAdvance(from);
        const double width = preeditAdvance(to) - preeditAdvance(from);
        if (format.background().style() != Qt::NoBrush)
            painter.fillRect(QRectF(left, y, width, lineHeight()), format.background());
        painter.setFont(font);
        painter.setPen(format.foreground().style() != Qt::NoBrush
                ? format.foreground().color()
                : palette().color(QPalette::Text));
        painter.drawText(QPointF(left, baseline), preedit_.mid(from, to - from));
    }
    // The rest of the line is drawn with the same painter next, so the underlined font must not
    // stay set.
    painter.setFont(widths_.font());
}

// Draws columns `from` to `to` of a line, moved right by `shift` units, and touches only what is
// in sight, so the cost does not grow with the line's length on either side of the viewport.
void InputPane::drawSpan(
    QPainter& painter, int line, int y, std::int64_t from, std::int64_t to, Width shift)
{
    const std::int64_t start = text_.lineStart(line);
    // This is the column where the span ends, not the number of characters in it.
    const std::int64_t length = to;
    // The viewport's edges, in units of the line, the span's shift taken off.
    const std::int64_t left = (xOffset() - Margin) * UnitsPerPixel - shift;
    const std::int64_t right = left + std::int64_t(viewport()->width()) * UnitsPerPixel;
    const std::int64_t selFrom = std::min(anchor_, caret_);
    const std::int64_t selTo = std::max(anchor_, caret_);

    std::int64_t x = 0;
    // Skips the characters that end left of the viewport and sets x to the left edge of the first
    // one in sight. The test below then keeps the start from falling before the span's own.
    std::int64_t column = left > 0 ? layout_.firstColumnEndingAfter(line, left, x) : 0;
    if (column < from) {
        column = from;
        x = layout_.xOf(line, from);
    }
    const QColor text = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const FontWidths::Table& advances = widths_.table();
    auto screenX = [&](std::int64_t units) { return double(units - left) / UnitsPerPixel; };

    std::string chunk;
    std::string run;
    while (column < length && x <= right) {
        // Read in pieces of at most 1024 bytes, so a line of many megabytes is fetched only as far
        // as the right edge.
        text_.read(start + column, std::min<std::int64_t>(1024, length - column), chunk);
        std::size_t i = 0;
        while (i < chunk.size() && x <= right) {
            const std::int64_t pos = start + column + std::int64_t(i);
            const bool selected = pos >= selFrom && pos < selTo;
            const std::int64_t runStart = x;
            run.clear();
            // A tab is handled alone, because its width depends on where it starts and cannot come
            // from the table of advances.
            bool tab = chunk[i] == '\t';
            if (tab) {
                x = layout_.after(x, '\t');  // to the next tab stop
                ++i;
            } else {
                // A run goes on until a tab, a change between selected and unselected, the right
                // edge or the end of the chunk, so one highlight and one text colour serve all of
                // it.
                while (i < chunk.size() && x <= right && chunk[i] != '\t') {
                    const std::int64_t p = start + column + std::int64_t(i);
                    if ((p >= selFrom && p < selTo) != selected)
                        break;
                    run += chunk[i];
                    // The cast matters: where char is signed, bytes from 128 up, which hold the
                    // Cyrillic letters in cp1251, would index before the table.
                    x += advances[(unsigned char)chunk[i]];
                    ++i;
                }
            }
            if (selected)
                painter.fillRect(QRectF(screenX(runStart), y, double(x - runStart) / UnitsPerPixel,
                                     lineHeight()),
                    highlight);
            if (!tab) {
                painter.setPen(selected ? highlighted : text);
                widths_.draw(painter, screenX(runStart), y, run);
            }
        }
        column += std::int64_t(i);
    }
    // A selected line break shows as a space's width of highlight.
    const std::int64_t breakPos = start + length;
    // All of this must hold: drawing reached the span's end and did not stop at the right edge,
    // the span ends where the line does, the break itself is selected, and the line is not the
    // last, which has no break.
    if (column >= length && length == text_.lineLength(line) && breakPos >= selFrom
        && breakPos < selTo && line + 1 < text_.lineCount())
        painter.fillRect(
            QRectF(screenX(x), y, double(advances[' ']) / UnitsPerPixel, lineHeight()), highlight);
}

// ---- other events -------------------------------------------------------------

void InputPane::fontChanged()
{
    // The measurements come first, since the ranges are taken from the widths and the line height
    // of the new font.
    measureFont();
    updateScrollBars();
    viewport()->update();
}

void InputPane::focusChanged(bool in)
{
    if (in) {
        restartBlink();
        return;
    }
    // No blinking, and so no work at all, while the pane is not in use.
    blink_.stop();
    // Leaving the pane ends the run of typing, as a caret move does, so text typed after coming
    // back does not join it.
    history_.endTyping();
    // paintEvent() draws the caret only with the focus, so this repaint removes it.
    viewport()->update(caretRect());
}
