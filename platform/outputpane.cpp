/*
 * A read-only pane that draws lines of cp1251 bytes itself, with a caret, selection and copying.
 * The lines come either from own_ or from a shared LineSource, and source_ decides which: while it
 * is set, own_ is not consulted. Changes to the lines refresh the content width, then the scroll
 * bars, then the viewport. Painting, hit testing and scrolling all rest on one table of character
 * widths, so measureFont must run before any of them. Keys and mouse move caret_, and the
 * selection is whatever lies between it and anchor_.
 */
#include "platform/outputpane.h"

#include "platform/cp1251.h"
#include "platform/fileerror.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDevice>
#include <QFontMetricsF>
#include <QIODevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

void LineSource::forEachLine(const std::function<void(std::string_view)>& visit) const {
    // The count is taken once, before the first visit; each line is then fetched by its index.
    const int n = lineCount();
    for (int i = 0; i < n; ++i)
        visit(line(i));
}

namespace {

constexpr int Margin = 2;  // between the pane's edges and its text
// A tab has this width wherever it stands; it does not run to the next tab stop.
constexpr int TabWidthInSpaces = 4;

// Writes lines through a large buffer, so that saving costs few system calls.
class ChunkWriter {
public:
    // A flush comes only after a line has been added, so the buffer can pass Chunk by that line.
    // The extra 4096 bytes let ordinary lines do so without a reallocation.
    explicit ChunkWriter(QIODevice& device) : device_(device) { buffer_.reserve(Chunk + 4096); }

    void add(std::string_view line) {
        buffer_.append(line);
        buffer_.append("\r\n", 2);
        if (buffer_.size() >= Chunk)
            flush();
    }

    // Must also be called after the last line: there is no destructor to write what is still in
    // the buffer.
    void flush() {
        if (buffer_.empty())
            return;
        const qint64 written = device_.write(buffer_.data(), qint64(buffer_.size()));
        // A short write counts as a failure just as an error does. The buffer is then kept, and
        // the exception ends the saving.
        if (written != qint64(buffer_.size()))
            throw FileError(QStringLiteral("Ошибка записи в файл ") + name());
        buffer_.clear();
    }

private:
    static constexpr std::size_t Chunk = std::size_t(4) << 20;

    QString name() const {
        // Only file devices have a name; for any other device the message ends without one.
        const auto* file = qobject_cast<const QFileDevice*>(&device_);
        return file ? file->fileName() : QString();
    }

    QIODevice& device_;
    std::string buffer_;
};

}  // namespace

// Adapter that shows the pane as a LineList; it holds no lines of its own and forwards each call
// to the pane that owns it.
class OutputPane::Lines : public LineList {
public:
    explicit Lines(OutputPane* pane) : pane_(pane) {}
    int count() const override { return pane_->lineCount(); }
    std::string line(int index) const override { return pane_->lineAt(index); }
    void append(std::string_view line) override { pane_->appendLine(line); }
    void clear() override { pane_->clearLines(); }

private:
    OutputPane* pane_;
};

OutputPane::OutputPane(QWidget* parent)
    : QAbstractScrollArea(parent), lines_(std::make_unique<Lines>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole background itself, so Qt need not do it first.
    viewport()->setAutoFillBackground(false);
    // Before updateScrollBars, which divides by the line height found here.
    measureFont();
    updateScrollBars();
}

OutputPane::~OutputPane() = default;

LineList& OutputPane::lines() { return *lines_; }

const LineList& OutputPane::lines() const { return *lines_; }

// ---- the lines ------------------------------------------------------------

int OutputPane::lineCount() const { return source_ ? source_->lineCount() : int(own_.size()); }

std::string OutputPane::lineAt(int index) const {
    // An index outside the lines gives an empty line, so callers can ask for the caret's line even
    // when the pane is empty.
    if (index < 0 || index >= lineCount())
        return {};
    return source_ ? source_->line(index) : own_[std::size_t(index)];
}

void OutputPane::setLines(std::vector<std::string> lines) {
    // The source has to go first, as it would otherwise still take precedence over the new lines.
    source_.reset();
    own_ = std::move(lines);
    resetSelection();
    updateContentWidth();
    updateScrollBars();
    viewport()->update();
}

void OutputPane::showSource(std::shared_ptr<const LineSource> source) {
    own_.clear();
    // clear() alone keeps the vector's memory, which may be large after a long result. With a null
    // source the pane is simply empty.
    own_.shrink_to_fit();
    source_ = std::move(source);
    resetSelection();
    updateContentWidth();
    updateScrollBars();
    viewport()->update();
}

void OutputPane::sourceChanged() {
    // Called on every keystroke over large inputs: nothing here walks the
    // lines.
    resetSelection();
    // With a source this is one multiplication, whatever the number of lines.
    updateContentWidth();
    updateScrollBars();
    viewport()->update();
}

void OutputPane::appendLine(std::string_view line) {
    // A source cannot be added to, so its lines are copied into own_ first. The selection stays,
    // because the lines before the new one keep their numbers.
    takeSourceLines();
    own_.emplace_back(line);
    // Only the new line is measured; the others cannot have become wider.
    widenTo(widthOf(line));
    updateScrollBars();
    viewport()->update();
}

void OutputPane::clearLines() {
    source_.reset();
    own_.clear();
    own_.shrink_to_fit();
    resetSelection();
    contentWidth_ = 0;
    updateScrollBars();
    viewport()->update();
}

void OutputPane::takeSourceLines() {
    if (!source_)
        return;
    // The local pointer keeps the source alive during the copy, although source_ is already empty.
    // From here on the pane no longer follows the source.
    const std::shared_ptr<const LineSource> source = std::move(source_);
    source_.reset();
    own_.clear();
    own_.reserve(std::size_t(source->lineCount()));
    source->forEachLine([this](std::string_view line) { own_.emplace_back(line); });
    // Replaces the estimate made for the source with the measured width of the copied lines.
    updateContentWidth();
}

void OutputPane::resetSelection() {
    // Anchor and caret at the same place mean that nothing is selected.
    anchor_ = caret_ = Place{};
    selecting_ = false;
}

// Writes the bytes as they are, with CR LF after each line, the last included: "a" and "b" give
// "a\r\nb\r\n". The device must already be open for writing; it is not closed here, and a failed
// write throws FileError.
void OutputPane::SaveToFile(QIODevice& device) const {
    ChunkWriter writer(device);
    if (source_)
        source_->forEachLine([&writer](std::string_view line) { writer.add(line); });
    else
        for (const std::string& line : own_)
            writer.add(line);
    writer.flush();
}

// ---- measuring ------------------------------------------------------------

void OutputPane::measureFont() {
    QFont f = font();
    // Without kerning a character is equally wide beside any neighbour, so a text's width is the
    // sum of its table entries. paintEvent has to switch it off too, or the caret would drift from
    // the drawn text.
    f.setKerning(false);
    const QFontMetricsF metrics(f);
    for (int b = 0; b < 256; ++b)
        advance_[std::size_t(b)] = metrics.horizontalAdvance(QChar(cp1251::toPaneChar((unsigned char)b)));
    // Must follow the loop, which fills in the width of the space and would otherwise overwrite
    // the tab's entry.
    advance_['\t'] = TabWidthInSpaces * advance_[' '];
    codeCharWidth_ = 0;
    // The widest of the hexadecimal digits and the space. A source's width is estimated as its
    // longest line times this, which is enough for lines made of these characters alone.
    for (const char c : std::string_view("0123456789ABCDEF "))
        codeCharWidth_ = std::max(codeCharWidth_, advance_[(unsigned char)c]);
    // At least 1, because visibleLines and placeAt divide by it.
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
}

double OutputPane::widthOf(std::string_view line) const {
    double width = 0;
    for (const unsigned char b : line)
        width += advance_[b];
    return width;
}

double OutputPane::xOf(std::string_view line, int column) const {
    return widthOf(line.substr(0, std::size_t(std::clamp(column, 0, int(line.size())))));
}

// Finds the gap between characters nearest to x: with characters 10 wide, x = 14 gives column 1
// and x = 16 column 2. Anything beyond the text gives the line's end.
int OutputPane::columnAt(std::string_view line, double x) const {
    double left = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double w = advance_[(unsigned char)line[i]];
        if (x < left + w / 2)
            return int(i);
        left += w;
    }
    return int(line.size());
}

void OutputPane::updateContentWidth() {
    contentWidth_ = 0;
    if (source_) {
        contentWidth_ = double(source_->maxLineLength()) * codeCharWidth_;
        return;
    }
    // A line cannot be wider than its length times the widest character, so
    // most lines need no measuring once a wide one is known.
    const double widest = *std::max_element(advance_.begin(), advance_.end());
    // With a widest character of 10 and a known width of 500, lines of up to 50 bytes are skipped.
    for (const std::string& line : own_)
        if (double(line.size()) * widest > contentWidth_)
            contentWidth_ = std::max(contentWidth_, widthOf(line));
}

void OutputPane::widenTo(double width) {
    if (width > contentWidth_)
        contentWidth_ = width;
}

// Counts whole rows only: a height of 102 with rows of 20 gives 5. Never less than 1, so that
// paging always moves.
int OutputPane::visibleLines() const { return std::max(1, (viewport()->height() - Margin) / lineHeight_); }

void OutputPane::updateScrollBars() {
    const int page = visibleLines();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, lineCount() - page));
    v->setPageStep(page);
    v->setSingleStep(1);

    // Capped while still a double, since the width of a very long line might not fit an int. The
    // extra character leaves room after the longest line.
    const double full = std::min(contentWidth_ + 2 * Margin + codeCharWidth_, double(INT_MAX / 2));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, int(std::ceil(full)) - viewport()->width()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, int(codeCharWidth_ * 2)));
}

// ---- places and the caret -------------------------------------------------

OutputPane::Place OutputPane::clamped(Place place) const {
    const int n = lineCount();
    if (n == 0)
        return {};
    // The line is settled first, because the limit for the column depends on it. Callers may
    // therefore pass line -1, or INT_MAX as a column for the line's end.
    place.line = std::clamp(place.line, 0, n - 1);
    place.column = std::clamp(place.column, 0, int(lineAt(place.line).size()));
    return place;
}

OutputPane::Place OutputPane::endPlace() const {
    const int n = lineCount();
    if (n == 0)
        return {};
    return {n - 1, int(lineAt(n - 1).size())};
}

OutputPane::Place OutputPane::placeAt(const QPoint& point) const {
    const int n = lineCount();
    if (n == 0)
        return {};
    // Integer division rounds towards zero, so a point just above the text would seem to be in row
    // 0. The explicit -1 means the line above, which lets a drag past the top edge scroll up.
    const int row = point.y() < Margin ? -1 : (point.y() - Margin) / lineHeight_;
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, n - 1);
    const double x = point.x() - Margin + horizontalScrollBar()->value();
    return {line, columnAt(lineAt(line), x)};
}

void OutputPane::moveCaret(Place to, bool extend) {
    caret_ = clamped(to);
    // Without `extend` the anchor follows the caret, which drops the selection; with it the anchor
    // stays and the selection grows or shrinks.
    if (!extend)
        anchor_ = caret_;
    ensureCaretVisible();
    viewport()->update();
}

void OutputPane::ensureCaretVisible() {
    QScrollBar* v = verticalScrollBar();
    const int page = visibleLines();
    if (caret_.line < v->value())
        v->setValue(caret_.line);
    else if (caret_.line >= v->value() + page)
        v->setValue(caret_.line - page + 1);

    QScrollBar* h = horizontalScrollBar();
    const int x = int(xOf(lineAt(caret_.line), caret_.column));
    // Leaves out both margins and the caret's own width of one pixel.
    const int room = viewport()->width() - 2 * Margin - 1;
    if (x < h->value())
        h->setValue(x);
    else if (x > h->value() + room)
        h->setValue(x - room);
}

// ---- selection ------------------------------------------------------------

void OutputPane::selectAll() {
    anchor_ = Place{};
    // Set directly and not through moveCaret, so the view does not jump to the end of the text.
    caret_ = endPlace();
    viewport()->update();
}

QString OutputPane::selectedText() const {
    // The caret may stand before the anchor after a backward selection, so the two are put in
    // order first.
    const Place from = clamped(std::min(anchor_, caret_));
    const Place to = clamped(std::max(anchor_, caret_));
    if (from == to)
        return {};
    QString text;
    for (int i = from.line; i <= to.line; ++i) {
        const std::string line = lineAt(i);
        const std::size_t begin = i == from.line ? std::size_t(from.column) : 0;
        const std::size_t end = i == to.line ? std::size_t(to.column) : line.size();
        // Breaks go only between lines; a selection ending at column 0 of the next line thus ends
        // in a break.
        if (i > from.line)
            text += u'\n';
        text += cp1251::decode(std::string_view(line).substr(begin, end - begin));
    }
    return text;
}

void OutputPane::copy() const {
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it holds.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// ---- drawing --------------------------------------------------------------

void OutputPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    QFont f = font();
    f.setKerning(false);
    painter.setFont(f);

    const Place from = clamped(std::min(anchor_, caret_));
    const Place to = clamped(std::max(anchor_, caret_));
    const int first = verticalScrollBar()->value();
    // One row more than fit whole, for the line cut off at the bottom edge; `last` itself is not
    // drawn.
    const int last = std::min(lineCount(), first + visibleLines() + 1);
    double widest = 0;
    for (int i = first; i < last; ++i) {
        const std::string line = lineAt(i);
        widest = std::max(widest, widthOf(line));
        drawLine(painter, line, i, Margin + (i - first) * lineHeight_, from, to);
    }
    if (hasFocus() && caret_.line >= first && caret_.line < last) {
        const Place c = clamped(caret_);
        const double x = Margin - horizontalScrollBar()->value() + xOf(lineAt(c.line), c.column);
        const int y = Margin + (c.line - first) * lineHeight_;
        painter.fillRect(QRectF(x, y, 1, lineHeight_), palette().color(QPalette::Text));
    }
    // A source gives only an estimate of its widest line; a line seen wider
    // widens the scroll range.
    if (widest > contentWidth_) {
        // The width only grows here, so the repaint that follows finds nothing wider in the same
        // lines and the repainting comes to rest.
        contentWidth_ = widest;
        updateScrollBars();
    }
}

// Draws one line as a row of runs. A run ends where the selection begins or ends, at a tab or past
// the right edge, so each needs one colour and one drawText call.
void OutputPane::drawLine(QPainter& painter, std::string_view line, int index, int y, Place from,
                          Place to) {
    const int n = int(line.size());
    // In the line's own coordinates, where its first character starts at 0. Taking off the margin
    // here makes x - left come out as the margin when nothing is scrolled.
    const double left = horizontalScrollBar()->value() - Margin;
    const double right = left + viewport()->width();

    // Both at the end stand for no selection: no column is then inside it, and the first run may
    // reach to the line's end.
    int selBegin = n, selEnd = n;
    bool breakSelected = false;
    if (from != to && index >= from.line && index <= to.line) {
        selBegin = index == from.line ? from.column : 0;
        selEnd = index == to.line ? to.column : n;
        breakSelected = index < to.line;
    }

    // Skip to the first character in sight; only what is in sight is drawn,
    // however long the line.
    int c = 0;
    double x = 0;
    while (c < n && x + advance_[(unsigned char)line[std::size_t(c)]] < left)
        x += advance_[(unsigned char)line[std::size_t(c++)]];

    const QColor text = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QFontMetricsF metrics(painter.font());
    const double baseline = y + metrics.ascent();

    while (c < n && x <= right) {
        const bool selected = c >= selBegin && c < selEnd;
        // With 10 characters and columns 3 to 6 selected, the runs end at 3, 6 and 10.
        const int runEnd = selected ? selEnd : (c < selBegin ? selBegin : n);
        int e = c;
        double runWidth = 0;
        while (e < runEnd && x + runWidth <= right && line[std::size_t(e)] != '\t')
            runWidth += advance_[(unsigned char)line[std::size_t(e++)]];
        // The loop above stops at once on a tab, so e is moved past it here; otherwise the outer
        // loop would not advance.
        if (e == c)  // a tab: blank space of its own width
            runWidth = advance_[(unsigned char)line[std::size_t(e++)]];
        const double screenX = x - left;
        if (selected)
            painter.fillRect(QRectF(screenX, y, runWidth, lineHeight_), highlight);
        if (line[std::size_t(c)] != '\t') {
            painter.setPen(selected ? highlighted : text);
            painter.drawText(QPointF(screenX, baseline),
                             cp1251::toPane(line.substr(std::size_t(c), std::size_t(e - c))));
        }
        x += runWidth;
        c = e;
    }
    // A selected line break shows as a strip one space wide, which makes empty lines inside a
    // selection visible. It is drawn only when the line's end has been reached.
    if (breakSelected && c >= n)
        painter.fillRect(QRectF(x - left, y, advance_[' '], lineHeight_), highlight);
}

// ---- events ---------------------------------------------------------------

void OutputPane::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Both the page and the horizontal range depend on the viewport's size.
    updateScrollBars();
}

void OutputPane::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // The order matters: the content width is computed from the new character widths, and the
        // scroll bars from both.
        measureFont();
        updateContentWidth();
        updateScrollBars();
        viewport()->update();
    } else if (e->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

// The text is drawn from the scroll bars' values, so a scroll needs only a repaint and no shifting
// of pixels.
void OutputPane::scrollContentsBy(int, int) { viewport()->update(); }

void OutputPane::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // The caret is drawn only while the pane has the focus, so gaining or losing it needs a
    // repaint.
    viewport()->update();
}

void OutputPane::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void OutputPane::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // A valid place to start from, so the cases below can read its line and column without further
    // checks.
    const Place c = clamped(caret_);
    const int page = visibleLines();
    switch (e->key()) {
    case Qt::Key_Left:
        // At column 0 the caret goes to the end of the line before. At the very start it stays,
        // but the call still drops the selection when Shift is not held.
        if (c.column > 0)
            moveCaret({c.line, c.column - 1}, extend);
        else if (c.line > 0)
            moveCaret({c.line - 1, int(lineAt(c.line - 1).size())}, extend);
        else
            moveCaret(c, extend);
        return;
    case Qt::Key_Right:
        if (c.column < int(lineAt(c.line).size()))
            moveCaret({c.line, c.column + 1}, extend);
        else if (c.line + 1 < lineCount())
            moveCaret({c.line + 1, 0}, extend);
        else
            moveCaret(c, extend);
        return;
    case Qt::Key_Up:
        // moveCaret brings the place into range: line -1 becomes 0, and a column beyond a shorter
        // line becomes that line's end.
        moveCaret({c.line - 1, c.column}, extend);
        return;
    case Qt::Key_Down:
        moveCaret({c.line + 1, c.column}, extend);
        return;
    case Qt::Key_PageUp:
        moveCaret({c.line - page, c.column}, extend);
        return;
    case Qt::Key_PageDown:
        moveCaret({c.line + page, c.column}, extend);
        return;
    case Qt::Key_Home:
        moveCaret(ctrl ? Place{} : Place{c.line, 0}, extend);
        return;
    case Qt::Key_End:
        // INT_MAX is cut to the line's length by clamped, which saves fetching the line here.
        moveCaret(ctrl ? endPlace() : Place{c.line, INT_MAX}, extend);
        return;
    default:
        // Nothing typed changes the pane; the key goes on to the window.
        e->ignore();
    }
}

void OutputPane::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // Marks a drag begun in this pane; moves and releases without it are ignored. A press with
    // Shift held extends the selection from the old anchor.
    selecting_ = true;
    moveCaret(placeAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
}

void OutputPane::mouseMoveEvent(QMouseEvent* e) {
    if (!selecting_ || !(e->buttons() & Qt::LeftButton))
        return;
    moveCaret(placeAt(e->position().toPoint()), true);
}

void OutputPane::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !selecting_)
        return;
    selecting_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only where the platform has a separate selection clipboard, as X11 does. A plain click
    // selects nothing and leaves it alone.
    if (clipboard->supportsSelection() && anchor_ != caret_)
        clipboard->setText(selectedText(), QClipboard::Selection);
}
