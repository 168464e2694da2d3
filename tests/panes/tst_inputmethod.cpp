// SPDX-License-Identifier: MIT
// What an input method composes in the input pane, and tabs drawn to their
// stops: both move the text after them, so both are checked where the pane
// draws it, clicks in it and puts its caret.
#include "testmain.h"
#include "tests/support/panewindow.h"

#include "layout/fontwidths.h"
#include "panes/inputpane.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Attributes = QList<QInputMethodEvent::Attribute>;

// Puts the caret at a position with nothing selected. Positions count a line break as one,
// whatever bytes() writes for it: in "ab\ncd" the c is at 3.
void Load(InputPane& pane, const QByteArray& bytes, std::int64_t caret)
{
    pane.LoadFromFile(TextBuffer::fromFileBytes(bytes.toStdString()));
    pane.setSelection(caret, caret);
}

// sendEvent returns once the event has been handled, so it may live on the stack. The event
// carries no commit text; the tests end a composition with an empty preedit and no attributes.
void SendPreedit(InputPane& pane, const QString& preedit, const Attributes& attributes)
{
    QInputMethodEvent e(preedit, attributes);
    QApplication::sendEvent(&pane, &e);
}

QInputMethodEvent::Attribute Format(int start, int length, const QTextCharFormat& format)
{
    return {QInputMethodEvent::TextFormat, start, length, format};
}

// Says outright that there is no underline: a preedit with no format at all is expected to be
// underlined, which would spoil a comparison with plain text.
QTextCharFormat Plain()
{
    QTextCharFormat f;
    f.setFontUnderline(false);
    return f;
}

// The row of line 0 as drawn, from the viewport.
QImage FirstRow(InputPane& pane)
{
    const int height = QFontMetricsF(FontWidths::Prepared(pane.font())).lineSpacing();
    return pane.viewport()
        ->grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(0, 4, pane.viewport()->width(), height);
}

int DarkIn(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// Counts pixels whose grays lie more than 96 apart, so faint differences at the edges of letters
// pass: 255 against 200 is no difference, 255 against 100 is one. Only the area both images have
// is compared.
int Differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96;
    return n;
}

// Collects what the viewport is asked to paint.
class PaintSpy : public QObject {
public:
    // The spy sees what is painted from here on, in the coordinates of w, and adds up the regions
    // of the paint events.
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

}  // namespace

// QtTest runs init and cleanup around each test and each data row, so each starts with a new pane.
// Tests that compare pictures give the focus to other_, which keeps the caret out of them.
class InputMethodTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void preeditPushesTheRestOfTheLineRight();
    void preeditCaretIsWhereTheMethodPutsIt_data();
    void preeditCaretIsWhereTheMethodPutsIt();
    void preeditFormatsAreDrawn_data();
    void preeditFormatsAreDrawn();
    void clickElsewhereCommitsAndRepaintsTheLine();
    void preeditIsNeverText();

    void columnsAfterTabsLieOnStops_data();
    void columnsAfterTabsLieOnStops();
    void clickOnATabsRightHalfIsAfterIt();
    void upAndDownKeepTheGoalAcrossTabs_data();
    void upAndDownKeepTheGoalAcrossTabs();

private:
    std::unique_ptr<QWidget> window_;
    InputPane* pane_ = nullptr;
    QWidget* other_ = nullptr;
};

void InputMethodTest::init()
{
    pane_ = new InputPane;
    QVERIFY(ShowInPaneWindow(pane_, window_, other_));
}

void InputMethodTest::cleanup()
{
    window_.reset();
}

// Composing "WW" between abc and def draws the line as abcWWdef would be
// drawn; the caret (of the focus) is kept out of both pictures.
void InputMethodTest::preeditPushesTheRestOfTheLineRight()
{
    other_->setFocus();
    Load(*pane_, "abc def", 3);
    // A Cursor attribute of length 0 asks for no visible caret.
    SendPreedit(*pane_, QStringLiteral("WW"),
        {Format(0, 2, Plain()), {QInputMethodEvent::Cursor, 2, 0, {}}});
    const QImage composing = FirstRow(*pane_);
    InputPane committed;
    committed.resize(pane_->size());
    Load(committed, "abcWW def", 0);
    const QImage reference = FirstRow(committed);
    // Two blank pictures would match as well, so some ink is asked for first.
    QVERIFY(DarkIn(reference, reference.rect()) > 20);
    QVERIFY2(Differing(composing, reference) <= 4,
        qPrintable(QString::number(Differing(composing, reference))));
    // Without it, the line is the plain one.
    SendPreedit(*pane_, QString(), {});
    InputPane plain;
    plain.resize(pane_->size());
    Load(plain, "abc def", 0);
    QCOMPARE(Differing(FirstRow(*pane_), FirstRow(plain)), 0);
}

void InputMethodTest::preeditCaretIsWhereTheMethodPutsIt_data()
{
    QTest::addColumn<int>("cursor");  // -1: no Cursor attribute
    QTest::addColumn<int>("expected");  // characters of the preedit before the caret
    QTest::newRow("at its start") << 0 << 0;
    QTest::newRow("inside") << 1 << 1;
    QTest::newRow("at its end") << 3 << 3;
    QTest::newRow("none given: at its end") << -1 << 3;
}

// The caret's shift from its place before composing is held against the advance of the preedit's
// letters before it: cursor 1 in the three letters gives the width of the first one. The position
// in the text stays 1, as the preedit is not part of it.
void InputMethodTest::preeditCaretIsWhereTheMethodPutsIt()
{
    QFETCH(int, cursor);
    QFETCH(int, expected);
    Load(*pane_, "ab\ncd", 1);
    const QRect plain = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    Attributes attributes;
    if (cursor >= 0)
        attributes.append({QInputMethodEvent::Cursor, cursor, 1, {}});
    const QString preedit = QStringLiteral("жWi");
    SendPreedit(*pane_, preedit, attributes);
    const QRect caret = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const double advance = QFontMetricsF(FontWidths::Prepared(pane_->font()))
                               .horizontalAdvance(preedit.left(expected));
    QVERIFY2(std::abs(caret.left() - plain.left() - advance) <= 1.0,
        qPrintable(QStringLiteral("%1 %2 %3").arg(caret.left()).arg(plain.left()).arg(advance)));
    QCOMPARE(caret.top(), plain.top());
    QCOMPARE(pane_->caretPosition(), std::int64_t(1));
}

void InputMethodTest::preeditFormatsAreDrawn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("underline") << QStringLiteral("underline");
    QTest::newRow("wavy underline") << QStringLiteral("wavy");
    QTest::newRow("background") << QStringLiteral("background");
}

// Under the preedit, below the baseline where its letters leave the row
// blank, an underline is a row of dark pixels across it; a background
// fills it.
void InputMethodTest::preeditFormatsAreDrawn()
{
    QFETCH(QString, kind);
    other_->setFocus();
    Load(*pane_, "xx", 1);
    QTextCharFormat format;
    if (kind == u"underline")
        format.setFontUnderline(true);
    else if (kind == u"wavy")
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    else
        format.setBackground(Qt::black);
    const QString preedit = QStringLiteral("nnnn");
    const QFontMetricsF metrics(FontWidths::Prepared(pane_->font()));
    // Taken before composing, so this is where the preedit will start. The strip begins 2 px in
    // and ends about 1 px short, clear of the letters beside it: an advance of 40 gives 37 px.
    const int left = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() + 2;
    const int width = int(metrics.horizontalAdvance(preedit)) - 3;
    const QRect below(left, int(metrics.ascent()) + 1, width,
        int(metrics.lineSpacing()) - int(metrics.ascent()) - 1);
    SendPreedit(*pane_, preedit, {Format(0, 4, Plain())});
    // The strip has to be blank without a format, or the dark pixels counted next could come from
    // the letters.
    QCOMPARE(DarkIn(FirstRow(*pane_), below), 0);
    SendPreedit(*pane_, preedit, {Format(0, 4, format)});
    const QImage row = FirstRow(*pane_);
    int widest = 0;
    // The fullest single row counts, so a line one pixel thick is enough, while specks spread over
    // several rows don't add up. Of 37 px, 27 have to be dark.
    for (int y = below.top(); y <= below.bottom(); ++y)
        widest = std::max(widest, DarkIn(row, QRect(left, y, width, 1)));
    QVERIFY2(widest >= width * 3 / 4, qPrintable(QString::number(widest)));
    // No format at all still tells the preedit from the text: underlined.
    SendPreedit(*pane_, preedit, {});
    widest = 0;
    const QImage bare = FirstRow(*pane_);
    for (int y = below.top(); y <= below.bottom(); ++y)
        widest = std::max(widest, DarkIn(bare, QRect(left, y, width, 1)));
    QVERIFY(widest >= width * 3 / 4);
}

// With no input method running offscreen, the pane commits what shows
// itself, as a running one would on its commit(); the line it was on is
// painted again whole.
void InputMethodTest::clickElsewhereCommitsAndRepaintsTheLine()
{
    Load(*pane_, "abcdef\nsecond line", 3);
    SendPreedit(*pane_, QStringLiteral("Жx"), {Format(0, 2, Plain())});
    // Lets the paints of the composing happen before the spy is there, so that it holds only those
    // that come after.
    QApplication::processEvents();
    PaintSpy spy(pane_->viewport());
    const QRect second =
        pane_->inputMethodQuery(Qt::ImCursorRectangle)
            .toRect()
            .translated(0, int(QFontMetricsF(FontWidths::Prepared(pane_->font())).lineSpacing()));
    QSignalSpy changed(pane_, &InputPane::changed);
    // The query answers in the pane's coordinates and the click needs the viewport's. The caret is
    // expected at the end of the line, so x 200 has to lie past its text.
    const QPoint click = pane_->viewport()->mapFrom(pane_, QPoint(200, second.center().y()));
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, click);
    QApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    // Ж is stored as the one byte 0xC6, its code in Windows-1251, and the break loaded as \n is
    // written as \r\n.
    QCOMPARE(QByteArray::fromStdString(pane_->bytes()), QByteArray("abc\xc6xdef\r\nsecond line"));
    QCOMPARE(pane_->lines().line(0), std::string("abc\xc6xdef"));
    // The end of the text: bytes() has 8 + 2 + 11 = 21 bytes, and as a position counts the break
    // as one, the caret is at 20.
    QCOMPARE(pane_->caretPosition(), std::int64_t(pane_->bytes().size() - 1));
    const int height = int(QFontMetricsF(FontWidths::Prepared(pane_->font())).lineSpacing());
    const QRect firstRow(0, 4, pane_->viewport()->width(), height);
    QVERIFY(spy.painted.contains(firstRow));
    QVERIFY(spy.painted.subtracted(QRegion(firstRow)).intersected(QRegion(firstRow)).isEmpty());
    // Nothing of the row may be left once the painted region is taken off. This asks for more than
    // contains() above, which is true for a mere overlap.
    QCOMPARE(QRegion(firstRow).subtracted(spy.painted), QRegion());
    // And the caret is a plain one again.
    const std::int64_t caret = pane_->caretPosition();
    SendPreedit(*pane_, QString(), {});
    QCOMPARE(pane_->caretPosition(), caret);
}

void InputMethodTest::preeditIsNeverText()
{
    Load(*pane_, "ab\ncd", 1);
    QSignalSpy changed(pane_, &InputPane::changed);
    QSignalSpy replaced(pane_, &InputPane::linesReplaced);
    SendPreedit(*pane_, QStringLiteral("zz"), {});
    SendPreedit(*pane_, QStringLiteral("zzz"), {{QInputMethodEvent::Cursor, 1, 1, {}}});
    // Paints at once, as drawing the preedit must not write it into the lines either.
    pane_->viewport()->repaint();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(pane_->lines().count(), 2);
    QCOMPARE(pane_->lines().line(0), std::string("ab"));
    QCOMPARE(pane_->lineLength(0), std::int64_t(2));
    QCOMPARE(QByteArray::fromStdString(pane_->bytes()), QByteArray("ab\r\ncd"));
    QCOMPARE(pane_->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    // Cancelled, it leaves nothing behind.
    SendPreedit(*pane_, QString(), {});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(QByteArray::fromStdString(pane_->bytes()), QByteArray("ab\r\ncd"));
}

// ---- tabs ----------------------------------------------------------------------

void InputMethodTest::columnsAfterTabsLieOnStops_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("after one byte") << QByteArray("a\tb");
    QTest::newRow("after four bytes") << QByteArray("abcd\tb");
    QTest::newRow("two tabs at the start") << QByteArray("\t\tx");
    QTest::newRow("after a long run") << QByteArray(300, 'i') + "\tq\tr";
    // 70000 bytes are more than 65536, so the tabs lie past the first 64 KiB, two of them side by
    // side.
    QTest::newRow("in a line over 64 KiB") << QByteArray(70000, 'l') + "\tq\t\tr";
}

// The caret after each tab is at a multiple of four spaces from the line's
// start, and the text after it is measured from there.
void InputMethodTest::columnsAfterTabsLieOnStops()
{
    QFETCH(QByteArray, line);
    const FontWidths widths(pane_->font());
    const Width stop = widths.of('\t');
    QCOMPARE(stop, 4 * widths.of(' '));
    Load(*pane_, line, 0);
    Width x = 0;
    int tabs = 0;
    for (qsizetype column = 0; column < line.size(); ++column) {
        const unsigned char b = (unsigned char)line[column];
        // A tab goes to the next stop even when x is on one already: with a stop of 40, 39 goes to
        // 40 and 40 to 80. Other bytes add their own width.
        x = b == '\t' ? (x / stop + 1) * stop : x + widths.of(b);
        if (b != '\t' && column + 1 != line.size())
            continue;
        pane_->setSelection(column + 1, column + 1);
        // Left of the caret's line of pixels, in the viewport, with the
        // pane scrolled sideways to keep it in sight.
        const QRect caret = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The query answers in the pane's coordinates: taking off the viewport's place and adding
        // the sideways scroll gives the distance from the left edge of the unscrolled text area,
        // which can be held against x.
        const int left =
            caret.left() + 1 - pane_->viewport()->pos().x() + pane_->horizontalScrollBar()->value();
        QCOMPARE(left, 4 + int(x / UnitsPerPixel));
        if (b == '\t') {
            ++tabs;
            QCOMPARE(x % stop, Width(0));
        }
    }
    QVERIFY(tabs > 0);
}

void InputMethodTest::clickOnATabsRightHalfIsAfterIt()
{
    Load(*pane_, "a\tb", 0);
    const FontWidths widths(pane_->font());
    const Width stop = widths.of('\t');
    const QRect start = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint origin = pane_->viewport()->mapFrom(pane_, start.center());
    // The tab reaches from the right edge of the a to the first stop, so xA + 2 is in its left
    // half and xStop - 2 in its right half.
    const int xA = origin.x() + int(widths.of('a') / UnitsPerPixel);
    const int xStop = origin.x() + int(stop / UnitsPerPixel);
    const int y = origin.y();
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, QPoint(xStop - 2, y));
    QCOMPARE(pane_->caretPosition(), std::int64_t(2));
    // Otherwise the next click could count as the second of a double click instead of placing the
    // caret anew.
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, QPoint(xA + 2, y));
    QCOMPARE(pane_->caretPosition(), std::int64_t(1));
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    // The caret after the tab is at the stop.
    pane_->setSelection(2, 2);
    const QRect after = pane_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(std::abs(after.left() - start.left() - double(stop) / UnitsPerPixel) <= 1.0);
}

void InputMethodTest::upAndDownKeepTheGoalAcrossTabs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Columns under each other on tab stops: "x\tb" puts b where "\tb" does.
    QTest::newRow("down onto the column after a tab")
        << QByteArray("x\tb\n\tb") << 2 << int(Qt::Key_Down) << 5;
    QTest::newRow("up from after two tabs")
        << QByteArray("ab\tc\td\n\t\tz") << 5 << int(Qt::Key_Up) << 5;
    // Positions are tab 0, q 1, break 2, w 3, break 4, tab 5, q 6. From 1 the caret goes to 4, the
    // end of the short line, and then to 6, as the goal is still the stop.
    QTest::newRow("down through a line without tabs and on")
        << QByteArray("\tq\nw\n\tq") << 1 << int(Qt::Key_Down) << 4;
}

void InputMethodTest::upAndDownKeepTheGoalAcrossTabs()
{
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, expected);
    Load(*pane_, text, caret);
    QTest::keyClick(pane_, Qt::Key(key));
    // Picks the row by its name: renamed without "and on", it would lose its second key.
    if (QByteArray(QTest::currentDataTag()).contains("and on")) {
        QCOMPARE(pane_->caretPosition(), std::int64_t(expected));  // the end of "w"
        QTest::keyClick(pane_, Qt::Key(key));
        QCOMPARE(pane_->caretPosition(), std::int64_t(text.size() - 1));
        return;
    }
    QCOMPARE(pane_->caretPosition(), std::int64_t(expected));
}

CHARCODES_TEST_MAIN(InputMethodTest)
#include "tst_inputmethod.moc"
