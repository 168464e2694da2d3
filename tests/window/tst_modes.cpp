// SPDX-License-Identifier: MIT
// When the output pane is rebuilt, and by which converter: immediate mode,
// the radix buttons, "Перевести" and "Перевести в символы".

#include "expectedcodes.h"
#include "lines.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using Lines_ = std::vector<std::string>;

// Chooses an item as a user does: opens its menu from the menu bar and
// clicks the item.
void ChooseFromMenu(TForm1& form, QMenu* menu, QAction* item)
{
    QMenuBar* bar = form.menuBar();
    // actionGeometry() answers in the bar's own coordinates, so the centre of the header's
    // rectangle can be clicked on the bar directly.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The menu opens through the event loop, so the helper polls until it is visible; only then do
    // the item's coordinates mean a place that can be clicked.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

}  // namespace

// Tests the panes through real key presses and clicks. Input goes into Memo1, the result is read
// back from Memo2, and each test function gets a new window, so no radix or mode carries over from
// one to the next.
class ModeTest : public QObject {
    Q_OBJECT
    Form form;

    // Reads the pane afresh on every call, so a test can call it after each step and get the
    // present lines rather than an earlier copy.
    Lines_ output() const { return ReadLines(form->Memo2->lines()); }

private slots:
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    void typingShowsCodesAndRadixButtonsReencode()
    {
        // "H" is byte 72, hex 48, binary 01001000 (64 + 8). Every code is written with a space
        // before it, the first one too, which is why the expected strings start with a space.
        Type(form->Memo1, "H");
        QCOMPARE(Shown(output()), Shown({" 72"}));
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QVERIFY(form->RadioButton2->isChecked());
        QCOMPARE(Shown(output()), Shown({" 48"}));
        QTest::mouseClick(form->RadioButton3, Qt::LeftButton);
        QCOMPARE(Shown(output()), Shown({" 01001000"}));
        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        QCOMPARE(Shown(output()), Shown({" 72"}));
    }

    // The decoded text stays in the output pane only as long as nothing
    // re-encodes it, so it shows whether a click ran Memo1Change.
    void clickingTheCheckedButtonDoesNothing()
    {
        // The typed text is itself a list of codes. N7 reads it as such and puts the character of
        // code 72 into the output pane.
        Type(form->Memo1, " 72");
        form->N7->trigger();
        QCOMPARE(Shown(output()), Shown({"H"}));
        // Had the click encoded the input again, the pane would now show " 32 55 50", the codes of
        // the space, the 7 and the 2, instead of "H".
        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        QVERIFY(form->RadioButton1->isChecked());
        QCOMPARE(Shown(output()), Shown({"H"}));
    }

    void immediateModeOffAndOnAgain()
    {
        Type(form->Memo1, "Hi");
        QCOMPARE(Shown(output()), Shown({" 72 105"}));

        // The window starts with N10 checked, so this click turns immediate mode off. That brings
        // up Button1 and empties the output pane.
        ChooseFromMenu(*form, form->N2, form->N10);
        QVERIFY(!form->N10->isChecked());
        QVERIFY(form->Button1->isVisible());
        QCOMPARE(form->Memo2->lines().count(), 0);

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(Shown(output()), Shown({" 72 105"}));
        // With immediate mode off, an edit empties the output instead of leaving codes that no
        // longer match the input. The button then encodes the whole input, not just the new
        // character.
        Type(form->Memo1, "!");
        QCOMPARE(form->Memo2->lines().count(), 0);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(Shown(output()), Shown({" 72 105 33"}));
        // A radix click counts like an edit here: the old decimal codes go at once, and the new
        // radix is seen only after the button is pressed. 72, 105 and 33 become 48, 69 and 21.
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QCOMPARE(form->Memo2->lines().count(), 0);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(Shown(output()), Shown({" 48 69 21"}));

        ChooseFromMenu(*form, form->N2, form->N10);
        QVERIFY(form->N10->isChecked());
        QVERIFY(form->Button1->isHidden());
        // Turning immediate mode on does not encode.
        QCOMPARE(form->Memo2->lines().count(), 0);
        // The first edit brings back the codes of the whole input in the radix chosen before, Hex,
        // with 3F for the question mark.
        Type(form->Memo1, "?");
        QCOMPARE(Shown(output()), Shown({" 48 69 21 3F"}));
    }

    void decode_data()
    {
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<QString>("typedAfter");
        // Both rows type the same character after decoding; they differ only in what that edit
        // does to the decoded text.
        QTest::newRow("immediate mode: the next edit re-encodes") << true << "0";
        QTest::newRow("immediate mode off: the next edit empties") << false << "0";
    }
    void decode()
    {
        QFETCH(bool, immediate);
        QFETCH(QString, typedAfter);
        // A new window has immediate mode on, so one trigger is enough to turn it off.
        if (!immediate)
            form->N10->trigger();
        Type(form->Memo1, " 72 105");
        form->N7->trigger();
        QCOMPARE(Shown(output()), Shown({"Hi"}));
        Type(form->Memo1, typedAfter);
        // The input is now " 72 1050". In immediate mode its eight characters are encoded one by
        // one, so 7 gives 55 and the added 0 gives the last 48; the decoded "Hi" is gone in both
        // modes.
        if (immediate)
            QCOMPARE(Shown(output()), Shown({" 32 55 50 32 49 48 53 48"}));
        else
            QCOMPARE(form->Memo2->lines().count(), 0);
    }

    void decodedControlBytesStayInTheirLine()
    {
        // Codes 10 and 13 are the line feed and carriage return. Decoded, they must remain bytes
        // within the first line; only the break in the input starts a new output line, hence two
        // lines and not four.
        Type(form->Memo1, " 0 10 13 65\n 66");
        form->N7->trigger();
        QCOMPARE(form->Memo2->lines().count(), 2);
        // The length 4 is given because the literal starts with a NUL, at which a length taken
        // from the C string would stop.
        QCOMPARE(QByteArray::fromStdString(form->Memo2->lines().line(0)), QByteArray("\0\n\rA", 4));
        QCOMPARE(QByteArray::fromStdString(form->Memo2->lines().line(1)), QByteArray("B"));
    }

    void cyrillicTyping()
    {
        // The codes are those of Windows-1251, one byte for each letter: Ж is 198 (C6), у is 243
        // (F3) and к is 234 (EA).
        Type(form->Memo1, "Жук");
        QCOMPARE(Shown(output()), Shown({" 198 243 234"}));
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QCOMPARE(Shown(output()), Shown({" C6 F3 EA"}));
    }

    void pastedCharacterOutsideTheCodePage()
    {
        // 中 has no place in Windows-1251 and becomes "?", code 63. The euro sign does have one,
        // 136, and so does Ё, 168, which stands on the second output line because the pasted break
        // splits the text.
        QGuiApplication::clipboard()->setText(QStringLiteral("a中b€\nЁ"));
        QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Shown(output()), Shown({" 97 63 98 136", " 168"}));
    }

    // After every step, the output pane shows exactly the codes of what the
    // input pane holds now.
    void outputFollowsEveryEdit()
    {
        // Works out the expected codes from the input pane at the moment of the call. It returns a
        // bool so that QVERIFY stays in the test function and ends it there, while the warning
        // names the step that failed.
        const auto check = [this](const char* step) {
            const QByteArray shown = Shown(output());
            const QByteArray expected = Shown(ExpectedCodes(*form));
            if (shown != expected)
                qWarning("after %s", step);
            return shown == expected;
        };
        QGuiApplication::clipboard()->setText(QStringLiteral("Привет\nмир\tи\n\nвсё"));
        Type(form->Memo1, "first line\nsecond");
        QVERIFY(check("typing two lines"));
        QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(check("a multi-line paste"));
        // Moves the cursor to the end of the first line, so that the next edit changes a line with
        // others below it.
        QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(form->Memo1, Qt::Key_End);
        Type(form->Memo1, "!");
        QVERIFY(check("typing at the end of the first line"));
        QTest::mouseClick(form->RadioButton3, Qt::LeftButton);
        QVERIFY(check("choosing Bin"));
        // The cursor is still at the end of the first line, so two steps down with Shift select
        // across two line breaks, and Delete joins what is left.
        QTest::keyClick(form->Memo1, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(form->Memo1, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(form->Memo1, Qt::Key_Delete);
        QVERIFY(check("deleting a selection over two line breaks"));
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(check("undo"));
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(check("a second undo"));
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(check("redo"));
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QVERIFY(check("choosing Hex"));
        QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        QVERIFY(check("backspace at the end"));
        Type(form->Memo1, "\n\n");
        QVERIFY(check("two new empty lines at the end"));
        QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(check("a second paste"));
        QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form->Memo1, Qt::Key_Delete);
        QVERIFY(check("deleting everything"));
        QCOMPARE(form->Memo2->lines().count(), 0);
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(check("undoing that"));
        // Two empty panes would also agree with each other. Asking for more than three lines
        // proves that the undo really brought the text back.
        QVERIFY(form->Memo2->lines().count() > 3);
    }
};

// Takes the arguments of a main function without being one, and hands back the result of RunTest
// for this class.
int RunModeTest(int argc, char** argv)
{
    return RunTest<ModeTest>(argc, argv);
}

#include "tst_modes.moc"
