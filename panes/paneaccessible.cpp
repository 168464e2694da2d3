// SPDX-License-Identifier: MIT
#include "panes/paneaccessible.h"

#include "codepage/cp1251.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "panes/paneview.h"
#include "panes/wordbounds.h"
#include "text/linesource.h"

#include <QAccessibleWidget>
#include <QFontInfo>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

namespace {

// Qt tells offsets as int, so one that doesn't fit is pinned to the nearest end instead of
// wrapping: 3,000,000,000 comes out as 2,147,483,647, where a bare cast could turn negative.
int ToInt(std::int64_t offset)
{
    return int(std::clamp<std::int64_t>(offset, INT_MIN, INT_MAX));
}

// A pane's text as a reader reads it: characters by offset, each a byte, and
// the lines they lie in. The answers of the text interface that both panes
// give alike are made from these alone, each from a bounded piece around its
// offset; each pane adds its caret and selection.
class TextReader : public QAccessibleTextInterface {
public:
    QString text(int startOffset, int endOffset) const override
    {
        const std::int64_t n = size();
        const std::int64_t s = std::clamp<std::int64_t>(startOffset, 0, n);
        // A negative end means the end of the text. Otherwise the end is held at or after the
        // start, so a reversed range such as (10, 4) reads nothing. The cap comes last: text(0,
        // -1) on 1,000,000 characters answers with the first 65,536.
        std::int64_t e = endOffset < 0 ? n : std::clamp<std::int64_t>(endOffset, s, n);
        e = std::min(e, s + accessible::MaxAnswer);
        std::string bytes;
        read(s, e - s, bytes);
        return cp1251::Decode(bytes);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
        int* endOffset) const override
    {
        return before(offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
        int* endOffset) const override
    {
        return after(offset, type, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
        int* endOffset) const override
    {
        return at(offset, type, startOffset, endOffset);
    }
    int characterCount() const override { return ToInt(size()); }
    // There is one selection at most, so adding a range replaces the range that was there.
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    // Goes by way of the caret: it is put at startIndex, which also collapses a selection, and the
    // end index is not used.
    void scrollToSubstring(int startIndex, int) override { setCursorPosition(startIndex); }

protected:
    virtual std::int64_t size() const = 0;
    // bytes [from, from + count), clipped to the text; a break reads '\n'
    virtual void read(std::int64_t from, std::int64_t count, std::string& out) const = 0;
    // The line holding `offset`: its first character and the place of its
    // break (its end, for the last line).
    virtual void lineAt(std::int64_t offset, std::int64_t& start, std::int64_t& end) const = 0;
    virtual std::int64_t caret() const = 0;

    // The item of `type` at `offset`, as [start, end).
    bool itemAt(std::int64_t offset, QAccessible::TextBoundaryType type, std::int64_t& s,
        std::int64_t& e) const
    {
        const std::int64_t n = size();
        // An offset equal to n is let through, since the caret can stand after the last character.
        // A word or a line can still be found there, but a character cannot. On every false return
        // s and e are left as they were.
        if (offset < 0 || offset > n)
            return false;
        switch (type) {
        case QAccessible::CharBoundary:
            if (offset == n)
                return false;
            s = offset;
            e = offset + 1;
            return true;
        case QAccessible::WordBoundary:
            return wordAt(offset, s, e);
        case QAccessible::NoBoundary:
            s = 0;
            e = std::min(n, accessible::MaxAnswer);
            return true;
        default: {  // a sentence, a paragraph and a line are all the line
            std::int64_t lineStart = 0, lineEnd = 0;
            lineAt(offset, lineStart, lineEnd);
            s = lineStart;
            // The last line has no break, hence the min. In "ab\ncd" (n = 5) the first line ends
            // at 2 and gives [0, 3), the second ends at 5 and gives [3, 5).
            e = std::min(n, lineEnd + 1);  // with its break
            // An overlong line is answered with a window that still holds the offset. For a line
            // [0, 200001) and offset 100,000 the window is [67232, 132768). Near the line's start
            // or end it is cut at that edge.
            if (e - s > accessible::MaxAnswer) {
                s = std::max(s, offset - accessible::MaxAnswer / 2);
                e = std::min(e, s + accessible::MaxAnswer);
            }
            return true;
        }
        }
    }

    // The text is read with the full 64-bit range, and the ends told to the caller are narrowed
    // separately, so a large offset doesn't change which bytes are read.
    QString answer(std::int64_t s, std::int64_t e, int* startOffset, int* endOffset) const
    {
        *startOffset = ToInt(s);
        *endOffset = ToInt(e);
        std::string bytes;
        read(s, e - s, bytes);
        return cp1251::Decode(bytes);
    }

    // Offsets of -1 and an empty string together say that there is no such item, which sets it
    // apart from an item found.
    QString at(
        int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const
    {
        std::int64_t s = 0, e = 0;
        if (!itemAt(place(offset), type, s, e)) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return answer(s, e, startOffset, endOffset);
    }

    // Finds the item at the offset first, then the one holding the character just before its
    // start. With lines in "ab\ncd" and offset 4, the first step gives [3, 5), and the second
    // looks at offset 2 and gives [0, 3).
    QString before(
        int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const
    {
        std::int64_t s = 0, e = 0;
        const std::int64_t o = place(offset);
        if (!itemAt(o, type, s, e))
            s = o;  // at the end: the item before it is the last one
        // An s of 0 means nothing comes before, and it also turns away negative offsets that
        // itemAt refused. s - 1 is passed by value, so itemAt can overwrite s while it works.
        if (s <= 0 || !itemAt(s - 1, type, s, e)) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return answer(s, e, startOffset, endOffset);
    }

    QString after(
        int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const
    {
        std::int64_t s = 0, e = 0;
        // The order of the tests matters: the first itemAt fills e, which the second test compares
        // with the end of the text and the third uses as the offset of the next item. An item that
        // reaches the end has none after it.
        if (!itemAt(place(offset), type, s, e) || e >= size() || !itemAt(e, type, s, e)) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return answer(s, e, startOffset, endOffset);
    }

private:
    // -2 is the caret and -1 the end, as QAccessibleTextInterface has it.
    std::int64_t place(int offset) const
    {
        if (offset == -2)
            return caret();
        if (offset == -1)
            return size();
        // Other negative values pass through unchanged, and itemAt refuses them.
        return offset;
    }

    // The run of characters of one kind that holds `offset` (or ends there,
    // at the end of a line), looked for within a bounded piece of its line.
    bool wordAt(std::int64_t offset, std::int64_t& s, std::int64_t& e) const
    {
        std::int64_t lineStart = 0, lineEnd = 0;
        lineAt(offset, lineStart, lineEnd);
        // The place at lineEnd is the line's break, which counts as a word of its own. At the end
        // of the text there is no break, so the word of the last character is taken instead. That
        // call goes one level deep, because offset - 1 lies before lineEnd. An empty last line has
        // no word.
        if (offset == lineEnd) {
            if (offset == size())
                return offset > lineStart && wordAt(offset - 1, s, e);
            s = offset;
            e = offset + 1;  // the break
            return true;
        }
        // The piece starts at most half of MaxAnswer before the offset and is longer than that
        // half, so the offset always falls inside it unless the line itself ends first, which was
        // handled above. A run that goes past the piece is cut at its edge.
        const std::int64_t from = std::max(lineStart, offset - accessible::MaxAnswer / 2);
        const std::int64_t to = std::min(lineEnd, from + accessible::MaxAnswer);
        // WordAround counts columns from the start of the piece, so from is taken off on the way
        // in and added back both in the reader and to the result. With from = 67,232, offset
        // 100,000 is column 32,768.
        const auto [b, f] = WordAround(offset - from, to - from,
            [&](Column a, Column z, std::string& out) { read(from + a, z - a, out); });
        s = from + b;
        e = from + f;
        return true;
    }
};

}  // namespace

// What both panes are to a reader: a text field with a name, multi-line,
// whose text, caret and selection are read through the text interface, in
// pieces, as the pane's view tells them.
class PaneAccessible : public QAccessibleWidget, public TextReader {
public:
    // Both panes have the same role, EditableText. What tells them apart is the editable flag,
    // which state() reports.
    PaneAccessible(PaneView* pane, QString name, bool editable)
        : QAccessibleWidget(pane, QAccessible::EditableText)
        , name_(std::move(name))
        , editable_(editable)
    {
    }

    // The cast holds because the constructor accepts nothing but a PaneView.
    PaneView* view() const { return static_cast<PaneView*>(widget()); }

    // The result travels as void*, and the caller casts it back to the interface it asked for.
    // With several base classes, the cast here picks the address of the right one; a plain this
    // could point at another base.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = editable_;
        s.readOnly = !editable_;
        s.multiLine = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins over the built-in one. The description works likewise: the
        // view's own is used when the widget has none, and an empty one falls through to the base
        // class.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return name_;
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            const QString said = view()->description();
            if (!said.isEmpty())
                return said;
        }
        // The value stays empty, and the contents are read through the text interface, where
        // answers are bounded. Giving them here would build the whole text as one string.
        if (t == QAccessible::Value)
            return QString();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // No selection, or an index other than 0, is told as the empty range 0 to 0.
        if (selectionIndex != 0 || !view()->hasSelection())
            return;
        // The anchor may lie after the caret when the selection was made backwards, so the two are
        // put in order: anchor 7 and caret 3 give 3 to 7.
        const std::int64_t anchor = view()->anchorOffset();
        const std::int64_t caret = view()->caretOffset();
        *startOffset = ToInt(std::min(anchor, caret));
        *endOffset = ToInt(std::max(anchor, caret));
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void removeSelection(int) override
    {
        // Both ends are set to the caret, so the selection goes and the caret stays where it is.
        const std::int64_t caret = view()->caretOffset();
        view()->selectOffsets(caret, caret);
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        view()->selectOffsets(startOffset, endOffset);
    }
    int cursorPosition() const override { return ToInt(view()->caretOffset()); }
    void setCursorPosition(int position) override { view()->selectOffsets(position, position); }
    QRect characterRect(int offset) const override
    {
        // The box of any character in sight, which a magnifier follows and
        // a reader's mouse review finds; none for what is scrolled away.
        const QRect r = view()->characterBox(offset).toAlignedRect();
        if (r.isEmpty())
            return {};
        // The box is in the viewport's coordinates and the reader wants the screen's. Only the
        // corner is mapped, and the size is carried over.
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // One run over the whole text, in the pane's font, as Qt's own text
    // field tells a run of plain text.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        const std::int64_t n = size();
        if (offset < 0 || offset > n) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = ToInt(n);
        const QFont font = view()->font();
        QString family = font.family();
        // The backslash has to come first in this list. Put later, it would double the backslashes
        // just added for the other characters: "A:B" must become "A\:B", not "A\\:B".
        for (const QChar c : {u'\\', u':', u',', u'=', u';', u'"'})
            family.replace(c, QString(u'\\') + c);
        QString out = QStringLiteral("font-family:\"%1\";").arg(family);
        // A font set in pixels is told in the points it comes to, where Qt's
        // own field would tell "-1pt".
        const int points = font.pointSize() > 0 ? font.pointSize()
                                                : int(std::lround(QFontInfo(font).pointSizeF()));
        // The size is left out when no positive one could be found.
        if (points > 0)
            out += QStringLiteral("font-size:%1pt;").arg(points);
        // Weights above Normal are all told as bold, Medium among them, and lighter ones as
        // normal.
        out +=
            QStringLiteral("font-weight:%1;font-style:%2;text-position:baseline;text-align:left;")
                .arg(font.weight() > QFont::Normal ? QStringLiteral("bold")
                                                   : QStringLiteral("normal"),
                    font.style() == QFont::StyleItalic
                        ? QStringLiteral("italic")
                        : (font.style() == QFont::StyleOblique ? QStringLiteral("oblique")
                                                               : QStringLiteral("normal")));
        return out;
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint p = view()->viewport()->mapFromGlobal(point);
        // The point is tested before offsetAt is asked, so a place outside the viewport, such as
        // over a scroll bar, gives -1 and not the offset of some character.
        if (!view()->viewport()->rect().contains(p))
            return -1;
        return ToInt(view()->offsetAt(p));
    }

private:
    // TextReader
    std::int64_t size() const override { return view()->textSize(); }
    // These overrides pass the questions of TextReader on to the view. No text or offset is kept
    // here, so each answer follows what the pane holds at that moment.
    void read(std::int64_t from, std::int64_t count, std::string& out) const override
    {
        view()->readText(from, count, out);
    }
    void lineAt(std::int64_t offset, std::int64_t& start, std::int64_t& end) const override
    {
        view()->lineAround(offset, start, end);
    }
    std::int64_t caret() const override { return view()->caretOffset(); }

    const QString name_;
    const bool editable_;
};

// The input pane adds editing.
class InputPaneAccessible final : public PaneAccessible, public QAccessibleEditableTextInterface {
public:
    explicit InputPaneAccessible(InputPane* pane)
        : PaneAccessible(pane, QStringLiteral("Текст"), true)
    {
    }

    InputPane* pane() const { return static_cast<InputPane*>(widget()); }

    // The editing interface is offered here and not in the base class, so the output pane, which
    // is a plain PaneAccessible, does not offer it.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return PaneAccessible::interface_cast(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        // Setting the value replaces the text from its start to its end through replaceText. The
        // other kinds, such as the name, go to the widget's own handling.
        if (t != QAccessible::Value)
            return QAccessibleWidget::setText(t, text);
        replaceText(0, ToInt(pane()->textSize()), text);
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        // The range must be selected first, since the edit after it works on the selection.
        // deleteText arrives here with an empty text and insertText with an empty range, so all
        // the editing calls share this path.
        pane()->setSelection(startOffset, endOffset);
        if (text.isEmpty())
            pane()->deleteSelection();
        else
            pane()->insertFromOutside(text, InputPane::EditKind::Other);
    }
};

namespace {

// The class name is ignored and the object itself is asked what it is. A null result leaves the
// object to Qt's other factories. An interface returned from here belongs to Qt from then on.
QAccessibleInterface* PaneFactory(const QString&, QObject* object)
{
    if (auto* input = qobject_cast<InputPane*>(object))
        return new InputPaneAccessible(input);
    if (auto* output = qobject_cast<OutputPane*>(object))
        return new PaneAccessible(output, QStringLiteral("Коды"), false);
    return nullptr;
}

}  // namespace

namespace accessible {

void Install()
{
    // The static's initialiser runs on the first call alone, so each pane can call Install() when
    // it is made without adding the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(PaneFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

bool Listening()
{
    return QAccessible::isActive();
}

void TextReplaced(QObject* pane, std::int64_t pos, std::int64_t removedLength,
    std::string_view removed, std::string_view inserted)
{
    // The length is tested through removedLength, because removed need not hold the bytes of a
    // large removal. Exactly 16,384 characters still count as small. Removing 20,000 and inserting
    // 5 goes to TextReset.
    const bool small =
        removedLength <= MaxEventText && std::int64_t(inserted.size()) <= MaxEventText;
    if (!small) {
        TextReset(pane, pos);
    } else if (removedLength == 0) {
        // Nothing removed and nothing inserted is no change, so no event is sent.
        if (inserted.empty())
            return;
        QAccessibleTextInsertEvent e(pane, ToInt(pos), cp1251::Decode(inserted));
        QAccessible::updateAccessibility(&e);
    } else if (inserted.empty()) {
        QAccessibleTextRemoveEvent e(pane, ToInt(pos), cp1251::Decode(removed));
        QAccessible::updateAccessibility(&e);
    } else {
        QAccessibleTextUpdateEvent e(
            pane, ToInt(pos), cp1251::Decode(removed), cp1251::Decode(inserted));
        QAccessible::updateAccessibility(&e);
    }
}

void DescriptionChanged(QObject* pane)
{
    QAccessibleEvent e(pane, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&e);
}

void TextReset(QObject* pane, std::int64_t pos)
{
    QAccessibleTextUpdateEvent e(pane, ToInt(pos), QString(), QString());
    QAccessible::updateAccessibility(&e);
}

void CaretNotes::update(QObject* pane, std::int64_t anchor, std::int64_t caret)
{
    // A selection event is due when there is a range now or was one before, and its bounds differ.
    // A bare caret going from 5 to 6 sends a caret event alone. Collapsing 3 to 7 onto a caret
    // already at 7 sends a selection event alone. Swapping anchor and caret keeps the bounds, so
    // only the caret is told.
    const bool hadSelection = told_ && anchor_ != caret_;
    const bool selectionMoved = told_ ? (anchor != caret || hadSelection)
            && (std::min(anchor, caret) != std::min(anchor_, caret_)
                || std::max(anchor, caret) != std::max(anchor_, caret_))
                                      : anchor != caret;
    // With nothing told before, or after forget(), there is nothing to compare with: the caret is
    // told whatever its place, and the selection if it isn't empty.
    const bool caretMoved = !told_ || caret != caret_;
    // The new state is stored before any event goes out, so an update that arrives while an event
    // is being handled compares with these values and not with the old ones.
    anchor_ = anchor;
    caret_ = caret;
    told_ = true;
    if (selectionMoved) {
        QAccessibleTextSelectionEvent e(
            pane, ToInt(std::min(anchor, caret)), ToInt(std::max(anchor, caret)));
        // The caret can be at either end of the range, so it is told separately: anchor 7 and
        // caret 3 give the range 3 to 7 with the cursor at 3.
        e.setCursorPosition(ToInt(caret));
        QAccessible::updateAccessibility(&e);
    }
    if (caretMoved) {
        QAccessibleTextCursorEvent e(pane, ToInt(caret));
        QAccessible::updateAccessibility(&e);
    }
}

// ---- LineOffsets -------------------------------------------------------------

void LineOffsets::reset()
{
    // The lengths of the unit texts are forgotten with the counts, since every count is built from
    // them. The function for long lines stays set.
    unitsKnown_ = false;
    blockChars_.clear();
    blockStarts_.clear();
    for (Cached& c : cached_)
        c.block = -1;
}

void LineOffsets::replaced(const LineSource& source, int first, int removed, int added)
{
    const std::size_t block = std::size_t(std::max(0, first) / BlockLines);
    if (removed != added) {
        // Lines moved between blocks: whatever lies from here on is forgotten.
        blockChars_.resize(std::min(blockChars_.size(), block));
    } else {
        // The same lines, other text: their blocks are counted again, now
        // if they were known, so that an edit costs its own block alone.
        const std::size_t last = std::size_t(std::max(first, first + added - 1) / BlockLines);
        const std::size_t known = blockChars_.size();
        for (std::size_t b = block; b <= last && b < known; ++b) {
            std::int64_t chars = 0;
            const int from = int(b) * BlockLines;
            const int to = std::min(source.lineCount(), from + BlockLines);
            for (int line = from; line < to; ++line)
                chars += lineChars(source, line) + 1;
            blockChars_[b] = chars;
        }
    }
    blockStarts_.resize(std::min(blockStarts_.size(), block + 1));
    for (Cached& c : cached_)
        if (c.block >= int(block))
            c.block = -1;
}

void LineOffsets::learnUnits(const LineSource& source)
{
    if (unitsKnown_)
        return;
    // A unit is one byte, so 256 lengths cover them all, and a line can then be counted by table
    // lookup without building its text.
    for (int u = 0; u < 256; ++u)
        unitChars_[std::size_t(u)] = std::int64_t(source.unitText((unsigned char)u).size());
    unitsKnown_ = true;
}

// The line's break is not counted here; callers add 1 for it where the line has one.
std::int64_t LineOffsets::lineChars(const LineSource& source, int line)
{
    learnUnits(source);
    const std::int64_t units = source.unitCount(line);
    constexpr std::int64_t Long = 1 << 16;
    if (units > Long && longLineChars_)
        return longLineChars_(line);
    std::int64_t chars = 0;
    std::string piece;
    constexpr std::int64_t Chunk = 1 << 16;
    // Reading in chunks keeps the memory for a long line bounded. The last request also asks for a
    // full chunk, and what is counted is what comes back.
    for (std::int64_t from = 0; from < units; from += Chunk) {
        source.readUnits(line, from, Chunk, piece);
        for (const unsigned char u : piece)
            chars += unitChars_[u];
    }
    return chars;
}

const std::vector<std::int64_t>& LineOffsets::inBlock(const LineSource& source, int block)
{
    for (const Cached& c : cached_)
        if (c.block == block)
            return c.starts;
    // The slots are reused in turn, whichever was asked of last. The returned reference points
    // into a slot, so a later call that misses the cache may refill it; don't hold it across such
    // calls.
    Cached& c = cached_[nextCached_];
    nextCached_ = (nextCached_ + 1) % cached_.size();
    c.starts.clear();
    const int from = block * BlockLines;
    const int to = std::min(source.lineCount(), from + BlockLines);
    std::int64_t start = 0;
    for (int line = from; line < to; ++line) {
        c.starts.push_back(start);
        start += lineChars(source, line) + 1;
    }
    // This makes starts one longer than the block's lines. Two lines of 2 characters give 0, 3, 6.
    // For an empty source it is the single entry 0, which lineStart relies on.
    c.starts.push_back(start);  // the block's end
    c.block = block;
    // Counts are appended strictly in block order, because the index in blockChars_ is the block's
    // number.
    if (std::size_t(block) == blockChars_.size())
        blockChars_.push_back(start);
    return c.starts;
}

std::int64_t LineOffsets::blockStart(const LineSource& source, int block)
{
    // Each pass must add one count, or the loop would not end. That holds because a cached block
    // always has its count in blockChars_: reset() and replaced() drop the two together. Keep this
    // if either is changed.
    while (int(blockChars_.size()) < block)
        inBlock(source, int(blockChars_.size()));
    if (blockStarts_.empty())
        blockStarts_.push_back(0);
    // Each start is the one before plus that block's characters: counts of 5000 and 7000 give the
    // starts 0, 5000 and 12000.
    while (int(blockStarts_.size()) <= block)
        blockStarts_.push_back(blockStarts_.back() + blockChars_[blockStarts_.size() - 1]);
    return blockStarts_[std::size_t(block)];
}

std::int64_t LineOffsets::lineStart(const LineSource& source, int line)
{
    line = std::clamp(line, 0, std::max(0, source.lineCount() - 1));
    const int block = line / BlockLines;
    const std::int64_t start = blockStart(source, block);
    return start + inBlock(source, block)[std::size_t(line - block * BlockLines)];
}

int LineOffsets::lineAt(const LineSource& source, std::int64_t offset)
{
    const int n = source.lineCount();
    if (n == 0)
        return 0;
    // The blocks are learnt as far as the offset, then the line is looked
    // up among the starts of its block.
    const int blocks = (n + BlockLines - 1) / BlockLines;
    // Makes sure blockStarts_ has its first entry, since back() below needs one.
    blockStart(source, 0);
    int block = 0;
    // An offset before the last known start is found by search alone: with starts 0, 5000 and
    // 12000, offset 5000 gives block 1. Otherwise blocks are learnt one by one until the next
    // start passes the offset or the blocks run out.
    if (offset < blockStarts_.back()) {
        block = int(std::upper_bound(blockStarts_.begin(), blockStarts_.end(), offset)
                    - blockStarts_.begin())
            - 1;
    } else {
        block = int(blockStarts_.size()) - 1;
        while (block + 1 < blocks && blockStart(source, block + 1) <= offset)
            ++block;
    }
    const std::vector<std::int64_t>& starts = inBlock(source, block);
    // The start of this block is already summed, so blockStart reads it without calling inBlock,
    // and the reference held in starts stays good.
    const std::int64_t within = offset - blockStart(source, block);
    // The last entry, the block's end, is kept out of the search so that it isn't taken for a
    // line. With 0, 3, 6, offset 2 (a break) belongs to the first line and 3 to the second, while
    // 5, or an offset past the end, gives the last line.
    const auto next = std::upper_bound(starts.begin(), starts.end() - 1, within);
    const int line = block * BlockLines + int(next - starts.begin()) - 1;
    return std::clamp(line, block * BlockLines, n - 1);
}

// For the lines "ab" and "cd" this is 3 + 2 = 5, while the block's own count is 6, as it adds a
// break for every line.
std::int64_t LineOffsets::total(const LineSource& source)
{
    const int n = source.lineCount();
    if (n == 0)
        return 0;
    // The last line has no break of its own.
    return lineStart(source, n - 1) + lineChars(source, n - 1);
}

}  // namespace accessible
