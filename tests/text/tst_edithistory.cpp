// SPDX-License-Identifier: MIT
// The input pane's undo and redo on a plain string: a script of edits,
// undos and redos, and the text it leaves.
#include "text/edithistory.h"

#include <QStringList>
#include <QTest>

#include <string>

// Runs short scripts of edits against an EditHistory and a plain string side by side. Each data
// row gives the steps and the text expected at the end. For an edit, the script changes the string
// itself and tells the history; for an undo or redo, it applies to the string the step that the
// history hands back. The final text therefore shows how edits were grouped: when one undo takes
// away two typed letters, they were one step.
class EditHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void script_data();
    void script();
};

void EditHistoryTest::script_data()
{
    // Each step: "t<pos><text>" typed at pos, "p<pos><text>" pasted at pos,
    // "b<pos>" Backspace before pos, "d<pos>" Delete at pos, "f" the last
    // edit could not be made (taken back), "e" typing ends, "u" undo, "U" an
    // undo that could not be made (taken back), "r" redo, "n" nothing can be
    // redone. A position is one digit.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a typed word is one step") << QStringList {"t0a", "t1b", "u"} << QByteArray();
    // The space still belongs to the word before it: "a" and the space are one step and "b" the
    // next, so the undo leaves "a ".
    QTest::newRow("a space ends a word")
        << QStringList {"t0a", "t1 ", "t2b", "u"} << QByteArray("a ");
    QTest::newRow("a line break ends a word")
        << QStringList {"t0a", "t1\n", "t2b", "u"} << QByteArray("a\n");
    QTest::newRow("typing elsewhere is a step of its own")
        << QStringList {"t0a", "t1b", "t0c", "u"} << QByteArray("ab");
    QTest::newRow("typing after a paste is a step of its own")
        << QStringList {"p0xy", "t2z", "u"} << QByteArray("xy");
    QTest::newRow("a paste after typing is a step of its own")
        << QStringList {"t0a", "p1xy", "u"} << QByteArray("a");
    QTest::newRow("undo, then redo") << QStringList {"t0a", "u", "r"} << QByteArray("a");
    // After the first undo the text is "ab". Had "d" joined that older step, the last undo would
    // leave nothing.
    QTest::newRow("typing after an undo starts a step")
        << QStringList {"t0a", "t1b", "e", "t2c", "u", "t2d", "u"} << QByteArray("ab");
    QTest::newRow("an edit drops what could be redone")
        << QStringList {"t0a", "e", "t1b", "u", "t1c", "n"} << QByteArray("ac");
    QTest::newRow("a failed edit that would have joined a word keeps the word")
        << QStringList {"t0a", "t1b", "f", "u"} << QByteArray();
    // Only "a" comes back: the failed "b" must not remain in the step it had joined.
    QTest::newRow("a failed edit that would have joined a word, then redo")
        << QStringList {"t0a", "t1b", "f", "u", "r"} << QByteArray("a");
    // Adding "c" would drop the undone "b"; taking "c" back has to make "b" available to redo
    // again.
    QTest::newRow("a failed edit keeps what could be redone")
        << QStringList {"t0a", "e", "t1b", "u", "t1c", "f", "r"} << QByteArray("ab");
    QTest::newRow("a run of Backspace is one step")
        << QStringList {"p0abcd", "b4", "b3", "b2", "u"} << QByteArray("abcd");
    // "d" goes, then "b", leaving "ac"; the undo returns only "b".
    QTest::newRow("Backspace elsewhere is a step of its own")
        << QStringList {"p0abcd", "b4", "b2", "u"} << QByteArray("abc");
    // The position stays at 1 because the text closes up: "b" goes first, then "c".
    QTest::newRow("a run of Delete is one step")
        << QStringList {"p0abcd", "d1", "d1", "u"} << QByteArray("abcd");
    QTest::newRow("Delete elsewhere is a step of its own")
        << QStringList {"p0abcd", "d2", "d0", "u"} << QByteArray("abd");
    QTest::newRow("a failed Backspace that would have joined a run keeps the run")
        << QStringList {"p0abcd", "b4", "b3", "f", "u"} << QByteArray("abcd");
    QTest::newRow("a failed Delete that would have joined a run keeps the run")
        << QStringList {"p0abcd", "d1", "d1", "f", "u"} << QByteArray("abcd");
    QTest::newRow("an undo that could not be made leaves nothing to redo")
        << QStringList {"t0a", "U", "n"} << QByteArray("a");
}

void EditHistoryTest::script()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, text);
    EditHistory history;
    std::string model;
    std::string beforeLast;  // the text before the last edit, for a failed one
    for (const QString& s : steps) {
        const std::string step = s.toStdString();
        switch (step[0]) {
        case 't':
        case 'p': {
            EditHistory::Step edit;
            edit.pos = step[1] - '0';
            edit.inserted = step.substr(2);
            edit.kind = step[0] == 't' ? EditHistory::Kind::Typing : EditHistory::Kind::Other;
            edit.anchorBefore = edit.caretBefore = edit.pos;
            // Only one earlier text is kept, so "f" is meaningful just after an edit, not after an
            // undo or another "f".
            beforeLast = model;
            model.insert(std::size_t(edit.pos), edit.inserted);
            history.add(edit);
            break;
        }
        case 'b':
        case 'd': {
            EditHistory::Step edit;
            const std::int64_t at = step[1] - '0';
            // Backspace removes the byte before the caret: "b4" on "abcd" takes byte 3, the "d".
            // "b0" would give -1, so scripts must not use it.
            edit.pos = step[0] == 'b' ? at - 1 : at;
            edit.removed = model.substr(std::size_t(edit.pos), 1);
            edit.kind = step[0] == 'b' ? EditHistory::Kind::Backspace : EditHistory::Kind::Delete;
            edit.anchorBefore = edit.caretBefore = at;
            beforeLast = model;
            model.erase(std::size_t(edit.pos), 1);
            history.add(edit);
            break;
        }
        case 'f':
            history.dropLast();
            model = beforeLast;
            break;
        case 'e':
            history.endTyping();
            break;
        case 'n':
            QVERIFY2(!history.canRedo(), "something can be redone");
            break;
        case 'u': {
            QVERIFY2(history.canUndo(), qPrintable(s));
            const EditHistory::Step& undone = history.undo();
            // Swaps what the step inserted for what it removed. A joined step "ab" at 0 replaces
            // two bytes with none; an undone Backspace replaces none with the lost bytes.
            model.replace(std::size_t(undone.pos), undone.inserted.size(), undone.removed);
            break;
        }
        case 'U':
            QVERIFY2(history.canUndo(), qPrintable(s));
            // The string is left alone here, as the undo stands for one that never reached the
            // text; only the history is told.
            history.undo();
            history.undoFailed();
            break;
        case 'r': {
            QVERIFY2(history.canRedo(), qPrintable(s));
            const EditHistory::Step& redone = history.redo();
            // The mirror of undo: the removed bytes are replaced by the inserted ones at the same
            // position.
            model.replace(std::size_t(redone.pos), redone.removed.size(), redone.inserted);
            break;
        }
        }
    }
    QCOMPARE(QByteArray::fromStdString(model), text);
}

QTEST_APPLESS_MAIN(EditHistoryTest)
#include "tst_edithistory.moc"
