// SPDX-License-Identifier: MIT
// What the window says a character is, asked from the keyboard in either
// pane: the character, its codes, Unicode's code point and name, its UTF-8
// bytes and its place.
#include "testmain.h"
#include "typing.h"
#include "window.h"

#include "window/charactertip.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <string>

class CharacterTipTest : public QObject {
    Q_OBJECT
private slots:
    void init() { form = MakeForm(); }
    void cleanup()
    {
        QToolTip::hideText();
        form.reset();
    }

    void saysWhatTheCharacterIs_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("tip");
        const QByteArray text("Ab\n\xC6\x1B\x98", 6);
        QTest::newRow("a Latin letter")
            << text << 0
            << "Символ «A»\nКод: 65 (Dec), 41 (Hex), 101 (Oct), 01000001 (Bin)\n"
               "Юникод: U+0041 LATIN CAPITAL LETTER A\nUTF-8: 41\n"
               "Строка 1, столбец 1, байт 0 от начала текста";
        QTest::newRow("a Cyrillic letter")
            << text << 3
            << "Символ «Ж»\nКод: 198 (Dec), C6 (Hex), 306 (Oct), 11000110 (Bin)\n"
               "Юникод: U+0416 CYRILLIC CAPITAL LETTER ZHE\nUTF-8: D0 96\n"
               "Строка 2, столбец 1, байт 4 от начала текста";
        QTest::newRow("a control character")
            << text << 4
            << "Символ «\u241B»\nКод: 27 (Dec), 1B (Hex), 33 (Oct), 00011011 (Bin)\n"
               "Юникод: U+001B <control-001B>\nUTF-8: 1B\n"
               "Строка 2, столбец 2, байт 5 от начала текста";
        QTest::newRow("the byte Windows-1251 leaves undefined")
            << text << 5
            << "Символ «\uFFFD»\nКод: 152 (Dec), 98 (Hex), 230 (Oct), 10011000 (Bin)\n"
               "В Windows-1251 байт 98 не определен: символа у него нет\n"
               "Строка 2, столбец 3, байт 6 от начала текста";
        QTest::newRow("a line break")
            << text << 2
            << "Конец строки (в файле CR LF, CR или LF; кода в строке кодов нет)\n"
               "Строка 1, столбец 3, байт 2 от начала текста";
        QTest::newRow("the end of the text")
            << text << 6 << "Конец текста\nСтрока 2, столбец 4, байт 7 от начала текста";
    }
    void saysWhatTheCharacterIs()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, pos);
        QFETCH(QString, tip);
        form->inputText().replace(0, 0, text.toStdString());
        form->Memo1->setFocus();
        form->Memo1->setSelection(pos, pos);
        QTest::keyClick(form->Memo1, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(QToolTip::text(), tip);
    }

    // The output pane's caret on a code names the same character, at the
    // end of a long line as at its start.
    void theOutputPaneNamesTheCodeAtItsCaret()
    {
        std::string line(std::size_t(3) << 20, 'a');
        line.back() = '\xC6';
        form->inputText().replace(0, 0, line);
        form->Memo2->setFocus();
        QTest::keyClick(form->Memo2, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->Memo2, Qt::Key_Left);
        QTest::keyClick(form->Memo2, Qt::Key_I, Qt::ControlModifier);
        const QString tip = QToolTip::text();
        QVERIFY2(tip.startsWith("Символ «Ж»"), qPrintable(tip));
        QVERIFY2(tip.endsWith(QStringLiteral("Строка 1, столбец %1, байт %2 от начала текста")
                                  .arg(line.size())
                                  .arg(line.size() - 1)),
            qPrintable(tip));
        QTest::keyClick(form->Memo2, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(form->Memo2, Qt::Key_I, Qt::ControlModifier);
        QVERIFY2(QToolTip::text().startsWith("Символ «a»"), qPrintable(QToolTip::text()));
    }

    // Hovering asks the window what lies under the pointer: the character
    // in the input pane, its code in the output pane, at the start and the
    // end of a line of a few megabytes; past a line's end, no tip.
    void hoverShowsTheTipInBothPanes()
    {
        std::string line(std::size_t(3) << 20, 'a');
        line.back() = '\xC6';
        form->inputText().replace(0, 0, line + "\nb");
        const std::int64_t last = std::int64_t(line.size()) - 1;
        auto hover = [](QAbstractScrollArea* pane, QPointF at) {
            QWidget* vp = pane->viewport();
            const QPoint p = at.toPoint();
            QHelpEvent e(QEvent::ToolTip, p, vp->mapToGlobal(p));
            QApplication::sendEvent(vp, &e);
            return QToolTip::text();
        };
        // A tip hides a moment after it is told to.
        auto noTip = [] { return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000); };
        InputPane* in = form->Memo1;
        OutputPane* out = form->Memo2;
        QCOMPARE(hover(in, in->characterRect(0).center()), CharacterTip(form->inputText(), 0));
        QCOMPARE(hover(out, out->unitRect(0, 0).center()), CharacterTip(form->inputText(), 0));
        // Below the text, and past the short line's end: nothing.
        const QRectF b = in->characterRect(last + 2);
        hover(in, b.center() + QPointF(3 * b.width(), 0));
        QVERIFY(noTip());
        hover(out, out->unitRect(0, 0).center());
        hover(out, out->unitRect(1, 1).center() + QPointF(20, 0));
        QVERIFY(noTip());
        // The end of the long line, scrolled to in each pane.
        in->setFocus();
        in->setSelection(last, last);
        QTest::keyClick(in, Qt::Key_End);
        const QString tip = hover(in, in->characterRect(last).center());
        QCOMPARE(tip, CharacterTip(form->inputText(), last));
        QVERIFY2(tip.startsWith(QStringLiteral("Символ «Ж»")), qPrintable(tip));
        out->setFocus();
        QTest::keyClick(out, Qt::Key_End);
        QCOMPARE(hover(out, out->unitRect(0, last).center()), tip);
    }

    // Decoded, the output pane's lines are no codes of the input: Ctrl+I
    // there speaks of the input caret's character, and hovering over the
    // output shows no tip.
    void afterADecodeTheTipsSpeakOfTheInputAlone()
    {
        form->inputText().replace(0, 0, " 72 105");
        form->N7->trigger();
        QCOMPARE(form->Memo2->lines().line(0), std::string("Hi"));
        form->Memo1->setSelection(3, 3);
        OutputPane* out = form->Memo2;
        out->setFocus();
        QTest::keyClick(out, Qt::Key_End);
        QTest::keyClick(out, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(QToolTip::text(), CharacterTip(form->inputText(), 3));
        QToolTip::hideText();
        QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint p = out->unitRect(0, 0).center().toPoint();
        QHelpEvent e(QEvent::ToolTip, p, out->viewport()->mapToGlobal(p));
        QApplication::sendEvent(out->viewport(), &e);
        QTest::qWait(100);
        QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));
    }

    // A reader hears what the caret's character is, as the tip says it.
    void theInputPaneDescribesTheCaretsCharacter()
    {
        form->inputText().replace(0, 0, "A\xC6");
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(form->Memo1);
        form->Memo1->setSelection(1, 1);
        QCOMPARE(pane->text(QAccessible::Description), CharacterTip(form->inputText(), 1));
        form->Memo1->setSelection(0, 0);
        QVERIFY(pane->text(QAccessible::Description).startsWith(QStringLiteral("Символ «A»")));
    }

private:
    Form form;
};

CHARCODES_TEST_MAIN(CharacterTipTest)

#include "tst_charactertip.moc"
