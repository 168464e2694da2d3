// The output pane: exact lines, drawing, selection by real mouse and key
// events, and saving.
#include "platform/fileerror.h"
#include "platform/outputpane.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Reads through lines(), so it gives the same view whether the pane holds its own lines or shows a
// source.
Lines linesOf(const OutputPane& pane) {
    Lines out;
    for (int i = 0; i < pane.lines().count(); ++i)
        out.push_back(pane.lines().line(i));
    return out;
}

// What the pane would write to a file. The device must be open before SaveToFile gets it, and an
// empty pane gives an empty array.
QByteArray saved(const OutputPane& pane) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    pane.SaveToFile(buffer);
    return buffer.data();
}

// Lines made on demand, counting how often it is asked.
class NumberedLines : public LineSource {
public:
    explicit NumberedLines(int count) : count_(count) {}
    // Tells the pane nothing. A test must call sourceChanged afterwards, as a real source's owner
    // would.
    void setCount(int count) { count_ = count; }
    int lineCount() const override { return count_; }
    std::string line(int index) const override {
        // Only reading a line is counted; asking for the count or the longest length is free. The
        // counter is mutable because line is const.
        ++asked;
        return "line " + std::to_string(index);
    }
    std::size_t maxLineLength() const override { return 5 + std::to_string(count_).size(); }
    mutable int asked = 0;

private:
    int count_;
};

// Rows of the pane's image that hold any pixel other than the background.
std::vector<int> inkedRows(const QImage& image, QRgb background) {
    // The rows come out in rising order, each at most once, so back() is the lowest one with ink.
    // A blank image gives an empty list, on which back() must not be called.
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

// Each test gets its own window and pane from init, in black and white, with the pane focused.
class TestOutputPane : public QObject {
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
    void mouseSelectsAcrossLines();
    void shiftArrowsSelectAndCtrlCCopies();
    void ctrlASelectsEverythingAsRealCharacters();
    void keyboardScrolls();
    void longLineGetsHorizontalRange();
    void sourceIsShownCopiedAndSaved();
    void sourceChangedIsCheap();
    void appendTakesOverSourceLines();

private:
    void fill(const Lines& lines) { pane_->setLines(lines); }
    QPoint pointAt(int line, int x) const;
    std::unique_ptr<QWidget> window_;
    OutputPane* pane_ = nullptr;
    QWidget* other_ = nullptr;
};

void TestOutputPane::init() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    pane_ = new OutputPane;
    QPalette palette = pane_->palette();
    // Fixed colours make the drawing tests independent of the desktop's theme: any pixel that is
    // not black counts as ink.
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    pane_->setPalette(palette);
    other_ = new QWidget;
    other_->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(pane_);
    layout->addWidget(other_);
    window_->resize(400, 300);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    pane_->setFocus();
}

void TestOutputPane::cleanup() { window_.reset(); }

QPoint TestOutputPane::pointAt(int line, int x) const {
    const int height = pane_->fontMetrics().lineSpacing();
    return QPoint(x, 2 + line * height + height / 2);
}

void TestOutputPane::keepsLinesExactly() {
    // Breaks, zero bytes and bytes above 7F are plain content here: four strings go in and four
    // lines come out, although the first contains CR LF.
    const Lines lines{std::string("\0a\r\nb\r", 6), "", "\xff\x98\x7f", std::string(1, '\0')};
    fill(lines);
    QCOMPARE(pane_->lines().count(), 4);
    QCOMPARE(linesOf(*pane_), lines);
    pane_->lines().clear();
    QCOMPARE(pane_->lines().count(), 0);
}

// The opposite of the input pane's append, which breaks the line at CR LF. Here one call always
// adds one line.
void TestOutputPane::appendKeepsOneLine() {
    pane_->lines().append("first");
    pane_->lines().append(std::string("\r\n\0", 3));
    QCOMPARE(linesOf(*pane_), (Lines{"first", std::string("\r\n\0", 3)}));
}

// Covers keys that would alter an editable pane: letters, Return, both deleting keys and paste.
void TestOutputPane::typingChangesNothing() {
    fill({" 72"});
    QTest::keyClicks(pane_, "abc");
    QTest::keyClick(pane_, Qt::Key_Return);
    QTest::keyClick(pane_, Qt::Key_Delete);
    QTest::keyClick(pane_, Qt::Key_Backspace);
    QTest::keyClick(pane_, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(linesOf(*pane_), Lines{" 72"});
}

void TestOutputPane::tabMovesFocus() {
    QTest::keyClick(pane_, Qt::Key_Tab);
    QVERIFY(other_->hasFocus());
}

// Each line is followed by CR LF, the last included. No lines give no bytes, while one empty line
// gives two. A CR LF inside a line is written as it is and the line's own break follows, so four
// bytes become six.
void TestOutputPane::saveWritesEveryLineWithCrLf_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two code lines") << QList<QByteArray>{" 72", " 105"}
                                    << QByteArray("\x20\x37\x32\x0d\x0a\x20\x31\x30\x35\x0d\x0a");
    QTest::newRow("empty pane writes nothing") << QList<QByteArray>{} << QByteArray();
    QTest::newRow("one empty line") << QList<QByteArray>{""} << QByteArray("\r\n");
    QTest::newRow("control bytes byte for byte")
        << QList<QByteArray>{QByteArray("\0\r\n\x98", 4)} << QByteArray("\0\r\n\x98\r\n", 6);
}

void TestOutputPane::saveWritesEveryLineWithCrLf() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, bytes);
    Lines own;
    for (const QByteArray& l : lines)
        own.push_back(l.toStdString());
    fill(own);
    QCOMPARE(saved(*pane_), bytes);
}

// More than one buffer's worth, so that the chunk boundaries are crossed.
void TestOutputPane::saveLargeOutputExactly() {
    Lines lines;
    QByteArray expected;
    // Lengths run from 0 to 89 over and over, so lines and breaks fall at changing offsets from
    // any chunk boundary. Together with the breaks this makes 9,299,300 bytes.
    for (int i = 0; i < 200000; ++i) {
        std::string l(std::size_t(i % 90), char('0' + i % 10));
        expected += QByteArray::fromStdString(l) + "\r\n";
        // The string is moved away only after it has been added to the expected bytes.
        lines.push_back(std::move(l));
    }
    fill(lines);
    const QByteArray actual = saved(*pane_);
    // Keeps the test honest: with fewer or shorter lines it might fit into one chunk and check
    // nothing at the boundaries.
    QVERIFY(actual.size() > (8 << 20));
    QVERIFY(actual == expected);
}

void TestOutputPane::saveFailureThrows() {
    fill({"a"});
    QBuffer readOnly;
    // A device open only for reading refuses each write, which stands in for a failing disk.
    readOnly.open(QIODevice::ReadOnly);
    QVERIFY_THROWS_EXCEPTION(FileError, pane_->SaveToFile(readOnly));
}

void TestOutputPane::drawsOnBackgroundAndControlBytesStayInTheirRow() {
    fill({std::string("a\nb\rc\0d", 7)});
    const QImage image = pane_->viewport()->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    // The corner lies far from the text, so it must show the background that the palette asks for.
    QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), black);
    const std::vector<int> rows = inkedRows(image, black);
    // Ends the test here on a blank image, since rows.back() below needs at least one row.
    QVERIFY(!rows.empty());
    // Everything drawn lies within the first line's height.
    QVERIFY2(rows.back() < 2 + pane_->fontMetrics().lineSpacing(),
             qPrintable(QString::number(rows.back())));
    // And the control bytes are drawn, not dropped: the ink reaches further
    // right than the four letters alone would.
    pane_->setLines({"abcd"});
    const QImage letters = pane_->viewport()->grab().toImage();
    // The column of the rightmost ink, or -1 when nothing is drawn. The first image has seven
    // bytes to show and the second four, so the first must reach further.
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

void TestOutputPane::mouseSelectsAcrossLines() {
    fill({"abc", "def", "ghi"});
    QWidget* view = pane_->viewport();
    // One pixel from the left edge falls before the first letter, so the selection starts at "a".
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pointAt(0, 1));
    // Far to the right of "def", which must be taken as the end of that line and not as a miss.
    QTest::mouseMove(view, pointAt(1, view->width() - 2));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, pointAt(1, view->width() - 2));
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\ndef"));
    // Shift+click extends the same selection.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, pointAt(2, view->width() - 2));
    // The starting point stays where the first press put it; only the other end moves.
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\ndef\nghi"));
    // A plain click drops it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, pointAt(1, 1));
    QCOMPARE(pane_->selectedText(), QString());
}

void TestOutputPane::shiftArrowsSelectAndCtrlCCopies() {
    fill({"abc", "def"});
    // Puts the cursor before "a", the start for all the steps below.
    QTest::mouseClick(pane_->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, 1));
    QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pane_, Qt::Key_Right, Qt::ShiftModifier);
    // Down keeps the column. Two steps right lead to column 2, and the same column on the next
    // line gives "abc" and "de".
    QTest::keyClick(pane_, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\nde"));
    // Text left from an earlier copy could otherwise make the check pass.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc\nde"));
    // Shift+End, then an arrow without Shift drops the selection.
    QTest::keyClick(pane_, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(pane_->selectedText(), QStringLiteral("abc\ndef"));
    QTest::keyClick(pane_, Qt::Key_Left);
    QCOMPARE(pane_->selectedText(), QString());
}

void TestOutputPane::ctrlASelectsEverythingAsRealCharacters() {
    fill({std::string("\0\xc0", 2), "\r\x98\xa0"});
    QTest::keyClick(pane_, Qt::Key_A, Qt::ControlModifier);
    // The LF is the break between the two lines, while the CR after it is the first byte of the
    // second line. The zero byte is kept as a character and must not cut the text short, neither
    // here nor on the clipboard.
    const QString expected = QString(QChar(0)) + QStringLiteral("А\n\r") + QChar(0x98) + QChar(0xA0);
    QCOMPARE(pane_->selectedText(), expected);
    pane_->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void TestOutputPane::keyboardScrolls() {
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
    // The scroll bar counts lines, not pixels: of 1000 lines, fewer than 100 fit in this small
    // window, so more than 900 steps remain.
    QVERIFY(v->maximum() > 900);
    QTest::keyClick(pane_, Qt::Key_Up);
    QTest::keyClick(pane_, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(v->value(), 0);
}

void TestOutputPane::longLineGetsHorizontalRange() {
    fill({"short"});
    QCOMPARE(pane_->horizontalScrollBar()->maximum(), 0);
    fill({"short", std::string(2000, '8')});
    QScrollBar* h = pane_->horizontalScrollBar();
    // Half the width of 2000 digits is a loose bound, which leaves room for the visible part that
    // the range does not include.
    QVERIFY(h->maximum() > 2000 * pane_->fontMetrics().horizontalAdvance('8') / 2);
    // The cursor starts on the short line, where End would not need to scroll.
    QTest::keyClick(pane_, Qt::Key_Down);
    QTest::keyClick(pane_, Qt::Key_End);
    QVERIFY(h->value() > 0);
    QTest::keyClick(pane_, Qt::Key_Home);
    QCOMPARE(h->value(), 0);
}

// Lines made on demand must behave like the pane's own when listed, selected, saved and drawn.
// Setting lines afterwards replaces the source.
void TestOutputPane::sourceIsShownCopiedAndSaved() {
    auto source = std::make_shared<NumberedLines>(3);
    pane_->showSource(source);
    QCOMPARE(linesOf(*pane_), (Lines{"line 0", "line 1", "line 2"}));
    pane_->selectAll();
    QCOMPARE(pane_->selectedText(), QStringLiteral("line 0\nline 1\nline 2"));
    QCOMPARE(saved(*pane_), QByteArray("line 0\r\nline 1\r\nline 2\r\n"));
    const QImage image = pane_->viewport()->grab().toImage();
    QVERIFY(!inkedRows(image, qRgb(0, 0, 0)).empty());
    pane_->setLines({"own"});
    QCOMPARE(linesOf(*pane_), Lines{"own"});
}

void TestOutputPane::sourceChangedIsCheap() {
    auto source = std::make_shared<NumberedLines>(100000);
    pane_->showSource(source);
    // Draws once before the counter is reset, so that the first painting is not counted below.
    pane_->viewport()->grab();
    source->asked = 0;
    source->setCount(200000);
    pane_->sourceChanged();
    QCOMPARE(pane_->lines().count(), 200000);
    // With twice the lines, the pane may ask for the count and the longest length but must not
    // read a single line.
    QCOMPARE(source->asked, 0);
    // Drawing asks only for the lines in sight.
    pane_->viewport()->grab();
    QVERIFY(source->asked > 0);
    // Far more than fit into the window, yet far fewer than the 200000 that exist.
    QVERIFY(source->asked < 200);
}

void TestOutputPane::appendTakesOverSourceLines() {
    auto source = std::make_shared<NumberedLines>(2);
    pane_->showSource(source);
    // Appending to a shown source makes the pane keep the two source lines as its own and add the
    // third after them.
    pane_->lines().append("more");
    source->setCount(0);  // the pane no longer follows it
    pane_->sourceChanged();
    QCOMPARE(linesOf(*pane_), (Lines{"line 0", "line 1", "more"}));
}

QTEST_MAIN(TestOutputPane)
#include "tst_outputpane.moc"
