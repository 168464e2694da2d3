// SPDX-License-Identifier: MIT
// The keyboard: Ctrl+X ends the program from any control, Tab goes round its
// own cycle, the arrow keys step through the radix buttons, Ctrl+C copies.

#include "expectedcodes.h"
#include "lines.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <string>

namespace {

// Maps the short names used in the data rows to the form's widgets; "Dec", "Hex" and "Bin" stand
// for RadioButton1, 2 and 3. Any other name gives nullptr, and the tests use the result unchecked,
// so a row may hold only these six names.
QWidget* Named(TForm1& form, const QString& name)
{
    if (name == "Memo1")
        return form.Memo1;
    if (name == "Memo2")
        return form.Memo2;
    if (name == "Dec")
        return form.RadioButton1;
    if (name == "Hex")
        return form.RadioButton2;
    if (name == "Bin")
        return form.RadioButton3;
    if (name == "Button1")
        return form.Button1;
    return nullptr;
}

// The reverse of Named: it asks Named for each known name and compares pointers. Another widget
// yields its class name and a null one "nothing", so a failed comparison shows where focus went.
// Names in the list must be known to Named, or its nullptr would match a null widget.
QString NameOf(TForm1& form, const QWidget* widget)
{
    for (const char* name : {"Memo1", "Memo2", "Dec", "Hex", "Bin", "Button1"}) {
        if (Named(form, name) == widget)
            return name;
    }
    return widget ? widget->metaObject()->className() : QStringLiteral("nothing");
}

}  // namespace

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row. The
// form is rebuilt for each row, but the clipboard belongs to the application and outlives it.
class KeyboardTest : public QObject {
    Q_OBJECT
    Form form;

private slots:
    // Runs before each data row, as cleanup runs after it, so mode, checked radix button, text and
    // undo history never carry over into the next row.
    void init() { form = MakeForm(); }
    void cleanup() { form.reset(); }

    void ctrlXEndsTheProgram_data()
    {
        QTest::addColumn<QString>("focused");
        // Button1 can take focus only while shown, so its row asks for N10 to be triggered first.
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("typing in the input pane") << "Memo1" << false;
        QTest::newRow("in the output pane") << "Memo2" << false;
        QTest::newRow("on a radix button") << "Dec" << false;
        QTest::newRow("on Перевести") << "Button1" << true;
    }
    // Ctrl+X is commonly Cut, so the test also proves that nothing was cut. The end of the program
    // is observed as the form becoming hidden; the form object lives until cleanup, so its text
    // can still be read.
    void ctrlXEndsTheProgram()
    {
        QFETCH(QString, focused);
        QFETCH(bool, buttonShown);
        if (buttonShown)
            form->N10->trigger();
        Type(form->Memo1, "abc");
        // With no selection a cut would have nothing to take, and the text and clipboard checks
        // below would prove nothing.
        QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        QWidget* target = Named(*form, focused);
        target->setFocus();
        // Focus may arrive only after events are processed, so this polls until it does or times
        // out.
        QTRY_COMPARE(QApplication::focusWidget(), target);

        QTest::keyClick(target, Qt::Key_X, Qt::ControlModifier);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(Shown(ReadLines(form->Memo1->lines())), Shown({"abc"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    }

    void otherCtrlXChordsDoNotEndIt_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Shift+X") << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Alt+X") << int(Qt::ControlModifier | Qt::AltModifier);
    }
    void otherCtrlXChordsDoNotEndIt()
    {
        QFETCH(int, modifiers);
        Type(form->Memo1, "abc");
        QTest::keyClick(form->Memo1, Qt::Key_X, Qt::KeyboardModifiers(modifiers));
        // Gives a close that was queued rather than immediate time to take effect; checked at
        // once, the form could still be visible.
        QTest::qWait(20);
        QVERIFY(form->isVisible());
    }

    void tabCycle_data()
    {
        QTest::addColumn<bool>("buttonShown");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<bool>("forward");
        // The focus expected after each key press, starting from Memo1, which is not listed
        // itself. With the button hidden, Tab gives Memo2, Dec, Memo1, and the fourth stop, Memo2,
        // shows the cycle starting again.
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("Tab, button hidden")
            << false << "Dec" << true << QStringList {"Memo2", "Dec", "Memo1", "Memo2"};
        QTest::newRow("Tab, button shown")
            << true << "Dec" << true << QStringList {"Memo2", "Dec", "Button1", "Memo1"};
        QTest::newRow("Tab takes the checked radix button only")
            << false << "Bin" << true << QStringList {"Memo2", "Bin", "Memo1"};
        QTest::newRow("Shift+Tab, button hidden")
            << false << "Dec" << false << QStringList {"Dec", "Memo2", "Memo1", "Dec"};
        QTest::newRow("Shift+Tab, button shown")
            << true << "Hex" << false << QStringList {"Button1", "Hex", "Memo2", "Memo1"};
    }
    void tabCycle()
    {
        QFETCH(bool, buttonShown);
        QFETCH(QString, radix);
        QFETCH(bool, forward);
        QFETCH(QStringList, stops);
        if (buttonShown)
            form->N10->trigger();
        static_cast<QRadioButton*>(Named(*form, radix))->setChecked(true);
        form->Memo1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Memo1));
        for (const QString& stop : stops) {
            // keyClick delivers to the widget it is given, whatever has focus, so the current one
            // is looked up before each press.
            QWidget* from = QApplication::focusWidget();
            // Qt reports Shift+Tab as Key_Backtab with Shift held, not as Key_Tab.
            if (forward)
                QTest::keyClick(from, Qt::Key_Tab);
            else
                QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(NameOf(*form, QApplication::focusWidget()), stop);
        }
        // Tab is never typed into a pane.
        QCOMPARE(form->Memo1->lines().count(), 0);
    }

    // The order is Dec, Hex, Bin: Right and Down go forward, Left and Up back, and both directions
    // wrap at the ends.
    void arrowKeysOnRadixButtons_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("Right: Dec to Hex") << "Dec" << int(Qt::Key_Right) << "Hex";
        QTest::newRow("Down: Hex to Bin") << "Hex" << int(Qt::Key_Down) << "Bin";
        QTest::newRow("Right wraps: Bin to Dec") << "Bin" << int(Qt::Key_Right) << "Dec";
        QTest::newRow("Down wraps: Bin to Dec") << "Bin" << int(Qt::Key_Down) << "Dec";
        QTest::newRow("Left: Hex to Dec") << "Hex" << int(Qt::Key_Left) << "Dec";
        QTest::newRow("Up: Bin to Hex") << "Bin" << int(Qt::Key_Up) << "Hex";
        QTest::newRow("Left wraps: Dec to Bin") << "Dec" << int(Qt::Key_Left) << "Bin";
        QTest::newRow("Up wraps: Dec to Bin") << "Dec" << int(Qt::Key_Up) << "Bin";
    }
    void arrowKeysOnRadixButtons()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        Type(form->Memo1, "Az");
        auto* start = static_cast<QRadioButton*>(Named(*form, from));
        auto* reached = static_cast<QRadioButton*>(Named(*form, to));
        start->setChecked(true);
        start->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(start));
        // Created after the starting button is checked, so only the key press is counted. toggled
        // fires on unchecking too; a count of 1 with the button checked means it switched on once
        // and stayed on.
        QSignalSpy becameChecked(reached, &QAbstractButton::toggled);

        QTest::keyClick(start, Qt::Key(key));
        QVERIFY(reached->isChecked());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(reached));
        QCOMPARE(becameChecked.count(), 1);
        QCOMPARE(Shown(ReadLines(form->Memo2->lines())), Shown(ExpectedCodes(*form)));
    }

    // As on the desktop the layout comes from, a focused push button is
    // pressed by Enter (of either kind) and by Space.
    void keysPressAFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad key has its own key code, so handling Key_Return alone would not cover it.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void keysPressAFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        form->N10->trigger();  // immediate mode off: the button shows
        Type(form->Memo1, "Hi");
        // Nothing is converted while typing, so the codes found later can come only from the key
        // press.
        QCOMPARE(form->Memo2->lines().count(), 0);
        form->Memo1->setFocus();
        // Three Tabs pass Memo2 and the checked radix button, then reach Button1, as in the
        // shown-button row of tabCycle.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(NameOf(*form, QApplication::focusWidget()), QStringLiteral("Button1"));

        QTest::keyClick(form->Button1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // 'H' is 72 and 'i' is 105, each code preceded by a space.
        QCOMPARE(Shown(ReadLines(form->Memo2->lines())), Shown({" 72 105"}));
        // A Return or Space that reached the pane as typing would have changed this text.
        QCOMPARE(Shown(ReadLines(form->Memo1->lines())), Shown({"Hi"}));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Button1));
    }

    void ctrlCCopiesFromEitherPane_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("copied");
        QTest::newRow("input pane") << "Memo1"
                                    << "Hi Ж";
        // Ж is the single byte 0xC6, hence 198; 32 is the space.
        QTest::newRow("output pane") << "Memo2"
                                     << " 72 105 32 198";
    }
    void ctrlCCopiesFromEitherPane()
    {
        QFETCH(QString, pane);
        QFETCH(QString, copied);
        Type(form->Memo1, "Hi Ж");
        QWidget* target = Named(*form, pane);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QVERIFY(form->isVisible());
    }

    // Typing over the whole of a text, small or large enough for the old
    // text to be kept in the history uncopied: the word typed is one step,
    // Ctrl+Z brings back every byte with the selection there was, Ctrl+Y the
    // word, and the codes follow each.
    void typingOverTheWholeTextIsOneStep_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small text") << 40;
        QTest::newRow("text of 3 MiB") << (3 << 20);
    }
    void typingOverTheWholeTextIsOneStep()
    {
        QFETCH(int, size);
        std::string text;
        for (int i = 0; int(text.size()) < size; ++i)
            text += "line " + std::to_string(i) + (i % 7 ? " \xC6\xF3" : "") + "\n";
        form->Memo1->lines().append(text.substr(0, text.size() - 1));
        // Text and length are read back from the pane, so the later checks compare with what it
        // really stored.
        const std::string before = form->Memo1->bytes();
        const std::int64_t end = form->Memo1->textBuffer().size();
        form->Memo1->setFocus();
        QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
        Type(form->Memo1, "ok");
        QCOMPARE(form->Memo1->bytes(), std::string("ok"));
        QCOMPARE(Shown(ReadLines(form->Memo2->lines())), Shown({" 111 107"}));
        // A single Ctrl+Z must undo both letters and the replacement; with a step per letter, "o"
        // would remain.
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(form->Memo1->bytes() == before);
        // Anchor at 0 and caret at the end is the selection Ctrl+A had made before the typing.
        QCOMPARE(form->Memo1->anchorPosition(), std::int64_t(0));
        QCOMPARE(form->Memo1->caretPosition(), end);
        QCOMPARE(Shown(ReadLines(form->Memo2->lines())), Shown(ExpectedCodes(*form)));
        QTest::keyClick(form->Memo1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form->Memo1->bytes(), std::string("ok"));
        // The caret lands after the two letters brought back by one Ctrl+Y.
        QCOMPARE(form->Memo1->caretPosition(), std::int64_t(2));
        QCOMPARE(Shown(ReadLines(form->Memo2->lines())), Shown({" 111 107"}));
    }
};

// Stands outside the unnamed namespace so that other source files can call it. The .moc include
// below must follow the class, since Q_OBJECT is used in a .cpp file.
int RunKeyboardTest(int argc, char** argv)
{
    return RunTest<KeyboardTest>(argc, argv);
}

#include "tst_keyboard.moc"
