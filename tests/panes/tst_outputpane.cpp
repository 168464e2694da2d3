// SPDX-License-Identifier: MIT
// The output pane: exact lines, drawing, selection by real mouse and key
// events, and saving.
#include "disk/asciiformat.h"
#include "panes/outputpane.h"
#include "services/fileerror.h"
#include "tests/support/panewindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const OutputPane& pane)
{
    Lines out;
    for (int i = 0; i < pane.lines().count(); ++i)
        out.push_back(pane.lines().line(i));
    return out;
}

QByteArray Saved(const OutputPane& pane)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    disk::SaveToFile(pane.shownLines(), buffer);
    return buffer.data();
}

// Lines made on demand, of any length without the memory: line i repeats
// its pattern to its length. Units read as themselves, or as the texts given.
class MadeLines : public LineSource {
public:
    struct Line {
        std::string pattern;
        std::int64_t length;
    };
    MadeLines() = default;
    explicit MadeLines(std::vector<Line> lines)
        : lines_(std::move(lines))
    {
    }
    void setTexts(std::vector<std::string> texts) { texts_ = std::move(texts); }

    int lineCount() const override { return int(lines_.size()); }
    std::int64_t unitCount(int index) const override
    {
        return index >= 0 && index < lineCount() ? lines_[std::size_t(index)].length : 0;
    }
    std::int64_t maxUnitCount() const override
    {
        std::int64_t longest = 0;
        for (const Line& line : lines_)
            longest = std::max(longest, line.length);
        return longest;
    }
    void readUnits(
        int index, std::int64_t from, std::int64_t count, std::string& out) const override
    {
        out.clear();
        const std::int64_t end = std::min(from + count, unitCount(index));
        const std::string& p = lines_[std::size_t(index)].pattern;
        for (std::int64_t i = std::max<std::int64_t>(from, 0); i < end; ++i)
            out += p[std::size_t(i % std::int64_t(p.size()))];
        read += std::int64_t(out.size());
    }
    std::string_view unitText(unsigned char unit) const override
    {
        return texts_.empty() ? LineSource::unitText(unit)
                              : std::string_view(texts_[unit % texts_.size()]);
    }
    // The lines as plain text, for a pane of its own.
    std::vector<std::string> materialised() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < lineCount(); ++i)
            out.push_back(text(i));
        return out;
    }
    void replace(int first, int removed, std::vector<Line> lines, std::int64_t unchanged = 0)
    {
        lines_.erase(lines_.begin() + first, lines_.begin() + first + removed);
        lines_.insert(lines_.begin() + first, lines.begin(), lines.end());
        notifyReplaced(first, removed, int(lines.size()), unchanged);
    }
    // Units read so far; a long line is read on several threads at once.
    mutable std::atomic<std::int64_t> read {0};

private:
    std::vector<Line> lines_;
    std::vector<std::string> texts_;
};

// Unit texts of varying length, as decimal codes have: byte b reads as
// texts[b % 3].
const std::vector<std::string> DecLike {" 7", " 72", " 255"};

// The width of a text as the pane lays it out: each character's advance,
// without kerning.
double WidthOf(const QFont& font, std::string_view text)
{
    QFont f = font;
    f.setKerning(false);
    const QFontMetricsF metrics(f);
    double w = 0;
    for (const char c : text)
        w += std::round(metrics.horizontalAdvance(QChar(c)) * 64) / 64;
    return w;
}

// The rightmost column of the image that holds anything but the background.
int Rightmost(const QImage& image, QRgb background)
{
    int r = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                r = std::max(r, x);
    return r;
}

// Rows of the pane's image that hold any pixel other than the background.
std::vector<int> inkedRows(const QImage& image, QRgb background)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                rows.push_back(y);
                break;
            }
    return rows;
}

}  // namespace

class OutputPaneTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keepsLinesExactly();
    void appendKeepsOneLine();
    void typingChangesNothing();
    void tabMovesFocus();
    void saveWritesEveryLineWithCrLf_data();
    void saveWritesEveryLineWithCrLf();
    void saveLargeOutputExactly();
    void saveFailureThrows();
    void drawsOnBackgroundAndControlBytesStayInTheirRow();
    void noTintAfterTheLinesAboveTheMark();
    void controlBytesAreDrawnAtTheTextsSize();
    void mouseSelectsAcrossLines();
    void shiftArrowsSelectAndCtrlCCopies();
    void keysMoveTheCaret_data();
    void keysMoveTheCaret();
    void ctrlASelectsEverythingAsRealCharacters();
    void keyboardScrolls();
    void longLineGetsHorizontalRange();
    void sourceIsShownCopiedAndSaved();
    void replacementsReadOnlyWhatChanged();
    void anEditNearTheEndOfALongLineReadsOnlyTheEnd();
    void appendTakesOverSourceLines();
    void sourceGoneLeavesThePaneEmpty();
    void longLineEndIsReachable_data();
    void longLineEndIsReachable();
    void visibleSliceLooksLikeAShortLine_data();
    void visibleSliceLooksLikeAShortLine();
    void horizontalRangeFollowsEveryReplacement();
    void selectionAndCopyOverALongLine();
    void doubleAndTripleClickSelect_data();
    void doubleAndTripleClickSelect();
    void dragAfterDoubleClickGrowsByWholeCodes_data();
    void dragAfterDoubleClickGrowsByWholeCodes();
    void autoScrollGrowsWithTheDistance();
    void contextMenuCopiesAndSelectsAll_data();
    void contextMenuCopiesAndSelectsAll();

private:
    void fill(const Lines& lines) { pane_->setLines(lines); }
    QPoint pointAt(int line, int x) const;
    std::unique_ptr<QWidget> window_;
    OutputPane* pane_ = nullptr;
    QWidget* other_ = nullptr;
};

void OutputPaneTest::init()
{
    pane_ = new OutputPane;
    QPalette palette = pane_->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    pane_->setPalette(palette);
    QVERIFY(ShowInPaneWindow(pane_, window_, other_));
}

void OutputPaneTest::cleanup()
{
    window_.reset();
}

QPoint OutputPaneTest::pointAt(int line, int x) const
{
    const int height = pane_->fontMetrics().lineSpacing();
    return QPoint(x, 2 + line * height + height / 2);
}

void OutputPaneTest::keepsLinesExactly()
{
    const Lines lines {std::string("\0a\r\nb\r", 6), "", "\xff\x98\x7f", std::string(1, '\0')};
    fill(lines);
    QCOMPARE(pane_->lines().count(), 4);
    QCOMPARE(LinesOf(*pane_), lines);
    pane_->lines().clear();
    QCOMPARE(pane_->lines().count(), 0);
}

void OutputPaneTest::appendKeepsOneLine()
{
    pane_->lines().append("first");
    pane_->lines().append(std::string("\r\n\0", 3));
    QCOMPARE(LinesOf(*pane_), (Lines {"first", std::string("\r\n\0", 3)}));
}

void OutputPaneTest::typingChangesNothing()
{
    fill({" 72"});
    QTest::keyClicks(pane_, "abc");
    QTest::keyClick(pane_, Qt::Key_Return);
    QTest::keyClick(pane_, Qt::Key_Delete);
    QTest::keyClick(pane_, Qt::Key_Backspace);
    QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(LinesOf(*pane_), Lines {" 72"});
}

void OutputPaneTest::tabMovesFocus()
{
    QTest::keyClick(pane_, Qt::Key_Tab);
    QVERIFY(other_->hasFocus());
}

void OutputPaneTest::saveWritesEveryLineWithCrLf_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two code lines") << QList<QByteArray> {" 72", " 105"}
                                    << QByteArray("\x20\x37\x32\x0d\x0a\x20\x31\x30\x35\x0d\x0a");
    QTest::newRow("empty pane writes nothing") << QList<QByteArray> {} << QByteArray();
    QTest::newRow("one empty line") << QList<QByteArray> {""} << QByteArray("\r\n");
    QTest::newRow("control bytes byte for byte")
        << QList<QByteArray> {QByteArray("\0\r\n\x98", 4)} << QByteArray("\0\r\n\x98\r\n", 6);
}

void OutputPaneTest::saveWritesEveryLineWithCrLf()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, bytes);
    Lines own;
    for (const QByteArray& l : lines)
        own.push_back(l.toStdString());
    fill(own);
    QCOMPARE(Saved(*pane_), bytes);
}

// More than one buffer's worth, so that the chunk boundaries are crossed.
void OutputPaneTest::saveLargeOutputExactly()
{
    Lines lines;
    QByteArray expected;
    for (int i = 0; i < 200000; ++i) {
        std::string l(std::size_t(i % 90), char('0' + i % 10));
        expected += QByteArray::fromStdString(l) + "\r\n";
        lines.push_back(std::move(l));
    }
    fill(lines);
    const QByteArray actual = Saved(*pane_);
    QVERIFY(actual.size() > (8 << 20));
    QVERIFY(actual == expected);
}

void OutputPaneTest::saveFailureThrows()
{
    fill({"a"});
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QVERIFY_THROWS_EXCEPTION(FileError, disk::SaveToFile(pane_->shownLines(), readOnly));
}

void OutputPaneTest::drawsOnBackgroundAndControlBytesStayInTheirRow()
{
    fill({std::string("a\nb\rc\0d", 7)});
    const QImage image = pane_->viewport()->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), black);
    const std::vector<int> rows = inkedRows(image, black);
    QVERIFY(!rows.empty());
    // Everything drawn lies within the first line's height.
    QVERIFY2(rows.back() < 2 + pane_->fontMetrics().lineSpacing(),
        qPrintable(QString::number(rows.back())));
    // And the control bytes are drawn, not dropped: the ink reaches further
    // right than the four letters alone would.
    pane_->setLines({"abcd"});
    const QImage letters = pane_->viewport()->grab().toImage();
    auto rightmost = [black](const QImage& img) {
        int r = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != black)
                    r = std::max(r, x);
        return r;
    };
    QVERIFY(rightmost(image) > rightmost(letters));
}

// Only the marked units and the breaks within the mark are tinted: nothing
// after the ends of the lines above or below it.
void OutputPaneTest::noTintAfterTheLinesAboveTheMark()
{
    Lines lines;
    for (int i = 1; i <= 8; ++i)
        lines.push_back("l0" + std::to_string(i) + (i % 3 == 0 ? " alpha beta gamma" : " alpha"));
    fill(lines);
    pane_->setMarked({4, 0}, {4, 1});
    const QImage image = pane_->viewport()->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    const int height = pane_->fontMetrics().lineSpacing();
    const int space = pane_->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    auto tintedAfterEnd = [&](int line) {
        const QRectF end = pane_->unitRect(line, std::int64_t(lines[std::size_t(line)].size()));
        int tinted = 0;
        for (int y = int(end.top()) + 1; y < int(end.top()) + height - 1; ++y)
            for (int x = int(std::ceil(end.left())) + 1; x < int(end.left()) + 2 * space + 2; ++x)
                if (x < image.width() && image.pixel(x, y) != black)
                    ++tinted;
        return tinted;
    };
    for (int line = 0; line < 8; ++line)
        QVERIFY2(tintedAfterEnd(line) == 0,
            qPrintable(QStringLiteral("%1 tinted pixels after the end of line %2")
                           .arg(tintedAfterEnd(line))
                           .arg(line + 1)));
    // The mark itself shows.
    const QRectF marked = pane_->unitRect(4, 0);
    QVERIFY(image.pixel(int(marked.left()) + 1, int(marked.top()) + 1) != black);
    // A mark over lines tints the breaks within it, and no other.
    pane_->setMarked({2, 3}, {5, 2});
    const QImage over = pane_->viewport()->grab().toImage();
    auto breakTinted = [&](int line) {
        const QRectF end = pane_->unitRect(line, std::int64_t(lines[std::size_t(line)].size()));
        return over.pixel(int(std::ceil(end.left())) + 1, int(end.top()) + 1) != black;
    };
    for (int line = 0; line < 8; ++line)
        QCOMPARE(breakTinted(line), line >= 2 && line < 5);
}

// A control byte is a box the height of the line with its abbreviation in
// it, one unit wide as the layout measures it: the caret and the selection
// step over it as over any character.
void OutputPaneTest::controlBytesAreDrawnAtTheTextsSize()
{
    const std::string controls("\x00\x01\x1b\x7f\x98", 5);
    fill({controls, "M"});
    const QImage image = pane_->viewport()->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    const int height = pane_->fontMetrics().lineSpacing();
    const QRectF letter = pane_->unitRect(1, 0);
    std::vector<QImage> drawn;
    for (int i = 0; i < 5; ++i) {
        const QRect box = pane_->unitRect(0, i).toAlignedRect();
        QVERIFY2(box.width() >= letter.width(),
            qPrintable(QStringLiteral("byte %1 is %2 px wide, M %3")
                           .arg(i)
                           .arg(box.width())
                           .arg(letter.width())));
        int top = INT_MAX, bottom = -1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (image.pixel(x, y) != black) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        QVERIFY2(bottom - top + 1 >= height * 2 / 3,
            qPrintable(QStringLiteral("byte %1 is drawn %2 px high in a line of %3")
                           .arg(i)
                           .arg(bottom - top + 1)
                           .arg(height)));
        drawn.push_back(image.copy(box.adjusted(2, 2, -2, -2)));
    }
    // Each reads differently.
    for (std::size_t a = 0; a < drawn.size(); ++a)
        for (std::size_t b = a + 1; b < drawn.size(); ++b)
            QVERIFY2(drawn[a] != drawn[b],
                qPrintable(QStringLiteral("bytes %1 and %2 look the same").arg(a).arg(b)));
    // One character each: three steps select three of them.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QString(QChar(0)) + QChar(1) + QChar(0x1b));
}

void OutputPaneTest::mouseSelectsAcrossLines()
{
    fill({"abc", "def", "ghi"});
    QWidget* view = pane_->viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pointAt(0, 1));
    QTest::mouseMove(view, pointAt(1, view->width() - 2));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, pointAt(1, view->width() - 2));
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\ndef"));
    // Shift+click extends the same selection.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, pointAt(2, view->width() - 2));
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\ndef\nghi"));
    // A plain click drops it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, pointAt(1, 1));
    QCOMPARE(pane_->selectedText(), QString());
}

void OutputPaneTest::shiftArrowsSelectAndCtrlCCopies()
{
    fill({"abc", "def"});
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, 1));
    QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pane_, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\nde"));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc\nde"));
    // Shift+End, then an arrow without Shift drops the selection.
    QTest::keyClick(pane_, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\ndef"));
    QTest::keyClick(pane_, Qt::Key_Left);
    QCOMPARE(pane_->selectedText(), QString());
}

void OutputPaneTest::keysMoveTheCaret_data()
{
    QTest::addColumn<QString>("to");  // keys that put the caret in place
    QTest::addColumn<QString>("keys");  // pressed with Shift, to show where it went
    QTest::addColumn<QString>("selection");
    auto row = [](const char* name, const char* to, const char* keys, const char* selection) {
        QTest::newRow(name) << QString(to) << QString(keys) << QString(selection);
    };
    // In "abc\ndef".
    row("Left at a line start goes to the line before's end", "Ctrl+Home, Down", "Left", "\n");
    row("Right at a line end goes to the next line", "Ctrl+Home, End", "Right", "\n");
    row("Left at the very start stays", "Ctrl+Home", "Left", "");
    row("Right at the very end stays", "Ctrl+End", "Right", "");
    row("Down on the last line stays", "Ctrl+End", "Down", "");
    row("Up keeps the column", "Ctrl+End", "Up", "\ndef");
    row("Home", "Ctrl+End", "Home", "def");
    row("Ctrl+Home", "Ctrl+End", "Ctrl+Home", "abc\ndef");
    row("End", "Ctrl+Home, Right", "End", "bc");
    row("Ctrl+End", "Ctrl+Home, Right", "Ctrl+End", "bc\ndef");
}

// Each key of the caret, shown by the selection Shift makes with it.
void OutputPaneTest::keysMoveTheCaret()
{
    QFETCH(QString, to);
    QFETCH(QString, keys);
    QFETCH(QString, selection);
    fill({"abc", "def"});
    const auto press = [&](const QString& sequence, Qt::KeyboardModifiers extra) {
        const QKeySequence keySequence = QKeySequence::fromString(sequence);
        for (int i = 0; i < keySequence.count(); ++i)
            QTest::keyClick(
                pane_, keySequence[i].key(), keySequence[i].keyboardModifiers() | extra);
    };
    press(to, Qt::NoModifier);
    QCOMPARE(pane_->selectedText(), QString());
    press(keys, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), selection);
}

void OutputPaneTest::ctrlASelectsEverythingAsRealCharacters()
{
    fill({std::string("\0\xc0", 2), "\r\x98\xa0"});
    QTest::keyClick(pane_, Qt::Key_A, Qt::ControlModifier);
    const QString expected =
        QString(QChar(0)) + QStringLiteral("А\n\r") + QChar(0x98) + QChar(0xA0);
    QCOMPARE(pane_->selectedText(), expected);
    pane_->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void OutputPaneTest::keyboardScrolls()
{
    Lines lines;
    for (int i = 0; i < 1000; ++i)
        lines.push_back(std::to_string(i));
    fill(lines);
    QScrollBar* v = pane_->verticalScrollBar();
    QCOMPARE(v->value(), 0);
    QTest::keyClick(pane_, Qt::Key_PageDown);
    QVERIFY(v->value() > 0);
    QTest::keyClick(pane_, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v->value(), v->maximum());
    QVERIFY(v->maximum() > 900);
    QTest::keyClick(pane_, Qt::Key_Up);
    QTest::keyClick(pane_, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(v->value(), 0);
}

void OutputPaneTest::longLineGetsHorizontalRange()
{
    fill({"short"});
    QCOMPARE(pane_->horizontalScrollBar()->maximum(), 0);
    fill({"short", std::string(2000, '8')});
    QScrollBar* h = pane_->horizontalScrollBar();
    QVERIFY(h->maximum() > 2000 * pane_->fontMetrics().horizontalAdvance('8') / 2);
    QTest::keyClick(pane_, Qt::Key_Down);
    QTest::keyClick(pane_, Qt::Key_End);
    QVERIFY(h->value() > 0);
    QTest::keyClick(pane_, Qt::Key_Home);
    QCOMPARE(h->value(), 0);
}

void OutputPaneTest::sourceIsShownCopiedAndSaved()
{
    MadeLines source({{"line 0", 6}, {"line 1", 6}, {"line 2", 6}});
    pane_->showSource(&source);
    QCOMPARE(LinesOf(*pane_), (Lines {"line 0", "line 1", "line 2"}));
    pane_->selectAll();
    QCOMPARE(pane_->selectedText(), QStringLiteral("line 0\nline 1\nline 2"));
    QCOMPARE(Saved(*pane_), QByteArray("line 0\r\nline 1\r\nline 2\r\n"));
    const QImage image = pane_->viewport()->grab().toImage();
    QVERIFY(!inkedRows(image, qRgb(0, 0, 0)).empty());
    pane_->setLines({"own"});
    QCOMPARE(LinesOf(*pane_), Lines {"own"});
}

// A replacement reads only the lines it brought, and drawing only the lines
// in sight.
void OutputPaneTest::replacementsReadOnlyWhatChanged()
{
    std::vector<MadeLines::Line> many(100000, MadeLines::Line {"codes ", 40});
    MadeLines source(many);
    pane_->showSource(&source);
    pane_->viewport()->grab();
    source.read = 0;
    source.replace(50000, 1, {{"x", 7}, {"y", 9}});
    QCOMPARE(pane_->lines().count(), 100001);
    QVERIFY2(source.read <= 16, qPrintable(QString::number(source.read.load())));
    source.read = 0;
    pane_->viewport()->grab();
    QVERIFY(source.read > 0);
    QVERIFY2(source.read < 200 * 40, qPrintable(QString::number(source.read.load())));
}

// Told how much of a long line an edit left as it was, the pane reads only
// the rest, and its range and end are still those of the whole new line.
void OutputPaneTest::anEditNearTheEndOfALongLineReadsOnlyTheEnd()
{
    const std::int64_t length = std::int64_t(1) << 24;
    MadeLines source({{"abc", length}, {"short", 5}});
    source.setTexts(DecLike);
    pane_->showSource(&source);
    source.read = 0;
    source.replace(0, 1, {{"abc", length + 2}}, length - 1);
    QVERIFY2(source.read < 3 * 4096, qPrintable(QString::number(source.read.load())));

    OutputPane fresh;
    fresh.resize(pane_->size());
    MadeLines same({{"abc", length + 2}, {"short", 5}});
    same.setTexts(DecLike);
    fresh.showSource(&same);
    fresh.show();
    QCOMPARE(pane_->horizontalScrollBar()->maximum(), fresh.horizontalScrollBar()->maximum());
    QTest::keyClick(pane_, Qt::Key_End);
    QTest::keyClick(&fresh, Qt::Key_End);
    QCOMPARE(pane_->horizontalOffset(), fresh.horizontalOffset());
    QTest::keyClick(pane_, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QStringLiteral("7"));  // the last unit is a "c", " 7"
}

void OutputPaneTest::appendTakesOverSourceLines()
{
    MadeLines source({{"line 0", 6}, {"line 1", 6}});
    pane_->showSource(&source);
    pane_->lines().append("more");
    source.replace(0, 2, {});  // the pane no longer follows it
    QCOMPARE(LinesOf(*pane_), (Lines {"line 0", "line 1", "more"}));
}

void OutputPaneTest::sourceGoneLeavesThePaneEmpty()
{
    auto source = std::make_unique<MadeLines>(std::vector<MadeLines::Line> {{"abc", 3}});
    pane_->showSource(source.get());
    QCOMPARE(pane_->lines().count(), 1);
    source.reset();
    QCOMPARE(pane_->lines().count(), 0);
    pane_->viewport()->grab();
    pane_->lines().append("after");
    QCOMPARE(LinesOf(*pane_), Lines {"after"});
}

// End reaches the end of a long line, and so does the scroll bar's last
// step, also on lines wider than the scroll bar's range; the end is drawn
// there.
void OutputPaneTest::longLineEndIsReachable_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<bool>("decLike");
    QTest::newRow("200 thousand bytes") << QByteArray("m") << qint64(200000) << false;
    QTest::newRow("wider than the scroll range") << QByteArray("W") << (qint64(1) << 28) << false;
    QTest::newRow("codes of three lengths, scaled")
        << QByteArray("abca") << (qint64(1) << 27) << true;
}

void OutputPaneTest::longLineEndIsReachable()
{
    QFETCH(QByteArray, pattern);
    QFETCH(qint64, units);
    QFETCH(bool, decLike);
    MadeLines source({{"short", 5}, {pattern.toStdString(), units}});
    std::string period;
    if (decLike) {
        source.setTexts(DecLike);
        for (const char c : pattern)
            period += DecLike[(unsigned char)c % 3];
    } else {
        period = pattern.toStdString();
    }
    pane_->showSource(&source);
    const double end = WidthOf(pane_->font(), period) * double(units / pattern.size());
    QScrollBar* h = pane_->horizontalScrollBar();
    const int view = pane_->viewport()->width();

    QTest::keyClick(pane_, Qt::Key_End, Qt::ControlModifier);
    auto endOnScreen = [&] { return 2 + end - double(pane_->horizontalOffset()); };
    QVERIFY2(endOnScreen() >= 0 && endOnScreen() <= view,
        qPrintable(QString("end at %1 of %2").arg(endOnScreen()).arg(view)));
    // The end is drawn: ink just before it, none after it.
    const QImage image = pane_->viewport()->grab().toImage();
    const int ink = Rightmost(image.copy(0, 0, image.width() - 4, image.height()), qRgb(0, 0, 0));
    QVERIFY2(std::abs(ink - endOnScreen()) < 4,
        qPrintable(QString("ink to %1, end at %2").arg(ink).arg(endOnScreen())));

    h->setValue(0);
    QCOMPARE(pane_->horizontalOffset(), 0);
    h->setValue(h->maximum());
    QVERIFY(endOnScreen() >= 0 && endOnScreen() <= view);
    if (end > double(INT_MAX))
        QVERIFY(double(h->maximum()) < end / 2);  // moved in steps of several pixels
    // And a step back from the end moves, by less than a page.
    const std::int64_t before = pane_->horizontalOffset();
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QVERIFY(pane_->horizontalOffset() < before);
    QVERIFY(before - pane_->horizontalOffset() <= view);
}

// Drawn at any offset, a long line looks exactly like its units from there
// on drawn as a short line of their own.
void OutputPaneTest::visibleSliceLooksLikeAShortLine_data()
{
    QTest::addColumn<qint64>("prefix");
    QTest::addColumn<bool>("decLike");
    QTest::newRow("bytes after 64 others") << qint64(64) << false;
    QTest::newRow("bytes after 16 million others") << (qint64(1) << 24) << false;
    QTest::newRow("codes after 64 units") << qint64(64) << true;
    QTest::newRow("codes after a million units") << (qint64(1) << 20) << true;
}

void OutputPaneTest::visibleSliceLooksLikeAShortLine()
{
    QFETCH(qint64, prefix);
    QFETCH(bool, decLike);
    // The prefix is of one unit, a multiple of 64 of them, so that its
    // width is a whole number of pixels.
    const std::string tail = "Hello, \xec\xe8\xf0 0123456789 abcdefghijklmnopqrstuvwxyz WWWW iiii";
    MadeLines shortLine({{tail, std::int64_t(tail.size()) * 4}});
    // One line: the prefix, then the tail four times.
    class Joined : public MadeLines {
    public:
        Joined(std::int64_t prefix, std::string tail)
            : prefix_(prefix)
            , tail_(std::move(tail))
        {
        }
        int lineCount() const override { return 1; }
        std::int64_t unitCount(int) const override
        {
            return prefix_ + 4 * std::int64_t(tail_.size());
        }
        std::int64_t maxUnitCount() const override { return unitCount(0); }
        void readUnits(int, std::int64_t from, std::int64_t count, std::string& out) const override
        {
            out.clear();
            for (std::int64_t i = from; i < std::min(from + count, unitCount(0)); ++i)
                out += i < prefix_ ? 'a'
                                   : tail_[std::size_t((i - prefix_) % std::int64_t(tail_.size()))];
            read += std::int64_t(out.size());
        }

    private:
        std::int64_t prefix_;
        std::string tail_;
    };
    Joined joined(prefix, tail);
    if (decLike) {
        joined.setTexts(DecLike);
        shortLine.setTexts(DecLike);
    }
    other_->setFocus();  // no caret in either picture
    pane_->showSource(&shortLine);
    pane_->horizontalScrollBar()->setValue(0);
    const QImage expected = pane_->viewport()->grab().toImage();

    pane_->showSource(&joined);
    const std::string unit = decLike ? DecLike['a' % 3] : std::string("a");
    const double offset = WidthOf(pane_->font(), unit) * double(prefix);
    QCOMPARE(offset, std::round(offset));
    pane_->horizontalScrollBar()->setValue(int(offset));
    QCOMPARE(pane_->horizontalOffset(), std::int64_t(offset));
    joined.read = 0;
    const QImage actual = pane_->viewport()->grab().toImage();
    // Left of the margin lies the end of the unit before, in one picture only.
    QVERIFY(actual.copy(2, 0, actual.width() - 2, actual.height())
        == expected.copy(2, 0, expected.width() - 2, expected.height()));
    // Only about what is in sight was read.
    QVERIFY2(joined.read < 3 * 4096, qPrintable(QString::number(joined.read.load())));
}

// The horizontal range after any replacement is the one a fresh pane gets
// for the same lines: the widest line in pixels, which need not be the
// longest in bytes.
void OutputPaneTest::horizontalRangeFollowsEveryReplacement()
{
    pane_->setFixedSize(380, 200);
    OutputPane fresh;
    fresh.setFixedSize(380, 200);
    fresh.show();
    MadeLines source({{"i", 300}, {"W", 120}, {"x", 10}});
    pane_->showSource(&source);
    auto check = [&](const char* what) {
        fresh.setLines(source.materialised());
        QVERIFY2(pane_->horizontalScrollBar()->maximum() == fresh.horizontalScrollBar()->maximum(),
            qPrintable(QString("%1: %2, fresh %3")
                           .arg(what)
                           .arg(pane_->horizontalScrollBar()->maximum())
                           .arg(fresh.horizontalScrollBar()->maximum())));
        QVERIFY2(pane_->horizontalScrollBar()->maximum() > 0, what);
    };
    check("start");
    source.replace(1, 1, {{"W", 119}});
    check("the widest narrowed");
    source.replace(1, 1, {});
    check("the widest gone");
    source.replace(0, 0, std::vector<MadeLines::Line>(5000, {"ab", 40}));
    check("many lines before");
    source.replace(4000, 1001, {{"W", 400}});
    check("lines across blocks replaced by a wider one");
    source.replace(4000, 1, {{"W", 60}, {"i", 20}});
    check("it narrowed and split");
    source.replace(2, 3000, {});
    check("thousands gone");
    std::vector<MadeLines::Line> text(70000, {"ab", 30});
    text[69999] = {"W", 70};
    source.replace(0, source.lineCount(), text);
    check("a new text as a whole");
}

void OutputPaneTest::selectionAndCopyOverALongLine()
{
    MadeLines source({{"abc", 300000}, {"next", 4}});
    source.setTexts(DecLike);
    pane_->showSource(&source);
    const std::string text = source.text(0);
    QCOMPARE(text.size(), std::size_t(900000));
    // Shift+End from the start selects the whole line, copied whole.
    QTest::keyClick(pane_, Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(pane_->selectedText() == QString::fromLatin1(text.data(), qsizetype(text.size())));
    pane_->copy();
    QCOMPARE(QGuiApplication::clipboard()->text().size(), qsizetype(text.size()));
    // A click far along puts the caret on the character under it.
    QScrollBar* h = pane_->horizontalScrollBar();
    h->setValue(h->maximum() / 2);
    const int clickX = 101;
    const double target = double(pane_->horizontalOffset()) + clickX - 2;
    const QFont font = pane_->font();
    const double period = WidthOf(font, " 7 72 255");
    std::int64_t column = std::int64_t(target / period) * 9;
    double x = double(column / 9) * period;
    while (x + WidthOf(font, text.substr(std::size_t(column), 1)) / 2 <= target)
        x += WidthOf(font, text.substr(std::size_t(column++), 1));
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, clickX));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QString::fromLatin1(text.substr(std::size_t(column), 5)));
    // Across the break into the next line.
    QTest::keyClick(pane_, Qt::Key_End);
    QTest::keyClick(pane_, Qt::Key_Left);
    QTest::keyClick(pane_, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QStringLiteral("7\n 255 255 7 255"));
}

// The context menu: "Копировать" while something is selected, "Выделить
// все" always; each does what the keys do.
void OutputPaneTest::contextMenuCopiesAndSelectsAll_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("selection");
    QTest::newRow("copy the selection")
        << true << QStringLiteral("Копировать") << QStringLiteral("ab") << QStringLiteral("ab");
    QTest::newRow("select all without a selection")
        << false << QStringLiteral("Выделить всё") << QString() << QStringLiteral("abc\ndef");
    QTest::newRow("select all over a selection")
        << true << QStringLiteral("Выделить всё") << QString() << QStringLiteral("abc\ndef");
}

void OutputPaneTest::contextMenuCopiesAndSelectsAll()
{
    QFETCH(bool, selected);
    QFETCH(QString, action);
    QFETCH(QString, clipboard);
    QFETCH(QString, selection);
    fill({"abc", "def"});
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, 1));
    if (selected) {
        QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
    }
    QGuiApplication::clipboard()->clear();
    QStringList seen;
    bool copyEnabled = !selected;
    QTimer::singleShot(0, pane_, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Each item shows its keys after a tab.
        for (QAction* a : menu->actions()) {
            seen << a->text();
            if (a->text().startsWith(QStringLiteral("Копировать\t")))
                copyEnabled = a->isEnabled();
        }
        for (QAction* a : menu->actions())
            if (a->text().section(u'\t', 0, 0) == action)
                a->trigger();
        menu->close();
    });
    const QPoint at = pointAt(0, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane_->viewport()->mapToGlobal(at));
    QApplication::sendEvent(pane_->viewport(), &event);
    QCOMPARE(seen,
        (QStringList {
            QStringLiteral("Копировать\tCtrl+C"), QStringLiteral("Выделить всё\tCtrl+A")}));
    QCOMPARE(copyEnabled, selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(pane_->selectedText(), selection);
}

// A double click selects the code under the pointer, as a word (the space
// before it is a word of its own); a triple click its whole line.
void OutputPaneTest::doubleAndTripleClickSelect_data()
{
    QTest::addColumn<int>("x");  // in characters of the first line
    QTest::addColumn<bool>("triple");
    QTest::addColumn<QString>("selection");
    QTest::newRow("a code") << 5 << false << "105";
    QTest::newRow("the first code") << 1 << false << "72";
    QTest::newRow("the space before a code") << 3 << false << " ";
    QTest::newRow("past the line end") << 40 << false << "32";
    QTest::newRow("a triple click") << 5 << true << " 72 105 32\n";
}

void OutputPaneTest::doubleAndTripleClickSelect()
{
    QFETCH(int, x);
    QFETCH(bool, triple);
    QFETCH(QString, selection);
    fill({" 72 105 32", " 1"});
    // Just inside character x of the line.
    const QString line = QStringLiteral(" 72 105 32");
    const QPoint at = pointAt(0, 3 + pane_->fontMetrics().horizontalAdvance(line.left(x)));
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(pane_->viewport(), Qt::LeftButton, {}, at);
    if (triple)
        QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(pane_->selectedText(), selection);
}

// A drag with the button of a double click held grows the selection by
// whole codes, the first one always in; of a triple click, by whole lines.
void OutputPaneTest::dragAfterDoubleClickGrowsByWholeCodes_data()
{
    QTest::addColumn<int>("from");  // in characters of the first line
    QTest::addColumn<int>("toLine");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("triple");
    QTest::addColumn<QString>("selection");
    QTest::newRow("on to a later code") << 1 << 0 << 5 << false << "72 105";
    QTest::newRow("back to an earlier code") << 5 << 0 << 1 << false << "72 105";
    QTest::newRow("within the first code") << 1 << 0 << 2 << false << "72";
    QTest::newRow("lines on to the next") << 5 << 1 << 1 << true << " 72 105 32\n 1";
}

void OutputPaneTest::dragAfterDoubleClickGrowsByWholeCodes()
{
    QFETCH(int, from);
    QFETCH(int, toLine);
    QFETCH(int, to);
    QFETCH(bool, triple);
    QFETCH(QString, selection);
    fill({" 72 105 32", " 1"});
    const QString line = QStringLiteral(" 72 105 32");
    auto at = [&](int l, int x) {
        return pointAt(l, 3 + pane_->fontMetrics().horizontalAdvance(line.left(x)));
    };
    QWidget* vp = pane_->viewport();
    const auto send = [vp](QEvent::Type type, QPoint p, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, vp->mapToGlobal(p), button, buttons, {});
        QApplication::sendEvent(vp, &e);
    };
    QTest::mouseClick(vp, Qt::LeftButton, {}, at(0, from));
    send(QEvent::MouseButtonDblClick, at(0, from), Qt::LeftButton, Qt::LeftButton);
    if (triple) {
        send(QEvent::MouseButtonRelease, at(0, from), Qt::LeftButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, at(0, from), Qt::LeftButton, Qt::LeftButton);
    }
    send(QEvent::MouseMove, at(toLine, to), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(toLine, to), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(pane_->selectedText(), selection);
}

// PageDown brings the line cut off at the bottom to the top, and the caret
// with the view; PageUp goes back.
// Dragging past the bottom edge scrolls on while the mouse rests there, the
// faster the farther it is, and stops once it is back inside.
void OutputPaneTest::autoScrollGrowsWithTheDistance()
{
    fill(Lines(5000, " 72"));
    QWidget* vp = pane_->viewport();
    QScrollBar* v = pane_->verticalScrollBar();
    const auto scrolledIn = [&](int below) {
        v->setValue(0);
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(vp, QPoint(10, vp->height() + below));
        const int atMove = v->value();
        QTest::qWait(400);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, vp->height() + below));
        return v->value() - atMove;
    };
    const int near = scrolledIn(2);
    const int far = scrolledIn(60);
    QVERIFY2(near > 0, "no scrolling while the mouse rests past the edge");
    QVERIFY2(
        far > 4 * near, qPrintable(QStringLiteral("%1 lines near, %2 far").arg(near).arg(far)));
    QVERIFY(pane_->hasSelection());
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(vp, QPoint(10, vp->height() + 60));
    QTest::mouseMove(vp, QPoint(10, 20));
    const int stopped = v->value();
    QTest::qWait(200);
    QCOMPARE(v->value(), stopped);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, 20));
}

QTEST_MAIN(OutputPaneTest)
#include "tst_outputpane.moc"
