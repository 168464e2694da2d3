// SPDX-License-Identifier: MIT
// Every selection of either pane, by keyboard or mouse, becomes the primary
// selection that a middle click pastes. Only a display with a primary
// selection (X11) has one: the AT-SPI check in tests/desktop runs this
// program under Xvfb, and offscreen it is skipped.
#include "testmain.h"
#include "typing.h"

#include "disk/readfile.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class PrimarySelectionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void inputKeyboardSelection_data();
    void inputKeyboardSelection();
    void middleClickPastesAKeyboardSelection();
    void aSelectionOverTheCapLeavesTheOldOne();
    void outputSelection_data();
    void outputSelection();
    void aSelectionSetByTheProgramIsNotPublished();
    void aClickWithoutASelectionLeavesTheOldOne();
    void linkedOutputSelectionKeepsTheCodes_data();
    void linkedOutputSelectionKeepsTheCodes();

private:
    // Gives the application's one clipboard object; the primary selection is a mode of it, chosen
    // by QClipboard::Selection in each call.
    QClipboard* clipboard() const { return QGuiApplication::clipboard(); }
    QString primary() const { return clipboard()->text(QClipboard::Selection); }
    void load(const QByteArray& bytes)
    {
        const QString path = dir_.filePath("text");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Checks the count as well, since one case writes more than 16 MiB and its result depends
        // on the exact length.
        QVERIFY(f.write(bytes) == bytes.size());
        f.close();
        input_->LoadFromFile(disk::ReadText(path));
    }

    QTemporaryDir dir_;
    // Parent and owner of both panes, so the raw pointers below are good from init() until
    // cleanup().
    std::unique_ptr<QWidget> window_;
    InputPane* input_ = nullptr;
    OutputPane* output_ = nullptr;
};

void PrimarySelectionTest::init()
{
    // Comes before the window is made, so a display without a primary selection is left untouched.
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this display has no primary selection (the AT-SPI check runs these under X)");
    window_ = std::make_unique<QWidget>();
    input_ = new InputPane(window_.get());
    output_ = new OutputPane(window_.get());
    input_->setGeometry(0, 0, 300, 150);
    output_->setGeometry(0, 160, 300, 150);
    window_->resize(300, 320);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Gives each case a known content to start from. A case where nothing must be published
    // expects "stale" at its end.
    clipboard()->setText(QStringLiteral("stale"), QClipboard::Selection);
    // Waits until the display gives the text back, so that this setting cannot land after a case
    // has begun.
    QTRY_COMPARE(primary(), QStringLiteral("stale"));
}

void PrimarySelectionTest::cleanup()
{
    window_.reset();
}

// The selections start at 0, where loading leaves the caret. Expected texts have \n for a break,
// though the file has \r\n.
void PrimarySelectionTest::inputKeyboardSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("selected");
    QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier) << "Жук идёт";
    // Ctrl+Right goes to the start of the next word, so the space after "Жук" is selected with it.
    QTest::newRow("Shift+Ctrl+Right")
        << int(Qt::Key_Right) << int(Qt::ShiftModifier | Qt::ControlModifier) << "Жук ";
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "Жук идёт\n";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << "Жук идёт\nдомой";
}

void PrimarySelectionTest::inputKeyboardSelection()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, selected);
    load("\xc6\xf3\xea \xe8\xe4\xb8\xf2\r\n\xe4\xee\xec\xee\xe9");
    input_->setFocus();
    QTest::keyClick(input_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The selection is published a moment after the key, not by it, so the comparison is tried
    // again until it holds.
    QTRY_COMPARE(primary(), selected);
}

// The fault as a user meets it: Shift+End, then a middle click elsewhere.
void PrimarySelectionTest::middleClickPastesAKeyboardSelection()
{
    load("one two\r\n");
    input_->setFocus();
    // Puts the caret at 4, before "two", so that Shift+End takes that word alone.
    QTest::keyClick(input_, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(input_, Qt::Key_End, Qt::ShiftModifier);
    // Has to be waited for before the next key: Ctrl+End drops the selection, and nothing would be
    // left to publish.
    QTRY_COMPARE(primary(), QStringLiteral("two"));
    QTest::keyClick(input_, Qt::Key_End, Qt::ControlModifier);
    const QRect caret = input_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret's rectangle is in the pane's coordinates, but the click goes to the viewport,
    // which may lie further in because of the frame.
    const QPoint at = input_->viewport()->mapFrom(input_, caret.center());
    QTest::mouseClick(input_->viewport(), Qt::MiddleButton, {}, at);
    // The caret was on the empty line after the break, so the pasted word follows the \r\n.
    QCOMPARE(input_->bytes(), std::string("one two\r\ntwo"));
}

void PrimarySelectionTest::aSelectionOverTheCapLeavesTheOldOne()
{
    // One character over 16 MiB, all in one line, so that Shift+End selects the whole of it.
    load(QByteArray((16 << 20) + 1, 'x'));
    input_->setFocus();
    QTest::keyClick(input_, Qt::Key_End, Qt::ShiftModifier);
    // A thing that must not happen cannot be polled for: QTRY_COMPARE would pass at once on the
    // old text. So the time is simply let go by.
    QTest::qWait(400);
    QCOMPARE(primary(), QStringLiteral("stale"));
    QTest::keyClick(input_, Qt::Key_Left, Qt::ShiftModifier);
    // One step left makes the selection 16777216 characters long, exactly the cap, and that is
    // still published.
    QTRY_COMPARE(primary().size(), qsizetype(16 << 20));
}

void PrimarySelectionTest::outputSelection_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("selected");
    QTest::newRow("Shift+Right") << "shift"
                                 << " 7";
    QTest::newRow("Ctrl+A") << "all"
                            << " 72 105\n 33";
    QTest::newRow("a double click") << "double"
                                    << "72";
    QTest::newRow("a drag") << "drag"
                            << " 72 1";
}

// The action picks one of four ways to select in the first line, " 72 105"; the check at the end
// is the same for all.
void PrimarySelectionTest::outputSelection()
{
    QFETCH(QString, action);
    QFETCH(QString, selected);
    output_->setLines({" 72 105", " 33"});
    output_->setFocus();
    QWidget* vp = output_->viewport();
    const QFontMetrics metrics = output_->fontMetrics();
    // The point in the middle of the first line's height at the left edge of the character
    // numbered chars, found from the width of the text before it.
    const auto at = [&](int chars) {
        return QPoint(3 + metrics.horizontalAdvance(QStringLiteral(" 72 105").left(chars)),
            2 + metrics.lineSpacing() / 2);
    };
    if (action == "shift") {
        QTest::keyClick(output_, Qt::Key_Right, Qt::ShiftModifier);
        // The second of two keys: the primary selection must end up as both characters, " 7", not
        // the first alone.
        QTest::keyClick(output_, Qt::Key_Right, Qt::ShiftModifier);
    } else if (action == "all") {
        QTest::keyClick(output_, Qt::Key_A, Qt::ControlModifier);
    } else if (action == "double") {
        // A real double click starts with a single one, so the pane gets that first. Character 1
        // is the "7", and the code is taken without its space.
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(1));
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at(1));
    } else {
        // Pressing at the very left of the line puts the anchor before the leading space, which
        // the expected text includes.
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(1, at(0).y()));
        // Ends just short of the sixth character's edge, so the caret falls after five characters,
        // " 72 1": a drag is not widened to whole codes.
        QTest::mouseMove(vp, at(5) - QPoint(2, 0));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at(5) - QPoint(2, 0));
    }
    QTRY_COMPARE(primary(), selected);
}

// As QPlainTextEdit's setTextCursor: what the program selects (the other
// pane's selection, a match found, a reader's request) stays off the
// primary selection; the user's next selection goes there as ever.
void PrimarySelectionTest::aSelectionSetByTheProgramIsNotPublished()
{
    load("alpha beta\ngamma");
    input_->setFocus();
    input_->setSelection(0, 5);
    // Shows that the selection was made, so that "stale" below means it was held back and not that
    // it was missing.
    QCOMPARE(input_->selectedText(), QStringLiteral("alpha"));
    // Three times the delay the panes wait before publishing, so anything on its way would have
    // arrived.
    QTest::qWait(3 * PrimarySelection::RestDelay);
    QCOMPARE(primary(), QStringLiteral("stale"));
    QTest::keyClick(input_, Qt::Key_Right, Qt::ShiftModifier);
    // The key extends the program's selection from 5 to 6, and the whole of it is published, not
    // just the part the user added.
    QTRY_COMPARE(primary(), QStringLiteral("alpha "));
}

// A click that selects nothing, in either pane, leaves the primary selection
// to whoever made it.
void PrimarySelectionTest::aClickWithoutASelectionLeavesTheOldOne()
{
    load("alpha beta\ngamma");
    output_->setLines({" 72 105", " 33"});
    for (QAbstractScrollArea* pane :
        std::initializer_list<QAbstractScrollArea*> {input_, output_}) {
        pane->setFocus();
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::qWait(3 * PrimarySelection::RestDelay);
        // Holds for the second pane as well, since the first has left the old text in place.
        QCOMPARE(primary(), QStringLiteral("stale"));
    }
}

// Here the line starts without a space, so "108" is characters 0 to 3 and "108 48 50" the first
// nine.
void PrimarySelectionTest::linkedOutputSelectionKeepsTheCodes_data()
{
    QTest::addColumn<bool>("drag");
    QTest::addColumn<QString>("selected");
    QTest::newRow("a double click") << false << "108";
    QTest::newRow("a drag") << true << "108 48 50";
}

// The window links the panes as here: the output pane's selection selects
// the input characters of its codes. The primary selection holds the codes
// the user selected, not those characters.
void PrimarySelectionTest::linkedOutputSelectionKeepsTheCodes()
{
    QFETCH(bool, drag);
    QFETCH(QString, selected);
    load("l02 alpha");
    output_->setLines({"108 48 50 32 97"});
    // The codes are those of the first five characters of "l02 alpha", so the units at both ends
    // of the output selection are positions in the input. input_ is the receiver, which ends the
    // connection when that pane is destroyed.
    connect(output_, &OutputPane::selectionChanged, input_,
        [this] { input_->setSelection(output_->anchorUnit().unit, output_->caretUnit().unit); });
    output_->setFocus();
    QWidget* vp = output_->viewport();
    const QFontMetrics metrics = output_->fontMetrics();
    const auto at = [&](int chars) {
        return QPoint(2 + metrics.horizontalAdvance(QStringLiteral("108 48 50 32 97").left(chars)),
            2 + metrics.lineSpacing() / 2);
    };
    if (drag) {
        // Starts a pixel inside the first code and ends a pixel short of the ninth character's
        // end, so each end rounds to the nearest gap and the three codes are taken whole.
        QTest::mousePress(vp, Qt::LeftButton, {}, at(0) + QPoint(1, 0));
        QTest::mouseMove(vp, at(9) - QPoint(1, 0));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at(9) - QPoint(1, 0));
    } else {
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(1));
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at(1));
    }
    QTRY_COMPARE(primary(), selected);
    // Proves that the link did run: without a selection in the input pane, the wait below would
    // show nothing.
    QVERIFY(input_->hasSelection());
    // Long past the keys' rest, the input pane has published nothing over it.
    QTest::qWait(3 * PrimarySelection::RestDelay);
    QCOMPARE(primary(), selected);
}

CHARCODES_TEST_MAIN(PrimarySelectionTest)
#include "tst_primaryselection.moc"
