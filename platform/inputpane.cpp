/*
 * An editable text pane whose text is kept in the pane form of cp1251, one character for one byte,
 * so that a position in a line is also an offset in its bytes. Typed, pasted and input-method text
 * goes through cp1251::toPaneText before the base class sees it. After an edit the document's
 * contentsChange signal reaches onContentsChange, which patches blockLengths_ and maxLength_ for
 * the touched blocks alone and then emits linesReplaced and changed. Loading and clearing replace
 * the whole text with quiet_ set, so that handler stays out, and replaceAll rebuilds the lengths
 * afterwards.
 */
#include "platform/inputpane.h"

#include "platform/cp1251.h"
#include "platform/readfile.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Other flags, such as the keypad one, are masked out before comparing, so they cannot spoil a
// match; Ctrl+Shift+X still differs from Ctrl+X.
constexpr Qt::KeyboardModifiers ChordModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The window's Exit shortcut; the pane must neither cut on it nor claim it.
bool isExitShortcut(const QKeyEvent* e) {
    return e->key() == Qt::Key_X && (e->modifiers() & ChordModifiers) == Qt::ControlModifier;
}

bool isShiftReturn(const QKeyEvent* e) {
    // Key_Enter is the keypad's key, Key_Return the main one. Modifiers besides Shift do not
    // matter here.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
           && (e->modifiers() & Qt::ShiftModifier);
}

// Whether the base class would insert the event's text, so that the text is
// to be turned into pane form first.
bool insertsText(const QString& text) {
    // A character beyond U+FFFF arrives as a surrogate pair, and half a pair does not count as
    // printable, hence the second test.
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0).isSurrogate());
}

// The document's text in pane form, blocks separated by U+2029, without the
// separator the document keeps after its last block.
QString rawText(const QTextDocument* doc) {
    QString raw = doc->toRawText();
    // characterCount includes that last separator: the text "a" with a final break has two blocks
    // and a count of 3, so 2 characters are kept.
    const qsizetype length = doc->characterCount() - 1;
    if (raw.size() > length)
        raw.truncate(length);
    return raw;
}

}  // namespace

// Adapter that shows the pane as a LineList. The pane owns it, so the plain pointer back stays
// valid for as long as the adapter lives.
class InputPane::Lines : public LineList {
public:
    explicit Lines(InputPane* pane) : pane_(pane) {}

    int count() const override {
        const QTextDocument* doc = pane_->document();
        const int blocks = doc->blockCount();
        // The last block of a Qt document has length 1 when it is empty. "a" gives one line, "a"
        // with a final break has two blocks but still one line, and an empty document has one
        // block and no lines.
        return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
    }
    std::string line(int index) const override {
        const QTextBlock block = pane_->document()->findBlockByNumber(index);
        if (!block.isValid())
            return {};
        return cp1251::fromPane(block.text());
    }
    void append(std::string_view line) override { pane_->appendLine(line); }
    void clear() override { pane_->clearText(); }

private:
    InputPane* pane_;
};

// blockLengths_ starts with a single 0 because an empty document already has one empty block;
// onContentsChange relies on the vector having one entry for each old block.
InputPane::InputPane(QWidget* parent)
    : QPlainTextEdit(parent), lines_(std::make_unique<Lines>(this)), blockLengths_{0} {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(document(), &QTextDocument::contentsChange, this, &InputPane::onContentsChange);
}

InputPane::~InputPane() = default;

LineList& InputPane::lines() { return *lines_; }

const LineList& InputPane::lines() const { return *lines_; }

std::int64_t InputPane::maxLineLength() const { return maxLength_; }

std::int64_t InputPane::lineLength(int index) const {
    if (index < 0 || index >= lines().count())
        return 0;
    // The vector may hold one entry more than there are lines, for the empty block after a final
    // break, so the check above goes by the line count and not by its size.
    return blockLengths_[std::size_t(index)];
}

void InputPane::readLine(int index, std::int64_t from, std::int64_t count, std::string& out) const {
    // Cleared first, so that each early return leaves an empty result rather than the caller's old
    // bytes.
    out.clear();
    const QTextBlock block = document()->findBlockByNumber(index);
    if (index >= lines().count() || !block.isValid() || from < 0 || count <= 0)
        return;
    // Offsets in characters serve as byte offsets here. With the line "abcdef", from 4 and count
    // 10 give "ef". The view points into a temporary string that lives until the end of this
    // statement.
    cp1251::fromPane(QStringView(block.text()).mid(qsizetype(from), qsizetype(count)), out);
}

void InputPane::forEachLine(const std::function<void(std::string_view)>& visit) const {
    const int count = lines().count();
    // One buffer serves all lines, so the view given to `visit` holds only during that call.
    // Stepping with next() also spares a search by number for each line.
    std::string bytes;
    QTextBlock block = document()->begin();
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        cp1251::fromPane(block.text(), bytes);
        visit(bytes);
    }
}

std::string InputPane::bytes() const { return cp1251::fromPaneLines(rawText(document())); }

void InputPane::onContentsChange(int position, int charsRemoved, int charsAdded) {
    if (quiet_ || (charsRemoved == 0 && charsAdded == 0))
        return;
    const QTextDocument* doc = document();
    // The document has already changed when the signal comes, while blockLengths_ still describes
    // the old text; the difference in block counts tells how many lines came or went.
    const int oldBlocks = int(blockLengths_.size());
    const int newBlocks = doc->blockCount();
    const int lastPosition = doc->characterCount() - 1;
    // The text before `position` and after the edited span is unchanged, so
    // the first touched block has the same number before and after, and so
    // does the count of blocks after the last touched one.
    const int first = doc->findBlock(std::clamp(position, 0, lastPosition)).blockNumber();
    const int lastNew =
        doc->findBlock(std::clamp(position + charsAdded, 0, lastPosition)).blockNumber();
    // Pressing Enter inside block 1 of 3 gives first 1, lastNew 2 and newBlocks 4, so lastOld is 2
    // + 3 - 4 = 1: one old line became two.
    const int lastOld = lastNew + oldBlocks - newBlocks;
    // When the reported span does not fit the old blocks, the lengths are rebuilt from the
    // document instead of indexing outside the vector.
    if (first < 0 || lastNew < first || lastOld < first || lastOld >= oldBlocks) {
        replaceAll(oldBlocks, true);
        return;
    }

    std::vector<int> fresh;
    fresh.reserve(std::size_t(lastNew - first + 1));
    QTextBlock block = doc->findBlockByNumber(first);
    for (int i = first; i <= lastNew; ++i, block = block.next())
        fresh.push_back(block.length() - 1);

    // Must be found before the old lengths are overwritten below.
    bool longestGone = false;
    for (int i = first; i <= lastOld; ++i)
        longestGone = longestGone || blockLengths_[std::size_t(i)] == maxLength_;
    const int freshMax = *std::max_element(fresh.begin(), fresh.end());

    const auto from = blockLengths_.begin() + first;
    const std::size_t removed = std::size_t(lastOld - first + 1);
    // Typing within a line keeps the number of blocks, so the entries are overwritten in place and
    // the rest of the vector need not move.
    if (removed == fresh.size()) {
        std::copy(fresh.begin(), fresh.end(), from);
    } else {
        blockLengths_.erase(from, from + std::ptrdiff_t(removed));
        blockLengths_.insert(blockLengths_.begin() + first, fresh.begin(), fresh.end());
    }
    // A full rescan is needed only when a longest line was touched and nothing as long replaced
    // it. With lengths 5, 9, 3, cutting the 9 to 8 rescans and finds 8; cutting the 5 to 4 leaves
    // the maximum at 9.
    if (freshMax >= maxLength_)
        maxLength_ = freshMax;
    else if (longestGone)
        recomputeMax();

    // Emitted once the lengths and the maximum are up to date, so a slot can already ask for them.
    emit linesReplaced(first, lastOld - first + 1, lastNew - first + 1);
    emit changed();
}

void InputPane::replaceAll(int oldBlocks, bool notify) {
    const QTextDocument* doc = document();
    blockLengths_.clear();
    blockLengths_.reserve(std::size_t(doc->blockCount()));
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        blockLengths_.push_back(b.length() - 1);
    recomputeMax();
    emit linesReplaced(0, oldBlocks, int(blockLengths_.size()));
    if (notify)
        emit changed();
}

void InputPane::recomputeMax() {
    maxLength_ = blockLengths_.empty() ? 0
                                       : *std::max_element(blockLengths_.begin(), blockLengths_.end());
}

bool InputPane::sameText(const QString& paneText) const {
    const QTextDocument* doc = document();
    // Comparing the lengths first avoids copying the whole document when they differ.
    if (doc->characterCount() - 1 != paneText.size())
        return false;
    const QString raw = rawText(doc);
    if (raw.size() != paneText.size())
        return false;
    const QChar* a = raw.constData();
    const QChar* b = paneText.constData();
    for (qsizetype i = 0, n = raw.size(); i < n; ++i) {
        // A block break is U+2029 in the document and a line feed in `paneText`, one character in
        // both, so the two texts can be compared index by index.
        if (a[i] != b[i] && !(a[i].unicode() == 0x2029 && b[i] == u'\n'))
            return false;
    }
    return true;
}

void InputPane::appendLine(std::string_view line) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // A last line without its break gets one first, so the appended line is
    // a line of its own.
    QString text;
    // After "ab" without a break, appending "cd" inserts a break, "cd" and a break; after "ab"
    // with one, just "cd" and a break.
    if (document()->lastBlock().length() > 1)
        text += u'\n';
    text += cp1251::toPane(line);
    text += u'\n';
    cursor.insertText(text);
}

void InputPane::clearText() {
    const int oldBlocks = int(blockLengths_.size());
    // Keeps onContentsChange from raising `changed` for the clearing; replaceAll then reports the
    // replaced lines without it.
    quiet_ = true;
    QPlainTextEdit::clear();
    quiet_ = false;
    replaceAll(oldBlocks, false);
}

void InputPane::LoadFromFile(const QString& path) {
    // Read and converted before the document is touched, so a read that throws leaves the pane as
    // it was.
    const QString text = cp1251::toPaneLines(ReadFileBytes(path));
    if (sameText(text))
        return;
    const int oldBlocks = int(blockLengths_.size());
    // Resets the flag in its destructor, also when setPlainText throws; a flag left set would make
    // the pane ignore later edits.
    struct Quiet {
        bool& flag;
        explicit Quiet(bool& f) : flag(f) { flag = true; }
        ~Quiet() { flag = false; }
    };
    {
        Quiet quiet(quiet_);
        setPlainText(text);
    }
    // Runs after the guard has ended, so an edit made by a slot of these signals is tracked like
    // any other.
    replaceAll(oldBlocks, true);
}

bool InputPane::event(QEvent* e) {
    // Left unaccepted, the override lets the window's Ctrl+X shortcut run
    // instead of the pane's own Cut.
    if (e->type() == QEvent::ShortcutOverride && isExitShortcut(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void InputPane::keyPressEvent(QKeyEvent* e) {
    if (isExitShortcut(e)) {
        e->ignore();
        return;
    }
    if (isShiftReturn(e)) {
        // The base class would insert U+2028, a break inside the line.
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(),
                        e->isAutoRepeat(), ushort(e->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        // Qt looks at the original event to decide whether the key goes on to the parent, so the
        // copy's outcome is carried back.
        e->setAccepted(plain.isAccepted());
        return;
    }
    if (insertsText(e->text())) {
        const QString clean = cp1251::toPaneText(e->text());
        if (clean != e->text()) {
            QKeyEvent sanitised(e->type(), e->key(), e->modifiers(), clean, e->isAutoRepeat(),
                                ushort(e->count()));
            QPlainTextEdit::keyPressEvent(&sanitised);
            e->setAccepted(sanitised.isAccepted());
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void InputPane::inputMethodEvent(QInputMethodEvent* e) {
    const QString clean = cp1251::toPaneText(e->commitString());
    if (clean == e->commitString()) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    // The preedit text is passed on as it is, being only a preview; the committed text is what
    // enters the document. The replacement range must go along, or the commit would land beside
    // the text it is to replace.
    QInputMethodEvent sanitised(e->preeditString(), e->attributes());
    sanitised.setCommitString(clean, e->replacementStart(), e->replacementLength());
    QPlainTextEdit::inputMethodEvent(&sanitised);
    e->setAccepted(sanitised.isAccepted());
}

bool InputPane::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void InputPane::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText())
        return;
    // Only plain text is handed on, so other formats in the source never reach the base class.
    QMimeData clean;
    clean.setText(cp1251::toPaneText(source->text()));
    QPlainTextEdit::insertFromMimeData(&clean);
}

QMimeData* InputPane::createMimeDataFromSelection() const {
    // Qt separates the selected blocks with U+2029, which other programs would not take for a line
    // break.
    const QString selected = textCursor().selectedText();
    QString real;
    real.reserve(selected.size());
    for (const QChar c : selected) {
        if (c.unicode() == 0x2029) {
            real += u'\n';
            continue;
        }
        // Goes from pane form to the byte and from there to its real Unicode character; a
        // character that has no byte is copied unchanged. The caller takes over the returned
        // object.
        const int byte = cp1251::fromPaneChar(c.unicode());
        real += byte >= 0 ? QChar(cp1251::toUnicode((unsigned char)byte)) : c;
    }
    auto* data = new QMimeData;
    data->setText(real);
    return data;
}
