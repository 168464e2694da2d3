// SPDX-License-Identifier: MIT
// Replacing text and codes through the window's menu and keys: the replace
// dialog edits the input pane's text, one match at a time or all of them as
// one step that one Ctrl+Z takes back, says in itself what it did, and a
// long replacement can be cancelled, leaving the text as it was.

#include "codepage/cp1251.h"
#include "services/longwork.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"
#include "window/replace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Activation and focus reach a widget through the event loop, so the check retries until the focus
// is really there. Keys sent earlier could miss the field the test means to type into.
void Focus(QWidget* widget)
{
    widget->activateWindow();
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

// A field filled as a user fills it: a break is Ctrl+Enter, since Enter
// finds.
void Fill(QPlainTextEdit* field, const QString& text)
{
    // Type puts characters in at the caret, so text left from an earlier opening of the dialog is
    // dropped first. With the old text still there the comparison at the end would fail.
    field->clear();
    Focus(field);
    // A break goes before every line but the first: "b\nc" is typed as b, Ctrl+Enter, c. The lone
    // "\n" splits into two empty strings and comes out as one Ctrl+Enter, and an empty text is one
    // empty string with no break.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        Type(field, lines[i]);
    }
    // Guards the cases themselves: a key the field took otherwise shows up here, and not later as
    // a replacement that seems wrong.
    QCOMPARE(field->toPlainText(), text);
}

}  // namespace

// Each private slot is a case, and a slot ending in _data supplies the rows for the slot it is
// named after. A case sets the pane's text and selection, opens the dialog with openReplace,
// presses its buttons, then compares the pane's text, the selection and the dialog's note.
class ReplaceTest : public QObject {
    Q_OBJECT
    Form form;

    ReplaceDialog& dialog() { return *form->ReplaceDialog1; }

    // Goes in by the keyboard, so the pane must have the focus first. The caret is left where
    // typing ends, which is why cases that search from a given place set the selection afterwards.
    void setText(const QString& text)
    {
        Focus(form->Memo1);
        Type(form->Memo1, text);
    }
    // The pane's text as characters, to compare with what a case writes.
    QString paneText() const { return cp1251::Decode(form->Memo1->textBuffer().text()); }

    // The dialog opened by Ctrl+H from the input pane, set up.
    void openReplace(const QString& what, const QString& with, bool codes = false,
        const QString& radix = "Dec", bool matchCase = false)
    {
        // Ctrl+H is sent to the pane, as the shortcut is tried from there. The dialog's first
        // field must then take the focus by itself, which is checked before anything is typed.
        Focus(form->Memo1);
        QTest::keyClick(form->Memo1, Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(dialog().isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), dialog().what);
        (codes ? dialog().asCodes : dialog().asText)->click();
        // The radix matters only for codes, so rows that search for text can pass an empty one.
        if (codes)
            dialog().radix->setCurrentText(radix);
        // A click toggles the box, so it is made only when the state differs from the one asked
        // for. An unconditional click would turn off a box that is already set.
        if (dialog().matchCase->isChecked() != matchCase)
            dialog().matchCase->click();
        Fill(dialog().what, what);
        Fill(dialog().with, with);
    }

    // The ends in ascending order, whichever way the selection was made: anchor 8 and caret 3 give
    // (3, 8). The direction is lost here, so a case that cares about it compares anchor and caret
    // itself.
    QPair<qint64, qint64> selection() const
    {
        const qint64 a = form->Memo1->anchorPosition();
        const qint64 c = form->Memo1->caretPosition();
        return {std::min(a, c), std::max(a, c)};
    }

private slots:
    // Qt Test calls this before every row and cleanup after it, so no text, undo history or dialog
    // setting passes from one row to the next.
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("codes");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("selectFrom");  // -1: no selection
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("note");

        // Values fill the columns in the order they were added, and each must have its column's
        // type. The note is compared whole, so a change of the dialog's wording has to be made
        // here as well.
        QTest::newRow("text") << "один два один"
                              << "один"
                              << "три" << false << "" << false << -1 << -1 << "три два три"
                              << "Заменено совпадений: 2.";
        QTest::newRow("any case") << "Мир мир МИР"
                                  << "мир"
                                  << "X" << false << "" << false << -1 << -1 << "X X X"
                                  << "Заменено совпадений: 3.";
        QTest::newRow("case matters") << "Мир мир МИР"
                                      << "мир"
                                      << "X" << false << "" << true << -1 << -1 << "Мир X МИР"
                                      << "Заменено совпадений: 1.";
        QTest::newRow("across line breaks") << "ab\ncd\nab\ncd"
                                            << "b\nc"
                                            << "-" << false << "" << false << -1 << -1 << "a-d\na-d"
                                            << "Заменено совпадений: 2.";
        QTest::newRow("breaks become spaces") << "a\nb\nc"
                                              << "\n"
                                              << " " << false << "" << false << -1 << -1 << "a b c"
                                              << "Заменено совпадений: 2.";
        QTest::newRow("a space becomes a break") << "a b c"
                                                 << " "
                                                 << "\n"
                                                 << false << "" << false << -1 << -1 << "a\nb\nc"
                                                 << "Заменено совпадений: 2.";
        // What was put in is not searched again: each of the three a's becomes aa, giving six
        // letters and a count of 3. Rereading the replacement would find new matches without end.
        QTest::newRow("longer, matches not read again")
            << "aaa"
            << "a"
            << "aa" << false << "" << false << -1 << -1 << "aaaaaa"
            << "Заменено совпадений: 3.";
        // Matches do not overlap: in "aaaaa" they are at 0 and 2, and the fifth a is left over,
        // hence "bba".
        QTest::newRow("matches taken left to right")
            << "aaaaa"
            << "aa"
            << "b" << false << "" << false << -1 << -1 << "bba"
            << "Заменено совпадений: 2.";
        QTest::newRow("removed") << "a-b-c"
                                 << "-"
                                 << "" << false << "" << false << -1 << -1 << "abc"
                                 << "Заменено совпадений: 2.";
        QTest::newRow("the whole text removed") << "abab"
                                                << "ab"
                                                << "" << false << "" << false << -1 << -1 << ""
                                                << "Заменено совпадений: 2.";
        // In cp1251 Р is 208 and џ is 159, so the two codes find this pair of characters. The
        // leading space in the field checks that extra blanks between or before codes do no harm.
        QTest::newRow("Dec codes") << "xРџyРџ"
                                   << " 208 159"
                                   << "65 66" << true << "Dec" << false << -1 << -1 << "xAByAB"
                                   << "Заменено совпадений: 2.";
        QTest::newRow("Hex codes") << "xРџyРџ"
                                   << "d0 9F"
                                   << "41 42 43" << true << "Hex" << false << -1 << -1 << "xABCyABC"
                                   << "Заменено совпадений: 2.";
        QTest::newRow("Bin codes") << "xРџy"
                                   << "11010000 10011111"
                                   << "01000001" << true << "Bin" << false << -1 << -1 << "xAy"
                                   << "Заменено совпадений: 1.";
        // Small р is 240 in cp1251, not 208, so the pair is no match even though matchCase is off.
        // Ignoring case applies to text, not to codes.
        QTest::newRow("codes are bytes, case and all")
            << "xрџy"
            << "208 159"
            << "65" << true << "Dec" << false << -1 << -1 << "xрџy"
            << "Коды не найдены.";
        QTest::newRow("the code of a break")
            << "a\nb\nc"
            << "10"
            << "32" << true << "Dec" << false << -1 << -1 << "a b c"
            << "Заменено совпадений: 2.";
        QTest::newRow("within the selection")
            << "ab ab ab ab"
            << "ab"
            << "X" << false << "" << false << 3 << 8 << "ab X X ab"
            << "Заменено совпадений: 2.";
        // Matches stand at 0, 3, 6 and 9. The one at 3 starts before the selection's start at 4
        // and stays, while the one at 6 ends exactly at 8 and counts as inside.
        QTest::newRow("a match half in the selection is left")
            << "ab ab ab ab"
            << "ab"
            << "X" << false << "" << false << 4 << 8 << "ab ab X ab"
            << "Заменено совпадений: 1.";
        // The anchor is at 8 and the caret at 3. This row checks both that the range is put in
        // order before the search and that the selection keeps its direction afterwards.
        QTest::newRow("within a selection backward")
            << "ab\nab\nab"
            << "ab"
            << "cde" << false << "" << false << 8 << 3 << "ab\ncde\ncde"
            << "Заменено совпадений: 2.";
        QTest::newRow("nothing found") << "abc"
                                       << "z"
                                       << "y" << false << "" << false << -1 << -1 << "abc"
                                       << "Текст не найден.";
        QTest::newRow("nothing found, same length")
            << "abc"
            << "zz"
            << "yy" << false << "" << false << -1 << -1 << "abc"
            << "Текст не найден.";
        // A code is one byte, so 256 does not fit. The refusal comes before any edit: 97 is the
        // letter a, which the text does contain, yet the text stays "abc".
        QTest::newRow("a replacement code past 255")
            << "abc"
            << "97"
            << "256" << true << "Dec" << false << -1 << -1 << "abc"
            << "Чем: «256» — не код Dec.";
        QTest::newRow("nothing to find") << "abc"
                                         << ""
                                         << "y" << false << "" << false << -1 << -1 << "abc"
                                         << "Введите, что искать.";
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(QString, with);
        QFETCH(bool, codes);
        QFETCH(QString, radix);
        QFETCH(bool, matchCase);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(QString, after);
        QFETCH(QString, note);

        setText(text);
        const QString before = paneText();
        // Without a selection the caret is put at 1, inside the first match of rows such as
        // "text". The replacement must still cover the whole text, not just what follows the
        // caret.
        if (selectFrom >= 0)
            form->Memo1->setSelection(selectFrom, selectTo);
        else
            form->Memo1->setSelection(1, 1);
        openReplace(what, with, codes, radix, matchCase);
        QCOMPARE(dialog().inSelection->isEnabled(), selectFrom >= 0);
        // A selection within one line leaves the box unchecked, so those rows need the click. The
        // backward row spans two lines and comes with the box already checked, where a click would
        // clear it.
        if (selectFrom >= 0 && !dialog().inSelection->isChecked())
            dialog().inSelection->click();
        dialog().allButton->click();
        QCOMPARE(dialog().note(), note);
        QCOMPARE(paneText(), after);
        // Rows that change nothing made no undo step, so the checks of the selection and of Ctrl+Z
        // below do not apply to them.
        if (after == text)
            return;
        if (selectFrom >= 0) {
            // The selection holds what it held, replaced.
            const int grown = int(after.size()) - int(before.size());
            // The start stays and the end moves by the change in length. For 3 to 8 in "ab ab ab
            // ab" the text shrinks from 11 to 9 characters, so the selection becomes 3 to 6, which
            // holds "X X".
            QCOMPARE(selection(),
                qMakePair(qint64(std::min(selectFrom, selectTo)),
                    qint64(std::max(selectFrom, selectTo) + grown)));
            // ...and its caret at the end it was at.
            QCOMPARE(form->Memo1->anchorPosition() <= form->Memo1->caretPosition(),
                selectFrom <= selectTo);
        }
        // One Ctrl+Z takes the whole replacement back, and Ctrl+Y makes it
        // again.
        Focus(form->Memo1);
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneText(), before);
        QTest::keyClick(form->Memo1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(paneText(), after);
    }

    // Matches in a small part of a long text: that part alone is edited,
    // as one step, the lines around it left as they were.
    void aSmallPartOfALongText_data()
    {
        QTest::addColumn<bool>("inSelection");
        QTest::newRow("three lines of four hundred") << false;
        QTest::newRow("within a selection of ten lines") << true;
    }
    void aSmallPartOfALongText()
    {
        QFETCH(bool, inSelection);
        std::string before;
        // Lines are numbered from 1 and only 200 to 202 contain "ab". The mirror string adds a
        // break after every line, the last one too, as the buffer's text does.
        for (int i = 1; i <= 400; ++i) {
            const std::string line =
                "line " + std::to_string(i) + (i >= 200 && i <= 202 ? " ab" : "");
            form->Memo1->lines().append(line);
            before += line + "\n";
        }
        const TextBuffer& text = form->Memo1->textBuffer();
        const qint64 from = text.lineStart(99), to = text.lineStart(109);
        form->Memo1->setSelection(inSelection ? from : 0, inSelection ? to : 0);
        openReplace(inSelection ? "line" : "ab", inSelection ? "LINE" : "xyz");
        if (inSelection && !dialog().inSelection->isChecked())
            dialog().inSelection->click();
        // Created after the lines were appended, so it counts only the signals of the replacement.
        // It is also read before Ctrl+Z, which edits the lines again.
        QSignalSpy lines(form->Memo1, &InputPane::linesReplaced);
        dialog().allButton->click();
        std::string expected;
        for (int i = 1; i <= 400; ++i) {
            if (inSelection)
                expected += (i >= 100 && i < 110 ? "LINE " : "line ") + std::to_string(i)
                    + (i >= 200 && i <= 202 ? " ab" : "") + "\n";
            else
                expected +=
                    "line " + std::to_string(i) + (i >= 200 && i <= 202 ? " xyz" : "") + "\n";
        }
        QVERIFY(text.text() == expected);
        QCOMPARE(
            dialog().note(), QStringLiteral("Заменено совпадений: %1.").arg(inSelection ? 10 : 3));
        // An edit of the lines from the first match to the last, not a new text.
        QCOMPARE(lines.count(), 1);
        QCOMPARE(lines.at(0).at(0).toInt(), inSelection ? 99 : 199);
        QCOMPARE(lines.at(0).at(1).toInt(), inSelection ? 10 : 3);
        // "LINE" is as long as "line", so the selection must come back with the same offsets.
        if (inSelection)
            QCOMPARE(selection(), qMakePair(from, to));
        Focus(form->Memo1);
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(text.text() == before);
    }

    // "Заменить": the match the selection holds, then the next.
    void replaceOneByOne()
    {
        setText("один два Один");
        // The caret is at the start of "два", past the first match at 0 to 4. The search therefore
        // reaches "Один" at 9 to 13 first, which also matches because case is ignored.
        form->Memo1->setSelection(5, 5);
        openReplace("один", "три");
        dialog().replaceButton->click();  // no match selected yet: finds one
        QCOMPARE(paneText(), QStringLiteral("один два Один"));
        QCOMPARE(selection(), qMakePair(qint64(9), qint64(13)));
        QCOMPARE(dialog().note(), QStringLiteral("Найдено в строке 1."));
        // "Один" becomes "три" and the text ends at 12. Nothing follows, so the search wraps to
        // the start and selects 0 to 4; the note reports the replacement, the wrap and the find
        // together.
        dialog().replaceButton->click();
        QCOMPARE(paneText(), QStringLiteral("один два три"));
        QCOMPARE(selection(), qMakePair(qint64(0), qint64(4)));
        QCOMPARE(dialog().note(),
            QStringLiteral("Заменено. Достигнут конец текста, поиск продолжен с начала. Найдено в "
                           "строке 1."));
        dialog().replaceButton->click();
        QCOMPARE(paneText(), QStringLiteral("три два три"));
        QCOMPARE(dialog().note(), QStringLiteral("Заменено. Больше не найдено."));
        dialog().replaceButton->click();
        QCOMPARE(paneText(), QStringLiteral("три два три"));
        QCOMPARE(dialog().note(), QStringLiteral("Текст не найден."));
        // Each replacement a step of its own.
        Focus(form->Memo1);
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneText(), QStringLiteral("один два три"));
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneText(), QStringLiteral("один два Один"));
    }

    // Codes replace codes one at a time as well; Enter in a field finds.
    void replaceOneCodeAcrossABreak()
    {
        setText("a\nb\nc");
        form->Memo1->setSelection(0, 0);
        openReplace("10", "59", true, "Dec");
        // Plain Enter searches without replacing, in contrast to the Ctrl+Enter that types a
        // break. The caret at 0 makes the break at 1 the first find.
        QTest::keyClick(dialog().with, Qt::Key_Return);
        QCOMPARE(selection(), qMakePair(qint64(1), qint64(2)));
        // Code 59 is the semicolon. One byte replaces one byte, so the second break is still at 3
        // and becomes the next selection.
        dialog().replaceButton->click();
        QCOMPARE(paneText(), QStringLiteral("a;b\nc"));
        QCOMPARE(selection(), qMakePair(qint64(3), qint64(4)));
    }

    // The selection check box is there only with a selection, and a
    // selection of several lines checks it.
    void withinTheSelectionOnlyWithOne()
    {
        setText("ab\nab\nab");
        form->Memo1->setSelection(0, 0);
        openReplace("ab", "x");
        QVERIFY(!dialog().inSelection->isEnabled());
        // The dialog is already open here, so the box has to follow the pane's selection as it
        // changes, not only at opening.
        form->Memo1->setSelection(3, 8);
        QVERIFY(dialog().inSelection->isEnabled());
        // Closed and opened again because the box's check for a selection of several lines is
        // tested at opening.
        dialog().close();
        openReplace("ab", "x");
        QVERIFY(dialog().inSelection->isChecked());
        form->Memo1->setSelection(4, 4);
        QVERIFY(!dialog().inSelection->isEnabled());
        // Checked but without a selection: the whole text.
        dialog().allButton->click();
        QCOMPARE(paneText(), QStringLiteral("x\nx\nx"));
    }

    // A selection within one line is most likely a word to replace, not a
    // place to replace in: the box is offered unchecked, and all the text
    // is replaced.
    void aSelectionInOneLineIsNoPlaceToReplaceIn()
    {
        setText("ab ab\nab");
        // The selection holds the first line's two matches, and the third is on the next line. All
        // three must change, which shows that the unchecked box does not limit the search.
        form->Memo1->setSelection(0, 5);
        openReplace("ab", "x");
        QVERIFY(dialog().inSelection->isEnabled());
        QVERIFY(!dialog().inSelection->isChecked());
        dialog().allButton->click();
        QCOMPARE(paneText(), QStringLiteral("x x\nx"));
    }

    void replaceOneTakesOnlyAMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("nextFrom");
        QTest::addColumn<int>("nextTo");
        // The selection "один два" begins with a match but is longer, so it is left alone. The
        // search then goes on to 9 to 13, not back to the word at its start.
        QTest::newRow("a selection longer than a match is left, the next match found")
            << "один два Один" << 0 << 8 << "один"
            << "три"
            << "один два Один" << 9 << 13;
        // The a at 0 becomes "aa", and the search resumes at 2, finding the a at 5. Resuming at 1
        // would select the second half of what was just put in.
        QTest::newRow("the next match is looked for after what was put") << "a b a" << 0 << 1 << "a"
                                                                         << "aa"
                                                                         << "aa b a" << 5 << 6;
    }
    // "Заменить" replaces the selection only when it is a match, and goes on
    // from after what it put, not into it.
    void replaceOneTakesOnlyAMatch()
    {
        QFETCH(QString, text);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(QString, what);
        QFETCH(QString, with);
        QFETCH(QString, after);
        QFETCH(int, nextFrom);
        QFETCH(int, nextTo);
        setText(text);
        form->Memo1->setSelection(selectFrom, selectTo);
        openReplace(what, with);
        dialog().replaceButton->click();
        QCOMPARE(paneText(), after);
        QCOMPARE(selection(), qMakePair(qint64(nextFrom), qint64(nextTo)));
    }

    // What the dialog finds stays in sight: the dialog moves off its rows.
    void theMatchStaysInSight()
    {
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("l%1 alpha beta").arg(i, 2, 10, QChar(u'0'));
        // Only the first line has "delta", so the match is in the row the dialog is about to be
        // placed over.
        lines[0] += " delta";
        setText(lines.join(u'\n'));
        openReplace("delta", "x");
        // Typing left the caret at the end of the text. From the start the search finds the match
        // without wrapping.
        form->Memo1->setSelection(0, 0);
        const QPoint paneTop = form->Memo1->mapToGlobal(QPoint(0, 0));
        // Moves by the difference between the pane's corner and the frame's, so the title bar and
        // borders are taken into account and the frame's top left corner lands on the pane's.
        dialog().move(dialog().pos() + (paneTop - dialog().frameGeometry().topLeft()));
        dialog().nextButton->click();
        // The first line is "l01 alpha beta delta", 20 characters, so the match is 15 to 20.
        QCOMPARE(selection(), qMakePair(qint64(lines[0].size() - 5), qint64(lines[0].size())));
        const QRect caret = form->Memo1->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The caret's rectangle is in the pane's coordinates and the dialog's frame in the
        // screen's, so the row is mapped first. It spans the pane's whole width: the dialog must
        // clear the full row, not just the match.
        const QRect row(form->Memo1->mapToGlobal(QPoint(0, caret.top())),
            QSize(form->Memo1->width(), caret.height()));
        QVERIFY(!dialog().frameGeometry().intersects(row));
    }

    // The keyboard reaches every control in order, the buttons by Tab from
    // the fields: past the kind and the case, the third Tab from "Чем" is
    // "Найти далее", then "Заменить", "Заменить все".
    void tabReachesTheButtons()
    {
        setText("ab");
        openReplace("a", "b");
        Focus(dialog().with);
        // The two kinds are radio buttons and share one Tab stop. The selection box is disabled
        // without a selection, so Tab passes it by. The list ends at the first field, which closes
        // the circle.
        const QList<QWidget*> order {dialog().asText, dialog().matchCase, dialog().nextButton,
            dialog().replaceButton, dialog().allButton, dialog().closeButton, dialog().what};
        for (QWidget* expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // Space on the focused "Заменить все" replaces.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog().allButton);
        QTest::keyClick(dialog().allButton, Qt::Key_Space);
        QCOMPARE(paneText(), QStringLiteral("bb"));
    }

    // A replacement long enough to show its progress: "Отмена" leaves the
    // text and its history as they were; left alone, it replaces.
    void aLongReplacement_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("sameLength");
        QTest::newRow("cancelled") << true << false;
        QTest::newRow("cancelled, same length") << true << true;
        QTest::newRow("left alone") << false << false;
    }
    void aLongReplacement()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, sameLength);
        constexpr int Lines = 20000;
        std::string line = "ab cd ab";
        for (int i = 0; i < Lines; ++i)
            form->Memo1->lines().append(line);
        const std::string before = form->Memo1->textBuffer().text();
        // Taken after the lines were appended, so it is the state a cancelled replacement has to
        // give back.
        const bool couldUndo = form->Memo1->isUndoAvailable();
        openReplace("ab", sameLength ? "xy" : "xyz");
        // The pause slows the rows that cancel, so that the progress window is up long enough for
        // the timer to find it and press the button. The row left alone runs without a pause.
        dialog().setLongWork(0, 1024,
            [cancel] { std::this_thread::sleep_for(std::chrono::milliseconds(cancel ? 2 : 0)); });
        bool seen = false;
        QTimer poll;
        // click() on "Заменить все" returns only when the replacement is over, so the test cannot
        // press "Отмена" after it. The timer fires while the work lets events through and does it
        // from there.
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* window = LongWorkWindow();
            if (!window || !window->isVisible())
                return;
            seen = true;
            if (cancel) {
                // Stopped before the click, so that a later tick cannot press the button a second
                // time.
                poll.stop();
                if (auto* button = window->findChild<QPushButton*>("cancel"))
                    button->click();
            }
        });
        poll.start(20);
        dialog().allButton->click();
        poll.stop();
        if (cancel) {
            // Without this a replacement that showed no progress window would be reported only as
            // a wrong note. The row left alone does not require the window, as it may finish too
            // soon.
            QVERIFY(seen);
            QCOMPARE(dialog().note(), QStringLiteral("Замена отменена, текст не изменился."));
            QVERIFY(form->Memo1->textBuffer().text() == before);
            QCOMPARE(form->Memo1->isUndoAvailable(), couldUndo);
            return;
        }
        // Every line has two matches, so 20000 lines give 40000. The text expected below is for
        // "xyz"; a row that is left alone with sameLength set would need "xy" there.
        QCOMPARE(dialog().note(), QStringLiteral("Заменено совпадений: %1.").arg(2 * Lines));
        std::string expected;
        for (int i = 0; i < Lines; ++i)
            expected += "xyz cd xyz\n";
        QVERIFY(form->Memo1->textBuffer().text() == expected);
    }
};

// The class is declared with Q_OBJECT in a .cpp, so the moc output has to be included here, after
// the class it describes.
CHARCODES_TEST_MAIN(ReplaceTest)
#include "tst_replace.moc"
