// SPDX-License-Identifier: MIT
// Finding text and codes and going to a line, through the window's menu and
// keys: the find dialog selects what it finds in the input pane, says in
// itself when it wrapped or found nothing, and a long find leaves the window
// answering and can be stopped.

#include "lines.h"
#include "modalscript.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"
#include "window/find.h"
#include "window/gotoline.h"
#include "window/replace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Turns a name from a data row into the widget of the current form. Rows hold names and not
// pointers because a _data function runs before init() has made the form. A name not listed here
// gives nullptr, which Focus would then dereference, so a new row name needs a branch here too.
QWidget* Named(TForm1& form, const QString& name)
{
    if (name == "Memo1")
        return form.Memo1;
    if (name == "Memo2")
        return form.Memo2;
    if (name == "Dec")
        return form.RadioButton1;
    if (name == "Button1")
        return form.Button1;
    if (name == "find field")
        return form.FindDialog1->what;
    return nullptr;
}

// Keyboard focus is given only within the active window, so the window is activated first, and the
// wait covers a window system that does both later. QTRY_COMPARE leaves just this helper when it
// fails: the test is marked as failed, yet its caller runs on.
void Focus(QWidget* widget)
{
    widget->activateWindow();
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

// Sends the key straight to `target`, which need not have the focus, so callers that care call
// Focus first. An unknown name fails the test instead of pressing nothing, as a silent miss would
// let the rows that expect no match go on.
void PressKey(QWidget* target, const QString& key)
{
    if (key == "Enter")
        QTest::keyClick(target, Qt::Key_Return);
    else if (key == "Shift+Enter")
        QTest::keyClick(target, Qt::Key_Return, Qt::ShiftModifier);
    else if (key == "F3")
        QTest::keyClick(target, Qt::Key_F3);
    else if (key == "Shift+F3")
        QTest::keyClick(target, Qt::Key_F3, Qt::ShiftModifier);
    else
        QFAIL(qPrintable("no such key: " + key));
}

// Answers the next modal dialog from a timer, as a user would, once it is
// up; `answer` gets the dialog.
void WhenModal(std::function<void(QWidget*)> answer)
{
    // The application owns the timer, so it is freed even when no dialog ever comes up. Until then
    // it goes on polling and would answer whatever modal dialog shows next.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog can be the active modal one before it is on screen; the tick is let pass and
        // the next one looks again.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the answer runs, since key clicks in the answer can process events and
        // another tick would answer the same dialog twice. Deletion is put off because this code
        // runs inside the timer's own signal and still uses what the lambda captured.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    // Returns at once: the polling happens later, inside the event loop that a modal dialog runs.
    // So WhenModal has to be called before the step that opens the dialog, which does not return
    // until the dialog is closed.
    timer->start(10);
}

// What the go-to dialog showed, copied while it was up, so that a test can check it after the
// dialog has closed. `asked` stays false when no go-to dialog came, which tells a missing dialog
// from one with empty texts.
struct GoToSeen {
    bool asked = false;
    QString label;
    int offered = 0;
    QString offeredText;
    QString note;  // what the dialog said, when it stayed
    int width = 0;
    int titleWidth = 0;  // the title in a bold font
};

// Types `typed` over the number the go-to dialog offers, as a line, or as
// an offset in Dec or Hex (`kind` "line", "Dec", "Hex"), then presses Enter,
// or Esc when `typed` is empty. A dialog that stays after Enter says why,
// and is closed with Esc.
void AnswerGoTo(const QString& typed, GoToSeen& seen, const QString& kind = "line")
{
    // The lambda runs after AnswerGoTo has returned, so the strings are captured by value. `seen`
    // is held by reference and must live in the caller until the dialog has been answered.
    WhenModal([typed, kind, &seen](QWidget* modal) {
        auto* dialog = qobject_cast<GoToLineDialog*>(modal);
        // Some other modal dialog is closed and not left open, as the command that opened it would
        // otherwise never return and the test would hang. `asked` then stays false and the
        // caller's check fails.
        if (!dialog) {
            modal->close();
            return;
        }
        seen.asked = true;
        // The unit is chosen before anything is read, because the label and the offered number
        // depend on it: for one caret goToByte expects 15 in Dec and F in Hex.
        if (kind == "line") {
            dialog->toLine->click();
        } else {
            dialog->toByte->click();
            dialog->base->setCurrentText(kind);
        }
        seen.offered = dialog->line();
        seen.offeredText = dialog->number->text();
        seen.label = dialog->label->text();
        seen.width = dialog->width();
        QFont bold = dialog->font();
        bold.setBold(true);
        // Measured in bold because a window manager may draw titles so; goToTitleFits compares
        // this with the dialog's width.
        seen.titleWidth = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle());
        // An empty `typed` means cancel, so Enter on an empty field cannot be tried through this
        // helper; goToRefuses answers the dialog itself for that.
        if (typed.isEmpty()) {
            QTest::keyClick(dialog->number, Qt::Key_Escape);
            return;
        }
        // Nothing clears the field first: the digits replace the offered number only if it is
        // selected when the dialog opens. Were it not, 2 typed at an offered 1 would make a
        // two-digit number and the caret checks would fail.
        QTest::keyClicks(dialog->number, typed);
        QTest::keyClick(dialog->number, Qt::Key_Return);
        // The key click is handled before it returns, so a dialog still visible here has not
        // closed on Enter. Its note has to be read now, and Esc then lets the command that opened
        // it return.
        if (dialog->isVisible()) {
            seen.note = dialog->note();
            QTest::keyClick(dialog->number, Qt::Key_Escape);
        }
    });
}

}  // namespace

// Drives the find and go-to dialogs with real key presses and checks the input pane's selection,
// the dialogs' notes and the focus. init() makes a new form for each data row and cleanup()
// destroys it, so no caret, search text or dialog position carries over from one row to the next.
class FindTest : public QObject {
    Q_OBJECT
    Form form;

    // Looked up through the form on each call, since the dialog belongs to the form and a kept
    // reference would dangle after cleanup().
    FindDialog& dialog() { return *form->FindDialog1; }

    // The find dialog opened by Ctrl+F from the input pane, set to look for
    // `field` as text or as codes in `radix`.
    void openFind(const QString& field, bool codes = false, const QString& radix = "Dec",
        bool matchCase = false)
    {
        // The order matters: the shortcut is pressed in the pane, and typing waits until the
        // dialog's field has the focus. A failed check in here returns only from openFind, and the
        // test goes on with a failure recorded.
        Focus(form->Memo1);
        QTest::keyClick(form->Memo1, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(dialog().isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), dialog().what);
        (codes ? dialog().asCodes : dialog().asText)->click();
        if (codes)
            dialog().radix->setCurrentText(radix);
        // A click flips the box, so it is clicked only when its state differs from the one wanted.
        if (dialog().matchCase->isChecked() != matchCase)
            dialog().matchCase->click();
        // A break cannot be typed as Enter, which finds: Ctrl+Enter makes one.
        const QStringList lines = field.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(dialog().what, Qt::Key_Return, Qt::ControlModifier);
            Type(dialog().what, lines[i]);
        }
        // Shows that the field holds just what was asked for, with nothing left from an earlier
        // search and with spaces and breaks kept, before a test draws conclusions from the search.
        QCOMPARE(dialog().what->toPlainText(), field);
    }

    // Anchor and caret in one place make an empty selection, so a search starts from a bare caret
    // with no match to pass over.
    void caretTo(int position) { form->Memo1->setSelection(position, position); }

    // The selection as [from, to).
    QPair<qint64, qint64> selection() const
    {
        // The anchor may lie on either side of the caret: after a search backward the caret is at
        // the match's start. Sorting the two lets tests compare ranges whatever the direction; the
        // caret's side is checked apart where it matters.
        const qint64 a = form->Memo1->anchorPosition();
        const qint64 c = form->Memo1->caretPosition();
        return {std::min(a, c), std::max(a, c)};
    }

private slots:
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    void menuItems()
    {
        const QList<QAction*> edit = form->N2->actions();
        // The count is checked before the indexing, so a menu with fewer items fails here instead
        // of being read past its end. A new item in this menu needs its place in the list below as
        // well.
        QCOMPARE(edit.size(), 7);
        QCOMPARE(edit[0], form->N7);
        QCOMPARE(edit[1], form->N10);
        QCOMPARE(edit[2], form->N11);
        QCOMPARE(edit[3], form->N12);
        QCOMPARE(edit[4], form->N14);
        QCOMPARE(edit[5], form->N13);
        QCOMPARE(edit[6], form->N15);
        QCOMPARE(form->N15->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
        QCOMPARE(form->N11->text(), QStringLiteral("Найти…"));
        QCOMPARE(form->N12->text(), QStringLiteral("Найти далее"));
        QCOMPARE(form->N14->text(), QStringLiteral("Заменить…"));
        QCOMPARE(form->N13->text(), QStringLiteral("Перейти к строке…"));
        QCOMPARE(form->N11->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(form->N12->shortcut(), QKeySequence(Qt::Key_F3));
        QCOMPARE(form->N14->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        QCOMPARE(form->N13->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(form->N8->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    }

    // The menu item itself, chosen with the mouse's help, works as its key.
    void menuItemsRunTheirCommands()
    {
        form->N11->trigger();
        QTRY_VERIFY(dialog().isVisible());
        dialog().close();
        GoToSeen seen;
        // The answer is set up before the trigger, which returns only once the modal go-to dialog
        // is closed. The empty string makes the answer Esc. The find dialog above needs none of
        // this, as its trigger returns while it is open.
        AnswerGoTo({}, seen);
        form->N13->trigger();
        QVERIFY(seen.asked);
    }

    void shortcutsFromEveryControl_data()
    {
        QTest::addColumn<QString>("focused");
        // True when the button has to be brought up first, by triggering N10, since a hidden
        // widget cannot take the focus.
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("the input pane") << "Memo1" << false;
        QTest::newRow("the output pane") << "Memo2" << false;
        QTest::newRow("a radix button") << "Dec" << false;
        QTest::newRow("Перевести") << "Button1" << true;
        QTest::newRow("the find dialog's field") << "find field" << false;
    }
    void shortcutsFromEveryControl()
    {
        QFETCH(QString, focused);
        QFETCH(bool, buttonShown);
        if (buttonShown)
            form->N10->trigger();
        Type(form->Memo1, "ab ab\nab");
        openFind("ab");
        dialog().close();
        caretTo(0);
        QWidget* target = Named(*form, focused);
        // The field can take the focus only while its window is up, so this row shows the dialog
        // again. For the other controls it stays closed, which proves that F3 works without it.
        if (focused == "find field")
            dialog().show();
        Focus(target);

        QTest::keyClick(target, Qt::Key_F3);
        QCOMPARE(selection(), qMakePair(qint64(0), qint64(2)));
        QTest::keyClick(target, Qt::Key_F3);
        QCOMPARE(selection(), qMakePair(qint64(3), qint64(5)));
        QTest::keyClick(target, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(selection(), qMakePair(qint64(0), qint64(2)));
        QCOMPARE(form->Memo1->lines().count(), 2);  // nothing typed into the pane

        GoToSeen seen;
        AnswerGoTo("2", seen);
        QTest::keyClick(target, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(seen.asked);
        // Position 6 is just past the break, the start of the second line, although the number was
        // asked for from whichever control had the focus.
        QCOMPARE(form->Memo1->caretPosition(), qint64(6));

        dialog().close();
        if (focused == "find field")
            dialog().show();
        Focus(target);
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(dialog().isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), dialog().what);
        // The old search text comes up selected, so typing replaces it. openFind relies on this
        // when it is called with text already in the field.
        QCOMPARE(dialog().what->textCursor().selectedText(), QStringLiteral("ab"));

        // Ctrl+H opens the replace window, from wherever the focus is.
        if (focused != "find field")
            dialog().close();
        Focus(target);
        QTest::keyClick(target, Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(form->ReplaceDialog1->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), form->ReplaceDialog1->what);
        // Still two lines, so Ctrl+G, Ctrl+F and Ctrl+H left no break in the pane either.
        QCOMPARE(form->Memo1->lines().count(), 2);
    }

    void find_data()
    {
        // One row is one search: the text and caret, the search set up in the dialog, the key and
        // where it is pressed, then the expected range and note. Positions count characters with a
        // break as one, and lines in the notes count from 1. `radix` is read only when `codes` is
        // true.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("codes");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("from");  // where the key is pressed
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("matchFrom");  // -1: the selection stays
        QTest::addColumn<int>("matchTo");
        QTest::addColumn<QString>("note");

        // The word looked for lies at 0 to 4 and at 9 to 13. From caret 1 a search forward has
        // passed the start of the first and finds 9; from caret 2 a search backward finds no match
        // that ends before it and wraps to 9.
        const QString words = "один два один";
        QTest::newRow("Enter in the field")
            << words << 0 << "один" << false << "" << false << "dialog"
            << "Enter" << 0 << 4 << "Найдено в строке 1.";
        QTest::newRow("F3 from the input pane")
            << words << 1 << "один" << false << "" << false << "Memo1"
            << "F3" << 9 << 13 << "Найдено в строке 1.";
        QTest::newRow("F3 wraps to the start")
            << words << 13 << "один" << false << "" << false << "dialog"
            << "F3" << 0 << 4
            << "Достигнут конец текста, поиск продолжен с начала. Найдено в строке 1.";
        QTest::newRow("Shift+F3 finds backward")
            << words << 13 << "один" << false << "" << false << "Memo1"
            << "Shift+F3" << 9 << 13 << "Найдено в строке 1.";
        QTest::newRow("Shift+Enter wraps to the end")
            << words << 2 << "один" << false << "" << false << "dialog"
            << "Shift+Enter" << 9 << 13
            << "Достигнуто начало текста, поиск продолжен с конца. Найдено в строке 1.";
        QTest::newRow("across line breaks")
            << "первая\nвторая\nтретья" << 0 << "я\nвторая\nт" << false << "" << false << "dialog"
            << "Enter" << 5 << 15 << "Найдено в строке 1.";
        QTest::newRow("backward across a break")
            << "первая\nвторая\nтретья" << 19 << "АЯ\nТРЕ" << false << "" << false << "dialog"
            << "Shift+Enter" << 11 << 17 << "Найдено в строке 2.";
        QTest::newRow("any case") << "Привет МИР" << 0 << "мир" << false << "" << false << "dialog"
                                  << "Enter" << 7 << 10 << "Найдено в строке 1.";
        // In Windows-1251 these letters stand outside the main alphabet: their two cases are 16
        // codes apart, not 32 as for А and а. Folding case by the one distance of 32 would miss
        // them.
        QTest::newRow("Ё and ё, Ї and ї")
            << "ЁЖ ЇЖ" << 0 << "їж" << false << "" << false << "dialog"
            << "Enter" << 3 << 5 << "Найдено в строке 1.";
        QTest::newRow("case matters")
            << "Привет МИР" << 0 << "мир" << false << "" << true << "dialog"
            << "Enter" << -1 << -1 << "Текст не найден.";
        QTest::newRow("not found") << words << 0 << "три" << false << "" << false << "Memo1"
                                   << "F3" << -1 << -1 << "Текст не найден.";
        QTest::newRow("a character Windows-1251 lacks")
            << words << 0 << "ä" << false << "" << false << "dialog"
            << "Enter" << -1 << -1 << "Символа «ä» нет в кодировке Windows-1251.";
        // Р and џ are the bytes 208 and 159, the first half of UTF-8 П.
        QTest::newRow("Dec codes")
            << "xРџy" << 0 << " 208 159" << true << "Dec" << false << "dialog"
            << "Enter" << 1 << 3 << "Найдено в строке 1.";
        QTest::newRow("Hex codes") << "xРџy" << 0 << "D0 9F" << true << "Hex" << false << "dialog"
                                   << "Enter" << 1 << 3 << "Найдено в строке 1.";
        QTest::newRow("Hex codes in lower case")
            << "xРџy" << 0 << "d0 9f" << true << "Hex" << false << "dialog"
            << "Enter" << 1 << 3 << "Найдено в строке 1.";
        QTest::newRow("Bin codes")
            << "xРџy" << 0 << "11010000 10011111" << true << "Bin" << false << "dialog"
            << "Enter" << 1 << 3 << "Найдено в строке 1.";
        // The text has the small р, code 240, while 208 is the capital. The row leaves case
        // matching off and still expects no match, so case folding must not reach a search for
        // codes.
        QTest::newRow("codes are bytes, case and all")
            << "xрџy" << 0 << "208 159" << true << "Dec" << false << "dialog"
            << "Enter" << -1 << -1 << "Коды не найдены.";
        // A break in the field stands for a break in the text. The match takes in Р at 1, the
        // break at 2 and џ at 3, hence 1 to 4.
        QTest::newRow("codes of two lines")
            << "xР\nџy" << 0 << " 208\n 159" << true << "Dec" << false << "dialog"
            << "Enter" << 1 << 4 << "Найдено в строке 1.";
        QTest::newRow("the code of a break")
            << "a\nb" << 3 << "10" << true << "Dec" << false << "dialog"
            << "Shift+Enter" << 1 << 2 << "Найдено в строке 1.";
        // The same digits are judged by the chosen radix: 208 is too long for a Hex code, and D0
        // below has a letter that Dec lacks. The first code that does not fit is named in the note
        // and the selection stays.
        QTest::newRow("Dec codes read in Hex")
            << "xРџy" << 0 << "208 159" << true << "Hex" << false << "dialog"
            << "Enter" << -1 << -1 << "«208» — не код Hex.";
        QTest::newRow("Hex codes read in Dec")
            << "xРџy" << 0 << "D0 9F" << true << "Dec" << false << "dialog"
            << "Enter" << -1 << -1 << "«D0» — не код Dec.";
        QTest::newRow("a Dec code past 255")
            << "x" << 0 << "256" << true << "Dec" << false << "dialog"
            << "Enter" << -1 << -1 << "«256» — не код Dec.";
        QTest::newRow("a short Bin code")
            << "x" << 0 << "1101" << true << "Bin" << false << "dialog"
            << "Enter" << -1 << -1 << "«1101» — не код Bin.";
        // Spaces alone hold no code and get a note of their own, apart from the one for codes that
        // are not found.
        QTest::newRow("no codes") << "x" << 0 << "   " << true << "Dec" << false << "dialog"
                                  << "Enter" << -1 << -1 << "Введите коды.";
        QTest::newRow("nothing to find") << "x" << 0 << "" << false << "" << false << "Memo1"
                                         << "F3" << -1 << -1 << "Введите, что искать.";
    }
    // Runs one row: types the text, sets the search up in the dialog, puts the caret in place and
    // presses the key. Then it checks the selection, the caret's end of it, the note, whether the
    // dialog is in sight and that no message box came.
    void find()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, field);
        QFETCH(bool, codes);
        QFETCH(QString, radix);
        QFETCH(bool, matchCase);
        QFETCH(QString, from);
        QFETCH(QString, key);
        QFETCH(int, matchFrom);
        QFETCH(int, matchTo);
        QFETCH(QString, note);

        Type(form->Memo1, text);
        openFind(field, codes, radix, matchCase);
        caretTo(caret);
        // No box may come up: what the find has to say, the dialog says.
        ModalScript script(form.get());
        QWidget* target = from == "Memo1" ? static_cast<QWidget*>(form->Memo1) : dialog().what;
        // Closed first, so that when the search wraps or finds nothing, the later check for a
        // visible dialog proves that the search brought it back.
        if (from == "Memo1")
            dialog().close();
        Focus(target);
        PressKey(target, key);
        // A search may go on after the key press has returned, so its results are read only once
        // it is over.
        QTRY_VERIFY(!dialog().isSearching());
        if (matchFrom >= 0) {
            QCOMPARE(selection(), qMakePair(qint64(matchFrom), qint64(matchTo)));
            // The caret at the end the find went to, where Shift+arrows go on.
            QCOMPARE(form->Memo1->caretPosition(),
                qint64(key.startsWith("Shift") ? matchFrom : matchTo));
        } else
            QCOMPARE(selection(), qMakePair(qint64(caret), qint64(caret)));
        QCOMPARE(dialog().note(), note);
        // Wrapping and finding nothing are told where they can be read.
        if (note != "Найдено в строке 1." && note != "Найдено в строке 2.")
            QVERIFY(dialog().isVisible());
        // Gives a message box that is opened late the time to appear before the script is asked
        // whether anything unexpected came up.
        QTest::qWait(50);
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        // Shows that Enter and F3 added no break to the text. Breaks plus one is the line count
        // only because no row's text ends in a break: an empty last line would not be counted.
        QCOMPARE(form->Memo1->lines().count(), int(text.count(u'\n')) + 1);
    }

    void findsOnFromASelectionMadeEitherWay_data()
    {
        // The word lies at 0 to 4 and 9 to 13, and each direction is tried with the caret at both
        // ends of a selected match. With anchor 4 and caret 0, a search forward from the caret
        // alone would find 0 to 4 again; going on from the selection's end finds 9 to 13.
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("matchFrom");
        QTest::addColumn<int>("matchTo");
        QTest::newRow("F3 after a match selected leftwards") << 4 << 0 << false << 9 << 13;
        QTest::newRow("F3 after a match selected rightwards") << 0 << 4 << false << 9 << 13;
        QTest::newRow("Shift+F3 after a match selected rightwards") << 9 << 13 << true << 0 << 4;
        QTest::newRow("Shift+F3 after a match selected leftwards") << 13 << 9 << true << 0 << 4;
    }
    // A match the user selected by hand, either way, is passed over: the
    // find goes on from the selection's far end.
    void findsOnFromASelectionMadeEitherWay()
    {
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(bool, backward);
        QFETCH(int, matchFrom);
        QFETCH(int, matchTo);
        Type(form->Memo1, "один два один");
        openFind("один");
        form->Memo1->setSelection(anchor, caret);
        QTest::keyClick(dialog().what, Qt::Key_F3, backward ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(!dialog().isSearching());
        QCOMPARE(selection(), qMakePair(qint64(matchFrom), qint64(matchTo)));
    }

    // Each find goes on from the match before it, round the text.
    void findAgainAndAgain()
    {
        Type(form->Memo1, "ab\nAB\naB");
        openFind("ab");
        caretTo(0);
        // The three matches differ only in case, and the fourth press has to wrap to the first.
        // The selection is compared right after each key, so a search of so short a text must be
        // done within the key press.
        const QList<QPair<qint64, qint64>> forward {{0, 2}, {3, 5}, {6, 8}, {0, 2}};
        for (const auto& expected : forward) {
            QTest::keyClick(dialog().what, Qt::Key_F3);
            QCOMPARE(selection(), expected);
        }
        QVERIFY(dialog().note().startsWith("Достигнут конец текста"));
        // Starts from the match at 0 to 2, so the first step back wraps to 6 to 8 and the next two
        // do not. That is why the note no longer speaks of wrapping at the end: each search
        // replaces the note before it.
        const QList<QPair<qint64, qint64>> backward {{6, 8}, {3, 5}, {0, 2}};
        for (const auto& expected : backward) {
            QTest::keyClick(dialog().what, Qt::Key_F3, Qt::ShiftModifier);
            QCOMPARE(selection(), expected);
        }
        QVERIFY(!dialog().note().startsWith("Достигнут"));
    }

    // A find of many slices: the window answers between them, Esc stops
    // it, a change of the text ends it, and left alone it finds.
    void aLongFind_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("left alone") << "none";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Стоп") << "stop";
        QTest::newRow("an edit of the text") << "edit";
    }
    void aLongFind()
    {
        QFETCH(QString, action);
        // The only match comes after 65536 other letters, so the search has a long way to go and
        // expects 65536 to 65542. The field has capitals and the text small letters, which makes
        // it a search that ignores case.
        constexpr int Size = 1 << 16;
        std::string text(Size, 'a');
        text += "needle";
        form->Memo1->lines().append(text);
        openFind("NEEDLE");
        caretTo(0);
        // Set before the search starts, to cut it into slices small enough that it is still
        // running after the eleven timer ticks awaited below.
        dialog().setSlice(10, 0);
        int answered = 0;
        QTimer ticks;
        // A timer of zero milliseconds fires whenever the event loop is free, so each tick counted
        // shows that the search gave control back to the window.
        connect(&ticks, &QTimer::timeout, this, [&] { ++answered; });
        ticks.start(0);

        QTest::keyClick(dialog().what, Qt::Key_Return);
        QVERIFY(dialog().isSearching());
        QVERIFY(dialog().stopButton->isEnabled());
        while (answered <= 10)
            QCoreApplication::processEvents();
        QVERIFY(dialog().isSearching());
        QVERIFY(dialog().note().startsWith("Поиск…"));

        if (action == "Esc") {
            QTest::keyClick(dialog().what, Qt::Key_Escape);
            QCOMPARE(dialog().note(), QStringLiteral("Поиск остановлен."));
            // The first Esc only stops the search; the dialog stays open so that its note can be
            // read.
            QVERIFY(dialog().isVisible());
        } else if (action == "stop") {
            dialog().stopButton->click();
            QCOMPARE(dialog().note(), QStringLiteral("Поиск остановлен."));
        } else if (action == "edit") {
            // The typed letter goes in at caret 0 and moves the caret to 1, which is why this case
            // expects 1 below and the two stopped searches expect 0.
            Focus(form->Memo1);
            Type(form->Memo1, "x");
            QCOMPARE(dialog().note(), QStringLiteral("Текст изменился, поиск остановлен."));
        }
        if (action != "none") {
            QVERIFY(!dialog().isSearching());
            QVERIFY(!dialog().stopButton->isEnabled());
            const qint64 caretNow = action == "edit" ? 1 : 0;
            QCOMPARE(selection(), qMakePair(caretNow, caretNow));
            return;
        }
        // Left alone, the search needs many turns of the event loop, so it gets 20 seconds instead
        // of the shorter wait that QTRY_VERIFY has by default.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog().isSearching(), 20000);
        QCOMPARE(selection(), qMakePair(qint64(Size), qint64(Size + 6)));
    }

    void goToLine_data()
    {
        QTest::addColumn<QString>("typed");
        // Besides real lines the column has two special values: 0 expects the dialog to be
        // cancelled, and -1 has the test work out the line from the output pane's height, which is
        // known only once the window is up.
        QTest::addColumn<int>("line");  // from 1; 0: cancelled
        QTest::newRow("line 1") << "1" << 1;
        QTest::newRow("a line far down") << "150" << 150;
        QTest::newRow("the last line") << "200" << 200;
        QTest::newRow("past the end: the last line") << "1000" << 200;
        // -1: the line after those the output pane shows, with the panes
        // not linked, so that the output does not follow the input caret
        QTest::newRow("just below the output's lines, not linked") << "" << -1;
        QTest::newRow("cancelled") << "" << 0;
    }
    void goToLine()
    {
        QFETCH(QString, typed);
        QFETCH(int, line);
        for (int i = 1; i <= 200; ++i)
            form->Memo1->lines().append("line " + std::to_string(i));
        // The caret on line 100, both panes at the top.
        const std::int64_t start100 = form->Memo1->textBuffer().lineStart(99);
        caretTo(int(start100));
        // Placing the caret can scroll the panes, so both go back to the top. The check at the end
        // then proves that going to the line scrolled them.
        form->Memo1->verticalScrollBar()->setValue(0);
        form->Memo2->verticalScrollBar()->setValue(0);
        Focus(form->Memo2);
        if (line < 0) {
            form->N10->trigger();
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            QCOMPARE(form->Memo2->lines().count(), 200);
            Focus(form->Memo2);
            // With the pane at its top, pageStep() lines are in sight, so the next one is the
            // nearest line that needs scrolling: if 30 lines fit, the target is 31.
            line = form->Memo2->verticalScrollBar()->pageStep() + 1;
            typed = QString::number(line);
        }

        GoToSeen seen;
        AnswerGoTo(typed, seen);
        QTest::keyClick(form->Memo2, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(seen.asked);
        // The dialog offers the line of the input caret even though the output pane has the focus
        // and both panes are scrolled elsewhere.
        QCOMPARE(seen.offered, 100);
        QCOMPARE(seen.label, QStringLiteral("Номер строки (1–200):"));
        if (line == 0) {
            QCOMPARE(form->Memo1->caretPosition(), qint64(start100));
            QCOMPARE(form->Memo2->verticalScrollBar()->value(), 0);
            return;
        }
        const qint64 start = form->Memo1->textBuffer().lineStart(line - 1);
        QCOMPARE(selection(), qMakePair(start, start));
        // Past the end the dialog stays to say so; otherwise it says nothing.
        QCOMPARE(seen.note,
            typed == "1000" ? QStringLiteral("Строк в тексте: 200; курсор на последней строке.")
                            : QString());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Memo1));
        for (QAbstractScrollArea* pane : {static_cast<QAbstractScrollArea*>(form->Memo1),
                 static_cast<QAbstractScrollArea*>(form->Memo2)}) {
            const QScrollBar* bar = pane->verticalScrollBar();
            QVERIFY2(bar->value() <= line - 1 && line - 1 < bar->value() + bar->pageStep(),
                qPrintable(QStringLiteral("%1 shows lines %2 to %3")
                               .arg(pane == form->Memo1 ? "Memo1" : "Memo2")
                               .arg(bar->value() + 1)
                               .arg(bar->value() + bar->pageStep())));
        }
    }

    // An empty pane, and a final break, whose empty line is no line.
    void goToLineOfAShortText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("caret");
        QTest::newRow("an empty pane") << "" << 1 << 0;
        // The text has two breaks but counts two lines, so 9 goes to the start of "cd" at position
        // 3 and not to the empty place after the last break at 6. The empty pane still offers one
        // line.
        QTest::newRow("a final break") << "ab\ncd\n" << 2 << 3;
    }
    void goToLineOfAShortText()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, caret);
        Type(form->Memo1, text);
        GoToSeen seen;
        AnswerGoTo("9", seen);
        form->N13->trigger();
        QCOMPARE(seen.label, QStringLiteral("Номер строки (1–%1):").arg(count));
        QCOMPARE(form->Memo1->caretPosition(), qint64(caret));
    }
    // Offsets count a break as CR LF: in "ab\ncd\nefghijkl" the bytes are
    // a b CR LF c d CR LF e ... l, sixteen of them, offsets 0 to 15, and 16
    // is the end.
    void goToByte_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        // The caret is a position in the pane, where a break is one character, while the typed
        // offset counts it as two. Offset 5 is the d: one break lies before it, so the caret goes
        // to 4. Offset 15 has two breaks before it and gives 13.
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("note");
        const QString past = "Текст кончается на смещении %1: курсор в конце текста.";
        QTest::newRow("the start") << "Dec"
                                   << "0" << 0 << "";
        QTest::newRow("the middle of a line") << "Dec"
                                              << "5" << 4 << "";
        QTest::newRow("the CR of a break: the line's end") << "Dec"
                                                           << "2" << 2 << "";
        QTest::newRow("the LF of a break: the line's end") << "Dec"
                                                           << "3" << 2 << "";
        QTest::newRow("the start of a line") << "Dec"
                                             << "4" << 3 << "";
        QTest::newRow("the last byte") << "Dec"
                                       << "15" << 13 << "";
        QTest::newRow("the end") << "Dec"
                                 << "16" << 14 << "";
        QTest::newRow("past the end") << "Dec"
                                      << "17" << 14 << past.arg("16");
        // Too large for a 64-bit integer, yet it has to end like any other offset past the text,
        // with the caret at the end, and neither wrap round nor be refused as no number.
        QTest::newRow("far past the end") << "Dec"
                                          << "99999999999999999999999" << 14 << past.arg("16");
        QTest::newRow("Hex, the start") << "Hex"
                                        << "0" << 0 << "";
        QTest::newRow("Hex with 0x") << "Hex"
                                     << "0x5" << 4 << "";
        QTest::newRow("Hex in lower case") << "Hex"
                                           << "e" << 12 << "";
        QTest::newRow("Hex, a break") << "Hex"
                                      << "7" << 5 << "";
        QTest::newRow("Hex, the end") << "Hex"
                                      << "10" << 14 << "";
        // Hex 11 is 17, one past the end at 16. The note gives the end in the base the user chose,
        // so it says 10 here and 16 in the Dec rows.
        QTest::newRow("Hex, past the end") << "Hex"
                                           << "0X11" << 14 << past.arg("10");
    }
    void goToByte()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(QString, note);
        Type(form->Memo1, "ab\ncd\nefghijkl");
        caretTo(13);  // before the l, at offset 15
        GoToSeen seen;
        AnswerGoTo(typed, seen, kind);
        QTest::keyClick(form->Memo1, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(seen.asked);
        // Position 13 with two breaks before it is offset 15, offered as F in Hex. The label's
        // upper bound is 16, or Hex 10, because the end of the text is itself a place to go to.
        QCOMPARE(seen.offeredText, kind == "Hex" ? QStringLiteral("F") : QStringLiteral("15"));
        QCOMPARE(seen.label,
            kind == "Hex" ? QStringLiteral("Смещение, Hex (0–10):")
                          : QStringLiteral("Смещение, Dec (0–16):"));
        QCOMPARE(selection(), qMakePair(qint64(caret), qint64(caret)));
        QCOMPARE(seen.note, note);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Memo1));
    }

    // What the dialog will not take: it stays and says why, the caret
    // where it was.
    void goToRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("note");
        QTest::newRow("line 0") << "line"
                                << "0"
                                << "Строки нумеруются с 1.";
        QTest::newRow("no line") << "line"
                                 << ""
                                 << "Введите номер строки.";
        QTest::newRow("no offset") << "Dec"
                                   << ""
                                   << "Введите смещение.";
        // A letter that is no Dec digit leaves the field without a number, so the note is the same
        // as for an empty one.
        QTest::newRow("Hex digits in Dec") << "Dec"
                                           << "F"
                                           << "Введите смещение.";
    }
    void goToRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, note);
        Type(form->Memo1, "ab\ncd");
        caretTo(1);
        QString said;
        bool stayed = false;
        // Capturing by reference works here because trigger() below returns only after the dialog
        // is closed, while these locals are still alive.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<GoToLineDialog*>(modal);
            QVERIFY(dialog);
            (kind == "line" ? dialog->toLine : dialog->toByte)->click();
            if (kind != "line")
                dialog->base->setCurrentText(kind);
            // Cleared by hand, since a row may type nothing at all and the number offered would
            // then be accepted.
            dialog->number->clear();
            QTest::keyClicks(dialog->number, typed);
            QTest::keyClick(dialog->number, Qt::Key_Return);
            stayed = dialog->isVisible();
            said = dialog->note();
            // The dialog stays up after a refused Enter, so it has to be closed here or trigger()
            // would never return.
            dialog->reject();
        });
        form->N13->trigger();
        // Also fails when no dialog came up at all, since `stayed` is then never set.
        QVERIFY(stayed);
        QCOMPARE(said, note);
        QCOMPARE(selection(), qMakePair(qint64(1), qint64(1)));
    }

    // The window is wide enough for its title in a window manager's bold
    // font beside the icon and three buttons.
    void goToTitleFits()
    {
        GoToSeen seen;
        AnswerGoTo({}, seen);
        form->N13->trigger();
        QVERIFY(seen.asked);
        // Allows 20 pixels each for the icon and the three buttons, 80 in all: a title 300 pixels
        // wide needs a dialog of at least 380.
        QVERIFY2(seen.width >= seen.titleWidth + 4 * 20,
            qPrintable(QStringLiteral("%1 px wide for a title of %2 px")
                           .arg(seen.width)
                           .arg(seen.titleWidth)));
    }

    // A match under the find window: the window moves off its rows.
    void theMatchStaysInSight_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("F3 from the field") << "F3";
        QTest::newRow("Enter in the field") << "Enter";
    }
    void theMatchStaysInSight()
    {
        QFETCH(QString, key);
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("l%1 alpha beta").arg(i, 2, 10, QChar(u'0'));
        // Only the first line has the word, at 15 to 20 after the 14 characters common to all
        // lines and a space. With the caret at the end of the text the search must wrap and scroll
        // back to the top row, right where the window is put.
        lines[0] += " delta";
        Type(form->Memo1, lines.join(u'\n'));
        openFind("delta");
        caretTo(int(form->Memo1->textBuffer().size()));
        // The window over the input pane's top row.
        const QPoint paneTop = form->Memo1->mapToGlobal(QPoint(0, 0));
        // Moved by the distance between the frame's corner and the pane's, so the window's title
        // bar and borders are reckoned in.
        dialog().move(dialog().pos() + (paneTop - dialog().frameGeometry().topLeft()));
        // Makes sure that the window really covers the row before the search; had it not moved
        // there, the check at the end would pass without proving anything.
        QVERIFY(dialog().frameGeometry().contains(paneTop + QPoint(10, 5)));
        Focus(dialog().what);
        PressKey(dialog().what, key);
        QTRY_VERIFY(!dialog().isSearching());
        QCOMPARE(selection(), qMakePair(qint64(lines[0].size() - 5), qint64(lines[0].size())));
        const QRect caret = form->Memo1->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The cursor rectangle is in the pane's own coordinates, so it is mapped to the screen,
        // where the window's frame is measured. The row is taken over the pane's full width, so
        // the window may not cover even a part of it away from the match.
        const QRect row(form->Memo1->mapToGlobal(QPoint(0, caret.top())),
            QSize(form->Memo1->width(), caret.height()));
        QVERIFY2(!dialog().frameGeometry().intersects(row),
            qPrintable(QStringLiteral("the window at y %1-%2 covers the row at %3-%4")
                           .arg(dialog().frameGeometry().top())
                           .arg(dialog().frameGeometry().bottom())
                           .arg(row.top())
                           .arg(row.bottom())));
        // A window that was hidden would also leave the row free, so it must still be in sight.
        QVERIFY(dialog().isVisible());
    }

    // Off the match's rows the window goes the shorter way: up, when only
    // its foot covers them.
    void theWindowMovesTheShorterWay()
    {
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("l%1 alpha beta").arg(i, 2, 10, QChar(u'0'));
        lines[2] += " delta";
        Type(form->Memo1, lines.join(u'\n'));
        openFind("delta");
        caretTo(0);
        QCOMPARE(form->Memo1->verticalScrollBar()->value(), 0);
        const int rowHeight = form->Memo1->fontMetrics().lineSpacing();
        const QRect caret = form->Memo1->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The third row, where the match will be.
        const QRect row(form->Memo1->mapToGlobal(QPoint(0, caret.top() + 2 * rowHeight)),
            QSize(form->Memo1->width(), caret.height()));
        // The window's foot a few pixels over the row.
        const QRect frame = dialog().frameGeometry();
        // Puts the frame's bottom 3 pixels below the row's top: with the row at 200 and the bottom
        // at 500 it moves by -297, to 203. Going up then takes a few pixels, while going down
        // would take nearly the window's whole height.
        dialog().move(dialog().pos() + QPoint(0, row.top() + 3 - frame.bottom()));
        const QRect screen = form->Memo1->screen()->availableGeometry();
        // Both ways must be open for the choice to mean anything: on a small screen the window
        // could be forced one way whatever the shorter one is, so the test is skipped there.
        if (dialog().frameGeometry().top() - frame.height() < screen.top()
            || row.bottom() + 8 + frame.height() > screen.bottom())
            QSKIP("the screen has no room for the window above and below the row");
        Focus(dialog().what);
        PressKey(dialog().what, "F3");
        QTRY_VERIFY(!dialog().isSearching());
        // Confirms that the match is on the third line, counted from 0, and so in the row computed
        // beforehand. The window's bottom above that row's top then proves that it went up.
        QCOMPARE(form->Memo1->textBuffer().lineOf(form->Memo1->caretPosition()), 2);
        QVERIFY2(dialog().frameGeometry().bottom() < row.top(),
            qPrintable(QStringLiteral("the window at y %1-%2, the row at %3-%4")
                           .arg(dialog().frameGeometry().top())
                           .arg(dialog().frameGeometry().bottom())
                           .arg(row.top())
                           .arg(row.bottom())));
    }
};

CHARCODES_TEST_MAIN(FindTest)
#include "tst_find.moc"
