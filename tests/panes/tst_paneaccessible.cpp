// SPDX-License-Identifier: MIT
// Both panes as assistive technology sees them through QAccessible: roles,
// names, states, text around an offset, caret, selection, editing through
// the editable interface, and the events real key presses send. Qt hands
// events on only while assistive technology is active, which needs the
// accessibility bus of a real display: the AT-SPI check in tests/desktop runs
// this program there too, and offscreen those cases are skipped.
#include "testmain.h"
#include "tests/support/codelines.h"
#include "typing.h"

#include "disk/readfile.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "panes/paneaccessible.h"
#include "text/linesource.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the update handler saw: the event's type, its position and text.
struct Seen {
    QAccessible::Event type;
    // Stays -1 for TextSelectionChanged, which carries a range instead of a position and fills the
    // two selection fields below.
    int position = -1;
    QString removed;
    QString inserted;
    // A selection that has gone is told as two equal offsets, as 3 and 3, so -1 here still means
    // that the event was of another type.
    int selectionStart = -1;
    int selectionEnd = -1;
};
// Kept outside the class because Qt's update handler is a plain function with no object to reach.
// Events lie in order of arrival, so the newest is at the back; tests clear the list after their
// own set-up.
std::vector<Seen> events;

// Turns an accessibility event into a Seen. The type decides which subclass the event is cast to,
// so each case has to name the class Qt sends for that type. The values are copied out, since the
// event belongs to its sender and is not kept after the call.
void Record(QAccessibleEvent* event)
{
    Seen seen {event->type(), -1, {}, {}, -1, -1};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        seen.position = e->changePosition();
        seen.inserted = e->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        seen.position = e->changePosition();
        seen.removed = e->textRemoved();
        break;
    }
    // A replacement comes as one event with both texts, the one gone and the one put in its place,
    // so both strings are filled here.
    case QAccessible::TextUpdated: {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        seen.position = e->changePosition();
        seen.removed = e->textRemoved();
        seen.inserted = e->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        seen.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
        seen.selectionStart = e->selectionStart();
        seen.selectionEnd = e->selectionEnd();
        break;
    }
    default:
        // Leaves before the push, so focus, state and name changes stay out of the list and it
        // holds just the five types handled above.
        return;
    }
    events.push_back(seen);
}

// Gives the newest event of a type, or null when none was seen. The pointer goes into the vector
// itself: the next recorded event or a clear() can leave it dangling, so read it before sending
// more keys.
const Seen* Last(QAccessible::Event type)
{
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->type == type)
            return &*it;
    return nullptr;
}

// Null both when the widget has no accessible interface and when that interface offers no text. Qt
// keeps and frees the interface, so callers do not delete what they get.
QAccessibleTextInterface* TextOf(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->textInterface() : nullptr;
}

}  // namespace

// QTest runs init() before and cleanup() after each data row as well as each plain case, so each
// gets new panes. A slot ending in _data fills the table for the slot of the same name without
// that ending.
class PaneAccessibleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panesAreNamedTexts();
    void inputTextAtOffset_data();
    void inputTextAtOffset();
    void inputTextBeforeAndAfter();
    void caretAndSelectionFollowTheKeys();
    void editableInterfaceEdits();
    void eventsTellEdits_data();
    void eventsTellEdits();
    void eventsTellTheSelection_data();
    void eventsTellTheSelection();
    void largeChangeIsToldWithoutItsText();
    void outputTextIsTheCodesShown();
    void outputCaretAndSelection();
    void outputOffsetsFollowEdits();
    void everyCharacterInSightHasItsBox_data();
    void everyCharacterInSightHasItsBox();
    void attributesAreTheFontAsQtsFieldTellsIt();
    void theDescriptionIsWhatTheWindowSays();

private:
    // Lives as long as the test object, so load() writes over the same file from one case to the
    // next.
    QTemporaryDir dir_;
    // Owns both panes as their Qt parent. The two raw pointers below are good from init() until
    // cleanup() resets this one.
    std::unique_ptr<QWidget> window_;
    InputPane* input_ = nullptr;
    OutputPane* output_ = nullptr;

    // Takes the bytes through a real file and disk::ReadText rather than handing them to the pane,
    // so the text is decoded and its line breaks are read as for a file that is opened.
    void load(const QByteArray& bytes)
    {
        const QString path = dir_.filePath("text");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out what QFile still buffers; without it the read on the next line could
        // find a shorter file.
        f.close();
        input_->LoadFromFile(disk::ReadText(path));
    }
};

void PaneAccessibleTest::initTestCase()
{
    // The handler is global to the process, so one installation serves all cases; init() empties
    // what it has gathered.
    QAccessible::installUpdateHandler(&Record);
}

void PaneAccessibleTest::init()
{
    // The skip goes by the test's name. A new case that looks at recorded events must begin with
    // "events" or be added to this condition, or it fails offscreen, where Qt hands no events on.
    const QByteArray name = QTest::currentTestFunction();
    if ((name.startsWith("events") || name == "largeChangeIsToldWithoutItsText"
            || name == "outputCaretAndSelection")
        && !QAccessible::isActive())
        QSKIP("no assistive technology listens here (the AT-SPI check runs this case)");
    window_ = std::make_unique<QWidget>();
    input_ = new InputPane(window_.get());
    output_ = new OutputPane(window_.get());
    input_->setGeometry(0, 0, 300, 150);
    output_->setGeometry(0, 160, 300, 150);
    window_->resize(300, 320);
    window_->show();
    // Keys need a window that is really up, and the character boxes are compared in screen
    // coordinates, so nothing is tried before the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Cases about the output pane that send keys move the focus there themselves.
    input_->setFocus();
    // Drops what showing the window and moving the focus have sent, so that a case starts with an
    // empty list.
    events.clear();
}

void PaneAccessibleTest::cleanup()
{
    window_.reset();
}

void PaneAccessibleTest::panesAreNamedTexts()
{
    QAccessibleInterface* in = QAccessible::queryAccessibleInterface(input_);
    QVERIFY(in);
    QCOMPARE(in->role(), QAccessible::EditableText);
    QCOMPARE(in->text(QAccessible::Name), QStringLiteral("Текст"));
    QVERIFY(in->state().editable);
    QVERIFY(in->state().multiLine);
    QVERIFY(!in->state().readOnly);
    QVERIFY(in->textInterface());
    QVERIFY(in->editableTextInterface());

    QAccessibleInterface* out = QAccessible::queryAccessibleInterface(output_);
    QVERIFY(out);
    // The read-only pane has the same role as the editable one. What sets it apart is its state
    // and the missing editable interface, checked below.
    QCOMPARE(out->role(), QAccessible::EditableText);
    QCOMPARE(out->text(QAccessible::Name), QStringLiteral("Коды"));
    QVERIFY(!out->state().editable);
    QVERIFY(out->state().readOnly);
    QVERIFY(out->textInterface());
    QVERIFY(!out->editableTextInterface());

    // A name the window gives wins.
    output_->setAccessibleName(QStringLiteral("Другое"));
    // Asked through the interface fetched before the renaming, so a name remembered from the first
    // question would fail here.
    QCOMPARE(out->text(QAccessible::Name), QStringLiteral("Другое"));
}

// Rows give an offset, a kind of item, and the item's text with its half-open range. Both numbers
// of the range are -1 where there is no such item.
void PaneAccessibleTest::inputTextAtOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // "one two\r\nПривет!\r\n" is held as "one two\nПривет!\n": a break
    // counts one.
    const auto row = [](const char* name, int offset, QAccessible::TextBoundaryType b,
                         const QString& text, int start, int end) {
        // The boundary goes into the table as an int, a type QTest can store without registering
        // the enum, and the test casts it back.
        QTest::newRow(name) << offset << int(b) << text << start << end;
    };
    row("a character", 1, QAccessible::CharBoundary, "n", 1, 2);
    row("a Cyrillic character", 9, QAccessible::CharBoundary, "р", 9, 10);
    row("the word at its start", 4, QAccessible::WordBoundary, "two", 4, 7);
    row("the word inside it", 5, QAccessible::WordBoundary, "two", 4, 7);
    // What lies between words is an item too: offset 3 is the space after "one", and the answer is
    // that space and neither neighbour.
    row("a run of spaces", 3, QAccessible::WordBoundary, " ", 3, 4);
    // The word stops before the exclamation mark at 14, so punctuation does not belong to it.
    row("a Cyrillic word", 10, QAccessible::WordBoundary, "Привет", 8, 14);
    // The break at 7 belongs to the line it ends, so the range runs to 8, where the next line
    // starts.
    row("the line with its break", 5, QAccessible::LineBoundary, "one two\n", 0, 8);
    row("the second line", 14, QAccessible::LineBoundary, "Привет!\n", 8, 16);
    // Offset 16 equals the character count and stands on the empty line after the last break. It
    // is a real line, so the range is 16 to 16 and not -1.
    row("the empty last line", 16, QAccessible::LineBoundary, "", 16, 16);
    row("the caret, as -2", -2, QAccessible::WordBoundary, "Привет", 8, 14);
    row("the caret's line, as -2", -2, QAccessible::LineBoundary, "Привет!\n", 8, 16);
    // The same offset as in the empty line's row, but no character stands there, so this question
    // has no answer.
    row("no character at the end", 16, QAccessible::CharBoundary, "", -1, -1);
    row("past the end", 17, QAccessible::LineBoundary, "", -1, -1);
}

void PaneAccessibleTest::inputTextAtOffset()
{
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    // The escaped bytes are the "Привет" of the table, one byte a letter. The file has 18 bytes,
    // and the two \r\n pairs count one each, which makes the 16 characters checked below.
    load("one two\r\n\xcf\xf0\xe8\xe2\xe5\xf2!\r\n");
    // Puts the caret inside "Привет", which spans 8 to 14, for the rows that ask at -2.
    input_->setSelection(11, 11);
    QAccessibleTextInterface* t = TextOf(input_);
    QVERIFY(t);
    QCOMPARE(t->characterCount(), 16);
    // Starting from 0 makes the rows that expect -1 prove that the call wrote to both numbers and
    // did not merely leave them alone.
    int s = 0, e = 0;
    QCOMPARE(t->textAtOffset(offset, QAccessible::TextBoundaryType(boundary), &s, &e), text);
    QCOMPARE(s, start);
    QCOMPARE(e, end);
}

// The item before and after the one at an offset, as a reader steps by
// words and lines.
void PaneAccessibleTest::inputTextBeforeAndAfter()
{
    load("one two\r\n\xcf\xf0\xe8\xe2\xe5\xf2!\r\n");
    QAccessibleTextInterface* t = TextOf(input_);
    int s = 0, e = 0;
    // Joins an answer and its range into one string to compare. The query is the argument, so it
    // has finished and set s and e before the body reads them.
    const auto seen = [&](const QString& text) {
        return text + QStringLiteral(" [%1, %2)").arg(s).arg(e);
    };
    // Offset 5 is inside "two", which starts at 4; the item before that word is the single space
    // at 3, not the word "one".
    QCOMPARE(seen(t->textBeforeOffset(5, QAccessible::WordBoundary, &s, &e)), "  [3, 4)");
    // For words the line break is an item of its own, from 7 to 8; the step after it, asked at 7,
    // reaches "Привет".
    QCOMPARE(seen(t->textAfterOffset(5, QAccessible::WordBoundary, &s, &e)), "\n [7, 8)");
    QCOMPARE(seen(t->textAfterOffset(7, QAccessible::WordBoundary, &s, &e)), "Привет [8, 14)");
    QCOMPARE(seen(t->textAfterOffset(2, QAccessible::LineBoundary, &s, &e)), "Привет!\n [8, 16)");
    QCOMPARE(seen(t->textBeforeOffset(10, QAccessible::LineBoundary, &s, &e)), "one two\n [0, 8)");
    // An offset of -1 stands for the end of the text, 16. That is the empty last line, so the line
    // before it is the second one.
    QCOMPARE(seen(t->textBeforeOffset(-1, QAccessible::LineBoundary, &s, &e)), "Привет!\n [8, 16)");
    QCOMPARE(seen(t->textBeforeOffset(2, QAccessible::LineBoundary, &s, &e)), " [-1, -1)");
    // Offset 10 is on the second line. The empty line after its break is not offered as a next
    // item, although textAtOffset answers for it at 16.
    QCOMPARE(seen(t->textAfterOffset(10, QAccessible::LineBoundary, &s, &e)), " [-1, -1)");
    // With no boundary the item is the whole text, whatever the offset.
    QCOMPARE(
        seen(t->textAtOffset(3, QAccessible::NoBoundary, &s, &e)), "one two\nПривет!\n [0, 16)");
}

void PaneAccessibleTest::caretAndSelectionFollowTheKeys()
{
    load("ab\r\ncd");
    QAccessibleTextInterface* t = TextOf(input_);
    QCOMPARE(t->text(0, t->characterCount()), QStringLiteral("ab\ncd"));
    // In "ab\ncd" the break is at 2, so Down goes from 0 to 3 and Right to 4, between "c" and "d".
    QTest::keyClick(input_, Qt::Key_Down);
    QTest::keyClick(input_, Qt::Key_Right);
    QCOMPARE(t->cursorPosition(), 4);
    QCOMPARE(t->selectionCount(), 0);
    QTest::keyClick(input_, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(t->cursorPosition(), 3);
    QCOMPARE(t->selectionCount(), 1);
    int s = 0, e = 0;
    // The selection was made leftwards, anchor at 4 and caret at 3, but its range is told in text
    // order, 3 to 4.
    t->selection(0, &s, &e);
    QCOMPARE(s, 3);
    QCOMPARE(e, 4);
    QCOMPARE(t->text(s, e), QStringLiteral("c"));
    // And the other way: a reader moves the caret and selects.
    t->setSelection(0, 1, 4);
    // The first offset a reader gives becomes the anchor and the second the caret, so the caret
    // ends up at the far end of the selection.
    QCOMPARE(input_->anchorPosition(), 1);
    QCOMPARE(input_->caretPosition(), 4);
    t->setCursorPosition(2);
    QCOMPARE(input_->caretPosition(), 2);
    QVERIFY(!input_->hasSelection());
    // A reader's selection taken away leaves the caret where it was.
    t->setSelection(0, 1, 4);
    t->removeSelection(0);
    QCOMPARE(t->selectionCount(), 0);
    QCOMPARE(input_->caretPosition(), 4);
    QCOMPARE(t->cursorPosition(), 4);
}

void PaneAccessibleTest::editableInterfaceEdits()
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(input_);
    QAccessibleEditableTextInterface* edit = iface->editableTextInterface();
    QSignalSpy changed(input_, &InputPane::changed);
    edit->insertText(0, QStringLiteral("Жук"));
    QCOMPARE(input_->bytes(), std::string("\xc6\xf3\xea"));
    // The break is given as \n and stored as \r\n, so the bytes gain two where the offsets gain
    // one.
    edit->insertText(3, QStringLiteral("и\nжаба"));
    QCOMPARE(input_->bytes(), std::string("\xc6\xf3\xea\xe8\r\n\xe6\xe0\xe1\xe0"));
    // Offsets count the break as one: in "Жуки\nжаба" the range 1 to 5 is "уки" and the break,
    // which leaves "Жжаба".
    edit->deleteText(1, 5);
    QCOMPARE(input_->bytes(), std::string("\xc6\xe6\xe0\xe1\xe0"));
    edit->replaceText(1, 5, QStringLiteral("ук"));
    QCOMPARE(input_->bytes(), std::string("\xc6\xf3\xea"));
    // Setting the value replaces the whole text, here "Жук".
    iface->setText(QAccessible::Value, QStringLiteral("ab"));
    QCOMPARE(input_->bytes(), std::string("ab"));
    // One signal for each of the five calls. The two replacing ones, replaceText and setText, must
    // not signal once for the removal and again for the insertion.
    QCOMPARE(changed.count(), 5);
    // Each is a step of its own.
    input_->undo();
    // One undo brings "Жук" back whole, so the replacement by setText is a single step with no
    // empty text in between.
    QCOMPARE(input_->bytes(), std::string("\xc6\xf3\xea"));
}

// A row's keys are steps parted by semicolons: "type:" is followed by text to type, "key:" by a
// key with its modifiers. Positions are for "abcd" with the caret at its end, 4.
void PaneAccessibleTest::eventsTellEdits_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("typing") << "type:я" << int(QAccessible::TextInserted) << 4 << ""
                            << "я";
    // The break is told as the single character it counts as, not as the pair of bytes that is
    // stored.
    QTest::newRow("Return") << "key:Return" << int(QAccessible::TextInserted) << 4 << ""
                            << "\n";
    QTest::newRow("Backspace") << "key:Backspace" << int(QAccessible::TextRemoved) << 3 << "d"
                               << "";
    // Two steps left select "cd", from 2 to 4. Typing over it has to come as one update at 2 with
    // both texts, not as a removal and an insertion.
    QTest::newRow("typing over a selection")
        << "key:Shift+Left;key:Shift+Left;type:X" << int(QAccessible::TextUpdated) << 2 << "cd"
        << "X";
    QTest::newRow("the caret moves") << "key:Left" << int(QAccessible::TextCaretMoved) << 3 << ""
                                     << "";
    // Typing sends its own TextInserted first; the row asks for the removal that Undo sends when
    // it takes the "x" at 4 away.
    QTest::newRow("Undo") << "type:x;key:Ctrl+Z" << int(QAccessible::TextRemoved) << 4 << "x"
                          << "";
}

void PaneAccessibleTest::eventsTellEdits()
{
    QFETCH(QString, keys);
    QFETCH(int, type);
    QFETCH(int, position);
    QFETCH(QString, removed);
    QFETCH(QString, inserted);
    load("abcd");
    QTest::keyClick(input_, Qt::Key_End);
    // End has sent a caret event by now, which could otherwise pass for the one the row waits for.
    events.clear();
    for (const QString& step : keys.split(u';')) {
        if (step.startsWith("type:")) {
            // The 5 skips "type:", and the 4 in the other branch skips "key:".
            Type(input_, step.mid(5));
        } else {
            const QKeyCombination k = QKeySequence::fromString(step.mid(4))[0];
            QTest::keyClick(input_, k.key(), k.keyboardModifiers());
        }
    }
    // One key may send several events, so the test looks for the newest of the row's type instead
    // of expecting a fixed sequence.
    const Seen* seen = Last(QAccessible::Event(type));
    QVERIFY2(seen, "no such event");
    QCOMPARE(seen->position, position);
    QCOMPARE(seen->removed, removed);
    QCOMPARE(seen->inserted, inserted);
    // The caret's event, last, says where it is now.
    const Seen* caret = Last(QAccessible::TextCaretMoved);
    QVERIFY(caret);
    // Checked for each row, so an edit too must send a caret event, and the last one must agree
    // with the pane.
    QCOMPARE(caret->position, int(input_->caretPosition()));
}

void PaneAccessibleTest::eventsTellTheSelection_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("start");  // of the last selection told
    QTest::addColumn<int>("end");
    // In "abcd", the caret at its end.
    QTest::newRow("Shift+Left selects") << "Shift+Left" << 3 << 4;
    QTest::newRow("Shift+Left twice grows it") << "Shift+Left;Shift+Left" << 2 << 4;
    // Plain Left with a selection goes to its start, 3, and drops it. The event is told with start
    // and end both 3, which is how a reader learns that nothing is selected.
    QTest::newRow("Left drops it") << "Shift+Left;Left" << 3 << 3;
    // The caret returns to the anchor at 4, so the selection is empty there, not at 3.
    QTest::newRow("Shift+Right takes it back") << "Shift+Left;Shift+Right" << 4 << 4;
    // "X" replaces "cd" at 2 and leaves the caret after itself, so the empty selection is told at
    // 3.
    QTest::newRow("typing over it") << "Shift+Left;Shift+Left;X" << 3 << 3;
    QTest::newRow("Ctrl+A") << "Ctrl+A" << 0 << 4;
}

// A reader is told of every change of the selection, its going too.
void PaneAccessibleTest::eventsTellTheSelection()
{
    QFETCH(QString, keys);
    QFETCH(int, start);
    QFETCH(int, end);
    load("abcd");
    QTest::keyClick(input_, Qt::Key_End);
    events.clear();
    for (const QString& step : keys.split(u';')) {
        // Steps have no prefix here: one character is typed as text, and anything longer is read
        // as the name of a key.
        if (step.size() == 1) {
            Type(input_, step);
        } else {
            const QKeyCombination k = QKeySequence::fromString(step)[0];
            QTest::keyClick(input_, k.key(), k.keyboardModifiers());
        }
    }
    const Seen* seen = Last(QAccessible::TextSelectionChanged);
    QVERIFY2(seen, "no selection told");
    QCOMPARE(seen->selectionStart, start);
    QCOMPARE(seen->selectionEnd, end);
}

void PaneAccessibleTest::largeChangeIsToldWithoutItsText()
{
    // One character more than the larger of the two limits, so the same text is too long for an
    // event and for a single answer.
    const QString big(int(std::max(accessible::MaxEventText, accessible::MaxAnswer)) + 1, u'z');
    QGuiApplication::clipboard()->setText(big);
    QTest::keyClick(input_, Qt::Key_V, Qt::ControlModifier);
    // The paste itself is complete; the limits touch just what is told about it.
    QCOMPARE(input_->caretPosition(), std::int64_t(big.size()));
    // An insertion event would have to carry the text, so a large change comes as an update with
    // both the place and an empty string instead.
    QVERIFY(!Last(QAccessible::TextInserted));
    const Seen* update = Last(QAccessible::TextUpdated);
    QVERIFY(update);
    QVERIFY(update->inserted.isEmpty());
    QCOMPARE(update->position, 0);
    // Selecting it all tells the selection, not its text.
    events.clear();
    QTest::keyClick(input_, Qt::Key_A, Qt::ControlModifier);
    const Seen* selection = Last(QAccessible::TextSelectionChanged);
    QVERIFY(selection);
    QCOMPARE(selection->selectionStart, 0);
    QCOMPARE(selection->selectionEnd, int(big.size()));
    // A question for all of a large text is answered in part.
    QAccessibleTextInterface* t = TextOf(input_);
    QCOMPARE(t->characterCount(), int(big.size()));
    // The end of -1 means the end of the text. The answer stops at MaxAnswer, while
    // characterCount() above still gives the full length, so a reader can ask for the rest.
    QCOMPARE(t->text(0, -1).size(), qsizetype(accessible::MaxAnswer));
}

void PaneAccessibleTest::outputTextIsTheCodesShown()
{
    CodeLines codes({"Hi", "", "a b"});
    output_->showSource(&codes);
    QAccessibleTextInterface* t = TextOf(output_);
    QVERIFY(t);
    // Each character is its code with a space before it. The first line takes 0 to 8 with its
    // break, the empty one is the break at 8, and the third runs from 9 to 18.
    const QString all = QStringLiteral(" 72 105\n\n 97 32 98");
    QCOMPARE(t->characterCount(), int(all.size()));
    QCOMPARE(t->text(0, t->characterCount()), all);
    int s = 0, e = 0;
    // The last line has no break after it, so its range ends at the character count, 18.
    QCOMPARE(t->textAtOffset(10, QAccessible::LineBoundary, &s, &e), QStringLiteral(" 97 32 98"));
    QCOMPARE(s, 9);
    QCOMPARE(e, 18);
    // A word here is one code without the space before it: "105" starts at 4, after the space at
    // 3.
    QCOMPARE(t->textAtOffset(5, QAccessible::WordBoundary, &s, &e), QStringLiteral("105"));
    QCOMPARE(s, 4);
    QCOMPARE(e, 7);
    // The empty line still is an item, made of its break alone, so stepping by lines stops there
    // in both directions.
    QCOMPARE(t->textAfterOffset(5, QAccessible::LineBoundary, &s, &e), QStringLiteral("\n"));
    QCOMPARE(s, 8);
    QCOMPARE(t->textBeforeOffset(10, QAccessible::LineBoundary, &s, &e), QStringLiteral("\n"));
    QCOMPARE(s, 8);
    QCOMPARE(e, 9);
}

void PaneAccessibleTest::outputCaretAndSelection()
{
    CodeLines codes({"Hi", "", "a b"});
    output_->showSource(&codes);
    // init() gives the focus to the input pane, so it is moved here, and the events cleared,
    // before the keys are sent.
    output_->setFocus();
    QAccessibleTextInterface* t = TextOf(output_);
    events.clear();
    QTest::keyClick(output_, Qt::Key_Down);
    QTest::keyClick(output_, Qt::Key_Down);
    QTest::keyClick(output_, Qt::Key_Right);
    // Down twice goes from 0 to 8 and then 9, the starts of the second and third lines, and Right
    // steps past the space to 10.
    QCOMPARE(t->cursorPosition(), 10);
    const Seen* caret = Last(QAccessible::TextCaretMoved);
    QVERIFY(caret);
    QCOMPARE(caret->position, 10);
    QTest::keyClick(output_, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(t->selectionCount(), 1);
    int s = 0, e = 0;
    t->selection(0, &s, &e);
    QCOMPARE(s, 10);
    QCOMPARE(e, 18);
    QCOMPARE(t->text(s, e), output_->selectedText());
    const Seen* selection = Last(QAccessible::TextSelectionChanged);
    QVERIFY(selection);
    QCOMPARE(selection->selectionEnd, 18);
    // A reader's selection is the pane's.
    t->setSelection(0, 1, 3);
    // Offsets 1 to 3 of " 72 105" are the first code without its space.
    QCOMPARE(output_->selectedText(), QStringLiteral("72"));
    // A change of the lines is told, and the offsets follow it.
    events.clear();
    output_->setLines({"xyz", "w"});
    QVERIFY(Last(QAccessible::TextUpdated));
    // setLines() shows the strings as they are, not as codes: "xyz", a break and "w" make 5. The
    // interface fetched before the change has to answer for the new lines.
    QCOMPARE(t->characterCount(), 5);
    QCOMPARE(t->textAtOffset(4, QAccessible::LineBoundary, &s, &e), QStringLiteral("w"));
    QCOMPARE(s, 4);
}

// Offsets deep in many lines, asked before and after edits that keep, add
// and remove lines.
void PaneAccessibleTest::outputOffsetsFollowEdits()
{
    CodeLines codes(std::vector<std::string>(3000, "a"));  // " 97" and a break: 4 each
    output_->showSource(&codes);
    QAccessibleTextInterface* t = TextOf(output_);
    int s = 0, e = 0;
    // Gives the line at an offset with its range in one string, so that a right text at a wrong
    // place fails too.
    const auto lineAt = [&](int offset) {
        const QString text = t->textAtOffset(offset, QAccessible::LineBoundary, &s, &e);
        return text + QStringLiteral(" [%1, %2)").arg(s).arg(e);
    };
    // Each line counts 4 with its break, and the last one has none.
    QCOMPARE(t->characterCount(), 3000 * 4 - 1);
    QCOMPARE(lineAt(4 * 2500 + 1), QStringLiteral(" 97\n [10000, 10004)"));
    codes.replace(5, 1, {"ab"});  // three characters more
    QCOMPARE(lineAt(10003), QStringLiteral(" 97\n [10003, 10007)"));
    QCOMPARE(lineAt(21), QStringLiteral(" 97 98\n [20, 27)"));
    QCOMPARE(t->characterCount(), 3000 * 4 + 2);
    codes.replace(5, 1, {});  // a line fewer
    QCOMPARE(lineAt(9996), QStringLiteral(" 97\n [9996, 10000)"));
    QCOMPARE(t->characterCount(), 2999 * 4 - 1);
    codes.replace(2998, 1, {"", "b"});  // an empty line and a last one of its own
    // 2998 lines of 4 are left in front, then 1 for the empty line's break and 3 for " 98", which
    // has no break: 11996.
    QCOMPARE(t->characterCount(), 2998 * 4 + 1 + 3);
    QCOMPARE(lineAt(t->characterCount() - 1), QStringLiteral(" 98 [11993, 11996)"));

    // Lines of other lengths, so that a line gone from one block moves
    // characters out of the blocks after it.
    std::vector<std::string> uneven;
    for (int i = 0; i < 3000; ++i)
        uneven.push_back(std::string(std::size_t(i % 3), 'a'));
    CodeLines other(uneven);
    output_->showSource(&other);
    // Works out a line's start and text by adding up all lines before it, without the pane's own
    // reckoning, as a check on it. It reads uneven at each call, so that list must get the same
    // edits as the source. A break is always added, so do not ask it for the last line.
    const auto expected = [&](int line) {
        int start = 0;
        for (int i = 0; i < line; ++i)
            start += 3 * int(uneven[std::size_t(i)].size()) + 1;
        QString codes;
        for (std::size_t i = 0; i < uneven[std::size_t(line)].size(); ++i)
            codes += QStringLiteral(" 97");
        const int end = start + int(codes.size()) + 1;
        return qMakePair(start, codes + QStringLiteral("\n [%1, %2)").arg(start).arg(end));
    };
    QCOMPARE(lineAt(expected(2500).first), expected(2500).second);
    other.replace(5, 1, {});
    uneven.erase(uneven.begin() + 5);
    QCOMPARE(lineAt(expected(2500).first), expected(2500).second);
    // One past the start is still inside this line, as it holds a letter after the removal; on an
    // empty line it would already be the next one.
    QCOMPARE(lineAt(expected(1500).first + 1), expected(1500).second);
    output_->showSource(&codes);

    // And the caret, put there by a reader, is the pane's.
    t->setCursorPosition(10001);
    QCOMPARE(t->cursorPosition(), 10001);
    QTest::keyClick(output_, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(output_->selectedText(), QStringLiteral("9"));  // of " 97"
}

void PaneAccessibleTest::everyCharacterInSightHasItsBox_data()
{
    QTest::addColumn<bool>("output");
    QTest::newRow("input pane") << false;
    QTest::newRow("output pane") << true;
}

// A magnifier follows the boxes and a reader's mouse review finds the
// character under the pointer: each character in sight has its box, one
// after the other along its line, a line high, and the point inside a box
// is that character's offset. What is scrolled away has none.
void PaneAccessibleTest::everyCharacterInSightHasItsBox()
{
    QFETCH(bool, output);
    // 200 lines are far more than the pane's height shows, which the scrolling part at the end
    // needs. The tab in each puts a box of another width into the row.
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "Hi, ab\tc " + QByteArray::number(i) + "\n";
    load(text);
    CodeLines codes({"Hi, ab", "c d"});
    if (output)
        output_->showSource(&codes);
    QAbstractScrollArea* pane = output ? static_cast<QAbstractScrollArea*>(output_) : input_;
    QAccessibleTextInterface* t = TextOf(pane);
    QVERIFY(t);
    // characterRect() and offsetAtPoint() work in screen coordinates, so the viewport is moved
    // there before they are compared.
    const QRect view(pane->viewport()->mapToGlobal(QPoint(0, 0)), pane->viewport()->size());
    const int height = pane->fontMetrics().lineSpacing();
    int s = 0, e = 0;
    t->textAtOffset(0, QAccessible::LineBoundary, &s, &e);
    const int lineEnd = e - 1;  // the break
    // Guards the loop below: with an empty first line it would check next to nothing and still
    // pass.
    QVERIFY(lineEnd > 3);
    QRect previous;
    // Runs up to and including the break, which has a box of its own at the end of the line.
    for (int i = 0; i <= lineEnd; ++i) {
        const QRect box = t->characterRect(i);
        QVERIFY2(!box.isEmpty(), qPrintable(QStringLiteral("no box at %1").arg(i)));
        QCOMPARE(box.height(), height);
        QVERIFY(view.contains(box.topLeft()));
        if (i > 0) {
            QCOMPARE(box.top(), previous.top());
            // QRect::right() is the last pixel inside, so the next box should start one further
            // on. A pixel either way is allowed for rounding of fractional widths.
            QVERIFY2(std::abs(box.left() - (previous.right() + 1)) <= 1,
                qPrintable(QStringLiteral("box %1 at %2, the one before ends at %3")
                               .arg(i)
                               .arg(box.left())
                               .arg(previous.right())));
        }
        QCOMPARE(t->offsetAtPoint(box.center()), i);
        // Near the right edge the answer is still this character. A mouse click there would put
        // the caret after it, so the two must not share their rounding.
        QCOMPARE(t->offsetAtPoint(QPoint(box.right() - 1, box.center().y())), i);
        previous = box;
    }
    // The next line's first character lies under the first line's.
    const QRect below = t->characterRect(lineEnd + 1);
    QCOMPARE(below.top(), t->characterRect(0).top() + height);
    QCOMPARE(below.left(), t->characterRect(0).left());
    if (!output) {
        // Far down, out of sight: no box, until it is scrolled to.
        const int far = t->characterCount() - 3;
        // Three before the end is inside the number 199, on the last line that has text.
        QVERIFY(t->characterRect(far).isEmpty());
        input_->verticalScrollBar()->setValue(input_->verticalScrollBar()->maximum());
        QVERIFY(!t->characterRect(far).isEmpty());
        // Scrolling to the bottom turns it round: the first character had a box above and has none
        // now.
        QVERIFY(t->characterRect(0).isEmpty());
    }
}

// The same run attributes as QPlainTextEdit gives its plain text in the same
// font: the family, the size in points, weight and style.
void PaneAccessibleTest::attributesAreTheFontAsQtsFieldTellsIt()
{
    load("Hi there\nsecond");
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(13);
    // The window owns it, so it goes with the panes in cleanup().
    auto* plain = new QPlainTextEdit(window_.get());
    plain->setPlainText(QStringLiteral("Hi there\nsecond"));
    for (QWidget* w : std::initializer_list<QWidget*> {plain, input_, output_})
        w->setFont(font);
    output_->setLines({"Hi there", "second"});
    int s = 0, e = 0;
    const QString qt = TextOf(plain)->attributes(3, &s, &e);
    // Makes sure that the size set above reached the reference string, before the panes are
    // measured against it.
    QVERIFY(qt.contains(QStringLiteral("font-size:13pt;")));
    for (QWidget* pane : std::initializer_list<QWidget*> {input_, output_}) {
        QAccessibleTextInterface* t = TextOf(pane);
        QCOMPARE(t->attributes(3, &s, &e), qt);
        QCOMPARE(s, 0);
        // The panes answer with one run over the whole text, breaks included. The range
        // QPlainTextEdit gave is overwritten and not compared.
        QCOMPARE(e, t->characterCount());
    }
}

// The window says what the caret's character is; a reader reads it as the
// pane's description, asked afresh each time.
void PaneAccessibleTest::theDescriptionIsWhatTheWindowSays()
{
    load("abc");
    QAccessibleInterface* in = QAccessible::queryAccessibleInterface(input_);
    // Without a describer the description is empty, not some default text.
    QVERIFY(in->text(QAccessible::Description).isEmpty());
    input_->setDescriber([this] { return QStringLiteral("at %1").arg(input_->caretPosition()); });
    QCOMPARE(in->text(QAccessible::Description), QStringLiteral("at 0"));
    QTest::keyClick(input_, Qt::Key_Right);
    QCOMPARE(in->text(QAccessible::Description), QStringLiteral("at 1"));
    // One the window sets on the widget itself wins.
    input_->setAccessibleDescription(QStringLiteral("fixed"));
    // The describer is still set, so this shows which of the two goes first.
    QCOMPARE(in->text(QAccessible::Description), QStringLiteral("fixed"));
}

CHARCODES_TEST_MAIN(PaneAccessibleTest)
#include "tst_paneaccessible.moc"
