// SPDX-License-Identifier: MIT
#include "panes/outputpane.h"

#include "codepage/charkind.h"
#include "codepage/cp1251.h"
#include "panes/autoscroll.h"
#include "panes/panemenu.h"
#include "panes/scrollrange.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int Margin = 2;  // between the pane's edges and its text
constexpr std::int64_t Step = LineIndexes::Step;
// Unit texts of up to 4095 characters add up within a packed sum of Step units.
static_assert(Step * 4095 < (std::int64_t(1) << LineIndexes::CharBits));
// The primary selection is kept to what a middle click would sensibly paste,
// as in the input pane, and made once a keyboard selection rests.
constexpr std::int64_t MaxPrimary = std::int64_t(16) << 20;
constexpr int PublishDelay = 100;  // ms

}  // namespace

class OutputPane::Lines : public LineList {
public:
    explicit Lines(OutputPane* pane)
        : pane_(pane)
    {
    }
    int count() const override { return pane_->lineCount(); }
    std::string line(int index) const override
    {
        if (index < 0 || index >= pane_->lineCount())
            return {};
        return pane_->source_->text(index);
    }
    void append(std::string_view line) override { pane_->appendLine(line); }
    void clear() override { pane_->clearLines(); }

private:
    OutputPane* pane_;
};

OutputPane::OutputPane(QWidget* parent)
    : QAbstractScrollArea(parent)
    , lines_(std::make_unique<Lines>(this))
    , own_(std::make_unique<StoredLines>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Every paint fills what it repaints, so nothing behind the view need be
    // painted first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(
        horizontalScrollBar(), &QScrollBar::valueChanged, this, &OutputPane::horizontalScrolled);
    measureFont();
    offsets_.setLongLineChars([this](int line) { return lineChars(line); });
    attach(own_.get());
    accessible::Install();
}

OutputPane::~OutputPane()
{
    if (source_)
        source_->setObserver(nullptr);
}

LineList& OutputPane::lines()
{
    return *lines_;
}

const LineList& OutputPane::lines() const
{
    return *lines_;
}

// ---- the source -----------------------------------------------------------

int OutputPane::lineCount() const
{
    return source_->lineCount();
}

void OutputPane::attach(const LineSource* source)
{
    // Marks belong to the lines they were set on.
    markFrom_ = markTo_ = UnitPlace {};
    if (source_ != source) {
        if (source_)
            source_->setObserver(nullptr);
        source_ = source;
        source_->setObserver(this);
    }
    rebuild();
}

void OutputPane::rebuild()
{
    measureUnits();
    if (source_->maxUnitCount() == 0)
        widest_.resetEmpty(lineCount());
    else
        widest_.reset(lineCount());
    offsets_.reset();
    resetSelection();
    updateScrollBars();
    viewport()->update();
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

void OutputPane::showSource(const LineSource* source)
{
    if (!source) {
        clearLines();
        return;
    }
    // The source tells of its own changes; showing it again only starts a
    // fresh selection, unless the pane lost count of its lines.
    if (source == source_ && widest_.count() == lineCount()) {
        resetSelection();
        viewport()->update();
        return;
    }
    attach(source);
}

void OutputPane::linesReplaced(int first, int removed, int added, std::int64_t unchanged)
{
    // A new text as a whole (a file loaded) is measured as one.
    if (removed + added > std::max(1 << 16, lineCount() / 2)) {
        rebuild();
        return;
    }
    index_.replace(first, removed, added, unchanged);
    widest_.replace(
        first, removed, added, [this](int line, Width atLeast) { return measure(line, atLeast); });
    if (widest_.count() != lineCount()) {  // told less than what happened
        rebuild();
        return;
    }
    offsets_.replaced(*source_, first, removed, added);
    resetSelection();
    updateScrollBars();
    viewport()->update();
    if (accessible::Listening()) {
        // Where is not told: counting the characters before line `first`
        // could read the whole text at every keystroke.
        accessible::TextReset(this);
        tellCaret();
    }
}

void OutputPane::linesReset()
{
    rebuild();
}

void OutputPane::sourceGone()
{
    source_ = nullptr;
    own_->assign({});
    attach(own_.get());
}

void OutputPane::appendLine(std::string_view line)
{
    if (source_ != own_.get()) {
        std::vector<std::string> copy;
        copy.reserve(std::size_t(lineCount()));
        source_->forEachText([&copy](std::string_view text) { copy.emplace_back(text); });
        setLines(std::move(copy));
    }
    own_->add(line);
}

void OutputPane::clearLines()
{
    own_->assign({});
    attach(own_.get());
}

void OutputPane::resetSelection()
{
    anchor_ = caret_ = Place {};
    selecting_ = false;
}

const LineSource& OutputPane::shownLines() const
{
    return *source_;
}

// ---- measuring ------------------------------------------------------------

std::int64_t OutputPane::unitCount(Line line) const
{
    return source_->unitCount(line);
}

std::string_view OutputPane::units(
    Line line, std::int64_t from, std::int64_t count, std::string& scratch) const
{
    source_->readUnits(line, from, count, scratch);
    return scratch;
}

void OutputPane::measureFont()
{
    widths_ = FontWidths(font());
    Width code = 0;
    for (const char c : std::string_view("0123456789ABCDEF "))
        code = std::max(code, widths_.of((unsigned char)c));
    codeCharWidth_ = double(code) / double(UnitsPerPixel);
}

// A unit's width is the sum of its characters' widths, from the same table.
void OutputPane::measureUnits()
{
    sameChars_ = -1;
    widestUnit_ = 1;
    LineIndexes::Table packed {};
    for (int u = 0; u < 256; ++u) {
        const std::string_view text = source_->unitText((unsigned char)u);
        Width w = 0;
        for (const unsigned char c : text)
            w += widths_.of(c);
        unitText_[std::size_t(u)] = std::string(text);
        unitWidth_[std::size_t(u)] = w;
        packed[std::size_t(u)] = LineIndexes::Pack(w, std::int64_t(text.size()));
        widestUnit_ = std::max(widestUnit_, w);
        if (sameChars_ == -1)
            sameChars_ = std::int64_t(text.size());
        else if (sameChars_ != std::int64_t(text.size()))
            sameChars_ = 0;
    }
    index_.setTable(packed);
}

Width OutputPane::measure(int line, Width atLeast) const
{
    const Width width = measureShort(line, atLeast);
    return width == WidestLine::Later ? index_.end(line).x : width;
}

Width OutputPane::measureShort(int line, Width atLeast) const
{
    const std::int64_t units = source_->unitCount(line);
    if (units * widestUnit_ <= atLeast)
        return 0;
    if (units > Step)  // also what one packed sum may add up at once
        return WidestLine::Later;
    thread_local std::string scratch;
    source_->readUnits(line, 0, units, scratch);
    return LineIndexes::WidthOf(LineIndexes::Sum(index_.table(), scratch));
}

std::int64_t OutputPane::lineChars(int line) const
{
    if (sameChars_ > 0)
        return source_->unitCount(line) * sameChars_;
    return index_.end(line).chars;
}

OutputPane::Spot OutputPane::spotAtChar(int line, std::int64_t column) const
{
    return index_.atChars(line, column);
}

OutputPane::Spot OutputPane::spotAtX(int line, Width x) const
{
    return index_.atX(line, x);
}

Width OutputPane::xOf(int line, std::int64_t column) const
{
    const Spot spot = spotAtChar(line, column);
    if (spot.chars >= column)
        return spot.x;
    source_->readUnits(line, spot.unit, 1, units_);
    if (units_.empty())
        return spot.x;
    const std::string& text = unitText_[(unsigned char)units_[0]];
    Width x = spot.x;
    for (std::int64_t i = 0; i < column - spot.chars && i < std::int64_t(text.size()); ++i)
        x += widths_.table()[(unsigned char)text[std::size_t(i)]];
    return x;
}

std::int64_t OutputPane::columnAt(int line, Width x) const
{
    const Spot spot = spotAtX(line, x);
    source_->readUnits(line, spot.unit, 1, units_);
    if (units_.empty())
        return spot.chars;
    Width left = spot.x;
    std::int64_t column = spot.chars;
    for (const unsigned char c : unitText_[(unsigned char)units_[0]]) {
        const Width w = widths_.table()[c];
        if (x < left + w / 2)
            return column;
        left += w;
        ++column;
    }
    return column;
}

// The characters [from, to) of a line.
void OutputPane::appendSlice(int line, std::int64_t from, std::int64_t to, std::string& out) const
{
    if (to <= from)
        return;
    const Spot begin = spotAtChar(line, from);
    const Spot end = spotAtChar(line, to);
    std::string text;
    source_->appendText(line, begin.unit, end.unit - begin.unit + 1, text);
    out.append(
        std::string_view(text).substr(std::size_t(from - begin.chars), std::size_t(to - from)));
}

int OutputPane::visibleLines() const
{
    return std::max(1, (viewport()->height() - Margin) / widths_.lineHeight());
}

void OutputPane::updateScrollBars()
{
    const int page = visibleLines();
    QScrollBar* v = verticalScrollBar();
    SetScrollRange(v, std::max(0, lineCount() - page));
    v->setPageStep(page);
    v->setSingleStep(1);

    // Room for the caret after the widest line.
    // A text loaded whole has every line to measure: short lines are
    // measured side by side on several threads.
    const Width widest =
        widest_.widest([this](int line, Width atLeast) { return measure(line, atLeast); },
            [this](int line, Width atLeast) { return measureShort(line, atLeast); });
    const std::int64_t full = (widest + UnitsPerPixel - 1) / UnitsPerPixel + 2 * Margin
        + std::int64_t(std::ceil(codeCharWidth_));
    hScroll_.setMaxOffset(full - viewport()->width());
    QScrollBar* h = horizontalScrollBar();
    settingBar_ = true;
    SetScrollRange(h, hScroll_.barMaximum());
    h->setPageStep(hScroll_.steps(viewport()->width()));
    h->setSingleStep(hScroll_.steps(std::int64_t(codeCharWidth_ * 2)));
    settingBar_ = false;
    setHorizontalOffset(hOffset_);
}

void OutputPane::setHorizontalOffset(std::int64_t offset)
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
    const int row = point.y() < Margin ? -1 : (point.y() - Margin) / widths_.lineHeight();
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, n - 1);
    const std::int64_t x = std::int64_t(point.x()) - Margin + hOffset_;
    return {line, columnAt(line, x * UnitsPerPixel)};
}

void OutputPane::moveCaret(Place to, bool extend)
{
    caret_ = clamped(to);
    if (!extend)
        anchor_ = caret_;
    ensureCaretVisible();
    viewport()->update();
    tellCaret();
    emit selectionChanged();
    // The mouse publishes when its button is let go.
    if (extend && !selecting_ && hasSelection())
        publishSoon();
}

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
    offset = std::clamp<std::int64_t>(offset, 0, offsets_.total(*source_));
    const int line = offsets_.lineAt(*source_, offset);
    return clamped({line, offset - offsets_.lineStart(*source_, line)});
}

void OutputPane::tellCaret()
{
    if (accessible::Listening())
        toldCaret_.update(this, offsetOf(anchor_), offsetOf(caret_));
}

void OutputPane::ensureCaretVisible()
{
    QScrollBar* v = verticalScrollBar();
    const int page = visibleLines();
    if (caret_.line < v->value())
        v->setValue(caret_.line);
    else if (caret_.line >= v->value() + page)
        v->setValue(caret_.line - page + 1);

    const std::int64_t x = xOf(caret_.line, caret_.column) / UnitsPerPixel;
    const std::int64_t room = std::max(0, viewport()->width() - 2 * Margin - 1);
    if (x < hOffset_)
        setHorizontalOffset(x);
    else if (x > hOffset_ + room)
        setHorizontalOffset(x - room);
}

// ---- units: where they are, marks ----------------------------------------

void OutputPane::showUnit(int line, std::int64_t unit)
{
    const int n = lineCount();
    if (n == 0)
        return;
    line = std::clamp(line, 0, n - 1);
    QScrollBar* v = verticalScrollBar();
    const int page = visibleLines();
    if (line < v->value())
        v->setValue(line);
    else if (line >= v->value() + page)
        v->setValue(line - page + 1);

    // The unit's box, from its left edge to its right; at the end of the
    // line, the last unit's left edge to the end.
    const std::int64_t count = source_->unitCount(line);
    unit = std::clamp<std::int64_t>(unit, 0, count);
    Width left = 0, right = 0;
    if (unit < count) {
        left = index_.atUnit(line, unit).x;
        source_->readUnits(line, unit, 1, units_);
        right = left + (units_.empty() ? 0 : unitWidth_[(unsigned char)units_[0]]);
    } else {
        right = index_.end(line).x;
        left = count > 0 ? index_.atUnit(line, count - 1).x : right;
    }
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
        setHorizontalOffset(offset);
}

QRectF OutputPane::unitRect(int line, std::int64_t unit) const
{
    const int n = lineCount();
    if (n == 0)
        return QRectF(Margin, Margin, 0, widths_.lineHeight());
    line = std::clamp(line, 0, n - 1);
    const std::int64_t count = source_->unitCount(line);
    unit = std::clamp<std::int64_t>(unit, 0, count);
    const Width left = index_.atUnit(line, unit).x;
    Width width = 0;
    if (unit < count) {
        source_->readUnits(line, unit, 1, units_);
        width = units_.empty() ? 0 : unitWidth_[(unsigned char)units_[0]];
    }
    const double x = Margin + double(left - hOffset_ * UnitsPerPixel) / double(UnitsPerPixel);
    const int y = Margin + (line - verticalScrollBar()->value()) * widths_.lineHeight();
    return QRectF(x, y, double(width) / double(UnitsPerPixel), widths_.lineHeight());
}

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

OutputPane::UnitPlace OutputPane::unitBefore(Place place) const
{
    if (lineCount() == 0)
        return {};
    place = clamped(place);
    return {place.line, spotAtChar(place.line, place.column).unit};
}

OutputPane::UnitPlace OutputPane::unitAfter(Place place) const
{
    if (lineCount() == 0)
        return {};
    place = clamped(place);
    const Spot spot = spotAtChar(place.line, place.column);
    return {place.line, spot.chars < place.column ? spot.unit + 1 : spot.unit};
}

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
    auto mix = [](int a, int b) { return int(std::lround(a + (b - a) * Part)); };
    return QColor(mix(base.red(), toward.red()), mix(base.green(), toward.green()),
        mix(base.blue(), toward.blue()));
}

// ---- selection ------------------------------------------------------------

void OutputPane::selectAll()
{
    anchor_ = Place {};
    caret_ = endPlace();
    viewport()->update();
    tellCaret();
    publishSoon();
    emit selectionChanged();
}

void OutputPane::selectWordAt(Place place)
{
    place = clamped(place);
    const std::int64_t chars = lineChars(place.line);
    if (chars == 0) {
        moveCaret(place, false);
        return;
    }
    // The character under the mouse, or the last one at the line's end; its
    // run of one kind is read outwards a piece at a time, so only the word
    // itself is read however long the line.
    const std::int64_t at = std::min(place.column, chars - 1);
    constexpr std::int64_t Piece = 256;
    std::string text;
    appendSlice(place.line, at, at + 1, text);
    const words::Kind kind = words::KindOf(text[0]);
    std::int64_t from = at;
    for (bool more = true; more && from > 0;) {
        const std::int64_t begin = std::max<std::int64_t>(0, from - Piece);
        text.clear();
        appendSlice(place.line, begin, from, text);
        std::size_t i = text.size();
        while (i > 0 && words::KindOf(text[i - 1]) == kind)
            --i;
        more = i == 0;
        from = begin + std::int64_t(i);
    }
    std::int64_t to = at + 1;
    for (bool more = true; more && to < chars;) {
        const std::int64_t end = std::min(chars, to + Piece);
        text.clear();
        appendSlice(place.line, to, end, text);
        std::size_t i = 0;
        while (i < text.size() && words::KindOf(text[i]) == kind)
            ++i;
        more = i == text.size();
        to += std::int64_t(i);
    }
    anchor_ = {place.line, from};
    caret_ = {place.line, to};
    ensureCaretVisible();
    viewport()->update();
    tellCaret();
    emit selectionChanged();
}

void OutputPane::selectLineAt(Place place)
{
    place = clamped(place);
    anchor_ = {place.line, 0};
    caret_ = place.line + 1 < lineCount() ? Place {place.line + 1, 0}
                                          : Place {place.line, lineChars(place.line)};
    ensureCaretVisible();
    viewport()->update();
    tellCaret();
    emit selectionChanged();
}

void OutputPane::publishSoon()
{
    if (QGuiApplication::clipboard()->supportsSelection())
        publish_.start(PublishDelay, this);
}

void OutputPane::publishSelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !hasSelection())
        return;
    // Counted a line at a time, and only until it is too much.
    const Place from = clamped(std::min(anchor_, caret_));
    const Place to = clamped(std::max(anchor_, caret_));
    std::int64_t chars = 0;
    for (int i = from.line; i <= to.line && chars <= MaxPrimary; ++i) {
        const std::int64_t end = i == to.line ? to.column : offsets_.lineChars(*source_, i) + 1;
        chars += end - (i == from.line ? from.column : 0);
    }
    if (chars <= MaxPrimary)
        clipboard->setText(selectedText(), QClipboard::Selection);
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
        if (i == to.line)
            appendSlice(i, begin, to.column, bytes);
        else if (begin == 0)
            source_->appendText(i, 0, source_->unitCount(i), bytes);
        else
            appendSlice(i, begin, lineChars(i), bytes);
    }
    return cp1251::Decode(bytes);
}

void OutputPane::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// ---- drawing --------------------------------------------------------------

void OutputPane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    painter.setFont(widths_.font());

    const Place from = clamped(std::min(anchor_, caret_));
    const Place to = clamped(std::max(anchor_, caret_));
    const int first = verticalScrollBar()->value();
    const int last = std::min(lineCount(), first + visibleLines() + 1);
    for (int i = first; i < last; ++i)
        drawLine(painter, i, Margin + (i - first) * widths_.lineHeight(), from, to);
    if (hasFocus() && caret_.line >= first && caret_.line < last) {
        const Place c = clamped(caret_);
        const double x = Margin
            + double(xOf(c.line, c.column) - hOffset_ * UnitsPerPixel) / double(UnitsPerPixel);
        const int y = Margin + (c.line - first) * widths_.lineHeight();
        painter.fillRect(QRectF(x, y, 1, widths_.lineHeight()), palette().color(QPalette::Text));
    }
}

void OutputPane::drawLine(QPainter& painter, int index, int y, Place from, Place to)
{
    // Only the units in sight are read and made into text, however long the
    // line: from the one under the left edge to the one past the right.
    const Width left = (hOffset_ - Margin) * UnitsPerPixel;
    const Width right = left + std::int64_t(viewport()->width()) * UnitsPerPixel;
    const Spot start = spotAtX(index, left);
    // The marked units of this line, [markBegin, markEnd), found on the way
    // over the units in sight: a mark of any length costs no more.
    const bool marked = hasMarked() && index >= markFrom_.line && index <= markTo_.line;
    const std::int64_t markBegin = index == markFrom_.line ? markFrom_.unit : 0;
    const std::int64_t markEnd = index == markTo_.line ? markTo_.unit : INT64_MAX;
    bool markStarted = marked && markBegin <= start.unit;
    bool markEnded = !marked || markEnd <= start.unit;
    Width markLeft = start.x, markRight = start.x;
    std::string text;
    Width end = start.x;
    std::int64_t unit = start.unit;
    std::string units;
    while (end <= right) {
        source_->readUnits(index, unit, 256, units);
        if (units.empty())
            break;
        for (const unsigned char u : units) {
            if (!markStarted && unit == markBegin) {
                markStarted = true;
                markLeft = end;
            }
            if (!markEnded && unit == markEnd) {
                markEnded = true;
                markRight = end;
            }
            text.append(unitText_[u]);
            end += unitWidth_[u];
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
    if (markStarted && !markEnded)
        markRight = end;

    const std::int64_t base = start.chars;
    const std::int64_t n = std::int64_t(text.size());
    std::int64_t selBegin = n, selEnd = n;
    bool breakSelected = false;
    if (from != to && index >= from.line && index <= to.line) {
        selBegin = std::clamp<std::int64_t>((index == from.line ? from.column : 0) - base, 0, n);
        selEnd = index == to.line ? std::clamp<std::int64_t>(to.column - base, 0, n) : n;
        breakSelected = index < to.line;
    }

    const QColor plain = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const double baseline = y + widths_.ascent();
    auto screenX = [left](Width x) { return double(x - left) / double(UnitsPerPixel); };

    if (markStarted) {
        const QColor tint = markColour();
        if (markRight > markLeft)
            painter.fillRect(
                QRectF(screenX(markLeft), y, double(markRight - markLeft) / double(UnitsPerPixel),
                    widths_.lineHeight()),
                tint);
        // The line's break is marked too, as a selection shows it.
        if (index < markTo_.line && atLineEnd)
            painter.fillRect(
                QRectF(screenX(end), y, double(widths_.table()[' ']) / double(UnitsPerPixel),
                    widths_.lineHeight()),
                tint);
    }

    std::int64_t c = 0;
    Width x = start.x;
    while (c < n) {
        const bool selected = c >= selBegin && c < selEnd;
        const std::int64_t runEnd = selected ? selEnd : (c < selBegin ? selBegin : n);
        std::int64_t e = c;
        Width runWidth = 0;
        while (e < runEnd && text[std::size_t(e)] != '\t')
            runWidth += widths_.table()[(unsigned char)text[std::size_t(e++)]];
        if (e == c)  // a tab: blank space of its own width
            runWidth = widths_.table()[(unsigned char)text[std::size_t(e++)]];
        if (selected)
            painter.fillRect(QRectF(screenX(x), y, double(runWidth) / double(UnitsPerPixel),
                                 widths_.lineHeight()),
                highlight);
        if (text[std::size_t(c)] != '\t') {
            painter.setPen(selected ? highlighted : plain);
            painter.drawText(QPointF(screenX(x), baseline),
                cp1251::ToPane(std::string_view(text).substr(std::size_t(c), std::size_t(e - c))));
        }
        x += runWidth;
        c = e;
    }
    if (breakSelected && atLineEnd)
        painter.fillRect(QRectF(screenX(x), y, double(widths_.table()[' ']) / double(UnitsPerPixel),
                             widths_.lineHeight()),
            highlight);
}

// ---- events ---------------------------------------------------------------

void OutputPane::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void OutputPane::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        measureFont();
        rebuild();
    } else if (e->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

void OutputPane::scrollContentsBy(int, int)
{
    viewport()->update();
}

void OutputPane::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void OutputPane::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void OutputPane::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(
        MenuCaption(QStringLiteral("Копировать"), "Ctrl+C"), this, &OutputPane::copy);
    copyAction->setEnabled(hasSelection());
    menu.addAction(
        MenuCaption(QStringLiteral("Выделить всё"), "Ctrl+A"), this, &OutputPane::selectAll);
    menu.exec(e->globalPos());
}

void OutputPane::keyPressEvent(QKeyEvent* e)
{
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
    const Place c = clamped(caret_);
    const int page = visibleLines();
    switch (e->key()) {
    case Qt::Key_Left:
        if (c.column > 0)
            moveCaret({c.line, c.column - 1}, extend);
        else if (c.line > 0)
            moveCaret({c.line - 1, lineChars(c.line - 1)}, extend);
        else
            moveCaret(c, extend);
        return;
    case Qt::Key_Right:
        if (c.column < lineChars(c.line))
            moveCaret({c.line, c.column + 1}, extend);
        else if (c.line + 1 < lineCount())
            moveCaret({c.line + 1, 0}, extend);
        else
            moveCaret(c, extend);
        return;
    case Qt::Key_Up:
        moveCaret({c.line - 1, c.column}, extend);
        return;
    case Qt::Key_Down:
        moveCaret({c.line + 1, c.column}, extend);
        return;
    // By the lines in sight, the view with them, as QPlainTextEdit does.
    case Qt::Key_PageUp:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
        moveCaret({c.line - page, c.column}, extend);
        return;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
        moveCaret({c.line + page, c.column}, extend);
        return;
    case Qt::Key_Home:
        moveCaret(ctrl ? Place {} : Place {c.line, 0}, extend);
        return;
    case Qt::Key_End:
        moveCaret(ctrl ? endPlace() : Place {c.line, INT64_MAX}, extend);
        return;
    default:
        // Nothing typed changes the pane; the key goes on to the window.
        e->ignore();
    }
}

void OutputPane::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const QPoint point = e->position().toPoint();
    if (tripleClick_.isActive()
        && (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.stop();
        selecting_ = false;
        selectLineAt(placeAt(point));
        publishSelection();
        return;
    }
    selecting_ = true;
    moveCaret(placeAt(point), e->modifiers() & Qt::ShiftModifier);
}

void OutputPane::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const QPoint point = e->position().toPoint();
    selecting_ = false;
    selectWordAt(placeAt(point));
    publishSelection();
    tripleClickPoint_ = point;
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

void OutputPane::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == publish_.timerId()) {
        publish_.stop();
        publishSelection();
    } else if (e->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else if (e->timerId() == autoScroll_.timerId()) {
        if (selecting_)
            autoScroll();
        else
            autoScroll_.stop();
    } else {
        QAbstractScrollArea::timerEvent(e);
    }
}

void OutputPane::mouseMoveEvent(QMouseEvent* e)
{
    if (!selecting_ || !(e->buttons() & Qt::LeftButton))
        return;
    lastMouse_ = e->position().toPoint();
    if (viewport()->rect().contains(lastMouse_))
        autoScroll_.stop();
    autoScroll();
}

void OutputPane::autoScroll()
{
    const QRect r = viewport()->rect();
    QPoint p = lastMouse_;
    if (const int interval = AutoScrollInterval(r, p))
        autoScroll_.start(interval, this);
    QScrollBar* v = verticalScrollBar();
    if (p.y() < r.top())
        v->setValue(v->value() - 1);
    else if (p.y() > r.bottom())
        v->setValue(v->value() + 1);
    const std::int64_t step = std::max<std::int64_t>(1, std::int64_t(codeCharWidth_ * 2));
    if (p.x() < r.left())
        setHorizontalOffset(hOffset_ - step);
    else if (p.x() > r.right())
        setHorizontalOffset(hOffset_ + step);
    p.setX(std::clamp(p.x(), r.left(), r.right()));
    p.setY(std::clamp(p.y(), r.top(), r.bottom()));
    moveCaret(placeAt(p), true);
}

void OutputPane::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !selecting_)
        return;
    selecting_ = false;
    autoScroll_.stop();
    publishSelection();
}
