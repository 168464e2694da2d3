// SPDX-License-Identifier: MIT
// The document every reader of the input text follows: what each listener
// is told, in which order, with which lines, and what it is not told.
#include "text/textdocument.h"

#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes down every notice as a line, with what the text held then.
class Recorder : public TextDocument::Listener {
public:
    Recorder(const TextDocument& document, std::string name, std::vector<std::string>& log)
        : document_(document)
        , name_(std::move(name))
        , log_(log)
    {
        document_.addListener(this);
    }
    ~Recorder() { document_.removeListener(this); }

    void textReplacing(const TextDocument& d, Position pos, Position removed) override
    {
        log(d, "replacing " + std::to_string(pos) + "+" + std::to_string(removed));
    }
    void textEdited(const TextDocument& d, const TextDocument::Edit& e) override
    {
        log(d,
            "edited " + std::to_string(e.lines.first) + " -" + std::to_string(e.lines.removedLines)
                + " +" + std::to_string(e.lines.addedLines) + " kept "
                + std::to_string(e.lines.unchanged) + " \"" + std::string(e.inserted) + "\"");
        if (onEdit)
            onEdit();
    }
    void textReset(const TextDocument& d, Line oldLines, bool cleared) override
    {
        log(d, std::string(cleared ? "cleared" : "reset") + " from " + std::to_string(oldLines));
    }
    void textChanged(const TextDocument& d, bool reset) override
    {
        log(d, reset ? "changed whole" : "changed");
    }

    std::function<void()> onEdit;

private:
    void log(const TextDocument& d, const std::string& what)
    {
        std::string line = name_ + ": " + what + " [" + d.text().text() + "]";
        for (char& c : line)
            if (c == '\n')
                c = '|';
        log_.push_back(line);
    }

    const TextDocument& document_;
    std::string name_;
    std::vector<std::string>& log_;
};

QStringList Lines(const std::vector<std::string>& log)
{
    QStringList out;
    for (const std::string& line : log)
        out << QString::fromStdString(line);
    return out;
}

TextBuffer Text(std::string bytes)
{
    return TextBuffer::fromFileBytes(std::move(bytes));
}

}  // namespace

class TextDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void everyListenerIsToldInOrder();
    void linesAreCountedWithoutTheEmptyLastOne_data();
    void linesAreCountedWithoutTheEmptyLastOne();
    void loadingTheSameTextTellsNothing();
    void clearIsAResetButNotAChange();
    void aWholeReplacementIsOneUndoStep();
    void typingGoesOnInAWholeStep();
    void editsAtPlacesAreOneUndoStep();
    void editsAtPlacesThatFailLeaveAllAsItWas();
    void redoOfAMoveCarriesTheCaret();
    void aListenerRemovedWhileToldIsToldNoMore();
    void readsAsTheFileWrites();
    void aSwapTellsTheObserversOfBothTexts();
};

void TextDocumentTest::everyListenerIsToldInOrder()
{
    TextDocument document;
    std::vector<std::string> log;
    Recorder first(document, "a", log);
    Recorder second(document, "b", log);
    document.replace(0, 0, "xy");
    // Before the edit every listener sees the old text; the change is told
    // only once every listener has its edit.
    QCOMPARE(Lines(log),
        QStringList(
            {"a: replacing 0+0 []", "b: replacing 0+0 []", "a: edited 0 -0 +1 kept 0 \"xy\" [xy]",
                "b: edited 0 -0 +1 kept 0 \"xy\" [xy]", "a: changed [xy]", "b: changed [xy]"}));
}

void TextDocumentTest::linesAreCountedWithoutTheEmptyLastOne_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<int>("lines");
    QTest::newRow("first character of an empty text")
        << QByteArray() << 0 << 0 << QByteArray("a") << "edited 0 -0 +1 kept 0 \"a\"" << 1;
    QTest::newRow("a break at the end adds no line")
        << QByteArray("ab") << 2 << 0 << QByteArray("\n") << "edited 0 -1 +1 kept 2 \"|\"" << 1;
    QTest::newRow("typing after a final break makes the line")
        << QByteArray("ab\n") << 3 << 0 << QByteArray("c") << "edited 1 -0 +1 kept 0 \"c\"" << 2;
    QTest::newRow("a break inside a line splits it")
        << QByteArray("abcd") << 2 << 0 << QByteArray("\n") << "edited 0 -1 +2 kept 2 \"|\"" << 2;
    QTest::newRow("removing a break joins two lines")
        << QByteArray("ab\ncd") << 2 << 1 << QByteArray() << "edited 0 -2 +1 kept 2 \"\"" << 1;
    QTest::newRow("removing everything leaves no line")
        << QByteArray("ab\n") << 0 << 3 << QByteArray() << "edited 0 -1 +0 kept 0 \"\"" << 0;
}

void TextDocumentTest::linesAreCountedWithoutTheEmptyLastOne()
{
    QFETCH(QByteArray, before);
    QFETCH(int, pos);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    QFETCH(QString, edited);
    QFETCH(int, lines);
    TextDocument document;
    document.LoadFromFile(Text(before.toStdString()));
    std::vector<std::string> log;
    Recorder recorder(document, "r", log);
    document.replace(pos, removed, inserted.toStdString());
    QCOMPARE(log.size(), std::size_t(3));
    const QString told = QString::fromStdString(log[1]);
    QCOMPARE(told.left(told.lastIndexOf(" [")), "r: " + edited);
    QCOMPARE(document.lineCount(), lines);
}

void TextDocumentTest::loadingTheSameTextTellsNothing()
{
    TextDocument document;
    QVERIFY(document.LoadFromFile(Text("ab\r\ncd")));
    document.history().add({0, {}, "x", 0, 0, EditHistory::Kind::Other});
    document.replace(0, 0, "x");
    document.history().add({0, "x", {}, 1, 1, EditHistory::Kind::Other});
    document.replace(0, 1, {});  // the same bytes again, with the gap inside
    std::vector<std::string> log;
    Recorder recorder(document, "r", log);
    // The same text again keeps everything, its undo history too; another
    // text starts a history of its own.
    QVERIFY(!document.LoadFromFile(Text("ab\ncd")));
    QVERIFY(log.empty());
    QVERIFY(document.history().canUndo());
    QVERIFY(document.LoadFromFile(Text("ab\ncd\n")));
    QCOMPARE(Lines(log), QStringList({"r: reset from 2 [ab|cd|]", "r: changed whole [ab|cd|]"}));
    QVERIFY(!document.history().canUndo());
}

void TextDocumentTest::clearIsAResetButNotAChange()
{
    TextDocument document;
    document.LoadFromFile(Text("a\nb\nc"));
    document.replace(0, 1, "z");
    std::vector<std::string> log;
    Recorder recorder(document, "r", log);
    document.clear();
    QCOMPARE(Lines(log), QStringList({"r: cleared from 3 []"}));
    QCOMPARE(document.lineCount(), 0);
    QCOMPARE(document.text().size(), Position(0));
}

void TextDocumentTest::aWholeReplacementIsOneUndoStep()
{
    TextDocument document;
    document.LoadFromFile(Text("old\ntext"));
    const std::string old = document.text().text();
    document.replaceWhole(Text("new"), 1, 2);
    QCOMPARE(document.text().text(), std::string("new"));
    Position anchor = -1, caret = -1;
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), old);
    QCOMPARE(anchor, Position(1));
    QCOMPARE(caret, Position(2));
    QVERIFY(!document.history().canUndo());
    QVERIFY(document.redo(caret));
    QCOMPARE(document.text().text(), std::string("new"));
    QCOMPARE(caret, Position(3));
    QVERIFY(!document.redo(caret));
}

// Typing over a whole text goes on in the step that replaced it, and undo
// brings the old text back whole, however much was typed since; redo gives
// what was there when undo took it back.
void TextDocumentTest::typingGoesOnInAWholeStep()
{
    TextDocument document;
    document.LoadFromFile(Text("a long\ntext"));
    using Kind = EditHistory::Kind;
    document.replaceWhole(Text("x"), 0, 11, Kind::Typing, "x");
    document.history().add({1, {}, "y", 1, 1, Kind::Typing});
    document.replace(1, 0, "y");
    Position anchor = 0, caret = 0;
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), std::string("a long\ntext"));
    QCOMPARE(caret, Position(11));
    QVERIFY(!document.history().canUndo());
    QVERIFY(document.redo(caret));
    QCOMPARE(document.text().text(), std::string("xy"));
    QCOMPARE(caret, Position(2));
}

// Places far apart are edited where they are, the last first, and undo
// takes them all back at once to the bytes they held; redo makes them again.
void TextDocumentTest::editsAtPlacesAreOneUndoStep()
{
    TextDocument document;
    document.LoadFromFile(Text("one TWO three\nFOUR five\nsix"));
    document.history().add({0, {}, "x", 0, 0, EditHistory::Kind::Typing});
    document.replace(0, 0, "x");
    std::vector<std::string> log;
    Recorder recorder(document, "a", log);
    document.replacePlaces({{5, "TWO", "2"}, {14, "\n", " "}, {15, "FOUR", "4"}}, 3, 7);
    QCOMPARE(document.text().text(), std::string("xone 2 three 4 five\nsix"));
    QCOMPARE(log.size(), std::size_t(9));
    QCOMPARE(QString::fromStdString(log[0]),
        QStringLiteral("a: replacing 15+4 [xone TWO three|FOUR five|six]"));
    Position anchor = -1, caret = -1;
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), std::string("xone TWO three\nFOUR five\nsix"));
    QCOMPARE(anchor, Position(3));
    QCOMPARE(caret, Position(7));
    // The edit before them is a step of its own still.
    QVERIFY(document.history().canUndo());
    QVERIFY(document.redo(caret));
    QCOMPARE(document.text().text(), std::string("xone 2 three 4 five\nsix"));
    QVERIFY(!document.redo(caret));
    QVERIFY(document.undo(anchor, caret));
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), std::string("one TWO three\nFOUR five\nsix"));
    QVERIFY(!document.history().canUndo());
}

// A place that cannot be made (a text of more lines than it may hold) takes
// back the places made before it: the text and the history are as they were.
void TextDocumentTest::editsAtPlacesThatFailLeaveAllAsItWas()
{
    TextDocument document;
    document.LoadFromFile(TextBuffer::fromFileBytes("a\nbb\nc", 3));
    document.history().add({0, {}, "x", 0, 0, EditHistory::Kind::Other});
    document.replace(0, 0, "x");
    QVERIFY_THROWS_EXCEPTION(TextBuffer::TooManyLines,
        document.replacePlaces({{0, "x", "y\nz"}, {3, "bb", "B"}, {6, "c", "C"}}, 0, 0));
    QCOMPARE(document.text().text(), std::string("xa\nbb\nc"));
    Position anchor = -1, caret = -1;
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), std::string("a\nbb\nc"));
    QVERIFY(!document.history().canUndo());
    QVERIFY(document.redo(caret));
    QCOMPARE(document.text().text(), std::string("xa\nbb\nc"));
    QVERIFY(!document.redo(caret));
}

// The two steps of a move come back together, and the caret lands after the
// moved text wherever the later step moved it.
void TextDocumentTest::redoOfAMoveCarriesTheCaret()
{
    TextDocument document;
    document.LoadFromFile(Text("abcdef"));
    using Kind = EditHistory::Kind;
    // "ab" moved to the end: inserted at 6, then removed at 0.
    document.history().add({6, {}, "ab", 0, 2, Kind::Other});
    document.replace(6, 0, "ab");
    document.history().add({0, "ab", {}, 0, 2, Kind::Other, true});
    document.replace(0, 2, {});
    QCOMPARE(document.text().text(), std::string("cdefab"));
    Position anchor = 0, caret = 0;
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), std::string("abcdef"));
    QVERIFY(document.redo(caret));
    QCOMPARE(document.text().text(), std::string("cdefab"));
    QCOMPARE(caret, Position(6));
}

void TextDocumentTest::aListenerRemovedWhileToldIsToldNoMore()
{
    TextDocument document;
    std::vector<std::string> log;
    Recorder first(document, "a", log);
    auto second = std::make_unique<Recorder>(document, "b", log);
    first.onEdit = [&] { second.reset(); };
    document.replace(0, 0, "x");
    QCOMPARE(Lines(log),
        QStringList({"a: replacing 0+0 []", "b: replacing 0+0 []",
            "a: edited 0 -0 +1 kept 0 \"x\" [x]", "a: changed [x]"}));
}

void TextDocumentTest::readsAsTheFileWrites()
{
    TextDocument document;
    document.LoadFromFile(Text("ab\r\n\r\ncd\r\n"));
    QCOMPARE(document.bytes(), std::string("ab\r\n\r\ncd\r\n"));
    QCOMPARE(document.lineCount(), 3);
    std::string line;
    document.readLine(2, 1, 5, line);
    QCOMPARE(line, std::string("d"));
    document.readLine(3, 0, 5, line);
    QCOMPARE(line, std::string());
    QCOMPARE(document.lineLength(-1), Column(0));
    std::vector<std::string> lines;
    document.forEachLine([&](std::string_view l) { lines.emplace_back(l); });
    QCOMPARE(lines, (std::vector<std::string> {"ab", "", "cd"}));
}

// What measures a text follows it through the store's observers, which stay
// with their text through a swap and are told on both sides.
void TextDocumentTest::aSwapTellsTheObserversOfBothTexts()
{
    struct Counter : TextBuffer::Observer {
        std::vector<std::string> told;
        void textReplacing(const TextBuffer&, Position, Position) override { }
        void linesReplaced(const TextBuffer& text, const TextBuffer::Change& c) override
        {
            told.push_back(text.text() + " " + std::to_string(c.removedLines) + "->"
                + std::to_string(c.addedLines));
        }
    };
    TextBuffer one = Text("a\nb\nc");
    TextBuffer two = Text("z");
    Counter first, second, third;
    one.addObserver(&first);
    two.addObserver(&second);
    two.addObserver(&third);
    one.swap(two);
    QCOMPARE(first.told, std::vector<std::string> {"z 3->1"});
    QCOMPARE(second.told, std::vector<std::string> {"a\nb\nc 1->3"});
    QCOMPARE(third.told, second.told);
    two.removeObserver(&third);
    two.replace(0, 1, "y");
    QCOMPARE(third.told.size(), std::size_t(1));
    QCOMPARE(second.told.size(), std::size_t(2));
}

QTEST_APPLESS_MAIN(TextDocumentTest)
#include "tst_textdocument.moc"
