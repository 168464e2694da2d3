// SPDX-License-Identifier: MIT
// The document every reader of the input text follows: what each listener
// is told, in which order, with which lines, and what it is not told.
#include "text/textdocument.h"

#include "text/utf8.h"

#include <QStringList>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// UTF-8 turned where it lies into a small code page: ASCII as it is, "Ж"
// and "ж" at 0xC6 and 0xE6, and "?" for the rest.
class SmallTurn final : public TextBuffer::Rewrite {
public:
    explicit SmallTurn(std::string_view text, std::size_t partSize = 7)
    {
        table_.fill(-1);
        for (std::size_t b = 0; b < 0x80; ++b) {
            table_[b] = std::int16_t(b);
            chars_[b] = char16_t(b);
        }
        table_[0x416] = 0xC6;
        chars_[0xC6] = 0x416;
        table_[0x436] = 0xE6;
        chars_[0xE6] = 0x436;
        turn_ = *utf8::PlanTurn(text, table_, chars_, 1 << 20, partSize);
    }
    std::size_t sizeBefore() const override { return turn_.size; }
    std::size_t sizeAfter() const override { return turn_.turnedSize; }
    void forward(char* data) const noexcept override { utf8::TurnInPlace(data, turn_, table_); }
    void back(char* data) const noexcept override { utf8::TurnBackInPlace(data, turn_, chars_); }

private:
    utf8::ByteTable table_ {};
    utf8::CharTable chars_ {};
    utf8::InPlaceTurn turn_;
};

// Every line of `text` starts and ends where it does in a text loaded fresh
// with the same bytes, and the longest is as long.
bool SameLines(const TextBuffer& text)
{
    const TextBuffer fresh = TextBuffer::fromFileBytes(text.text());
    if (text.lineCount() != fresh.lineCount() || text.maxLineLength() != fresh.maxLineLength())
        return false;
    for (Line i = 0; i < fresh.lineCount(); ++i)
        if (text.lineStart(i) != fresh.lineStart(i) || text.lineEnd(i) != fresh.lineEnd(i))
            return false;
    return true;
}

// Lines of "x" of many lengths, every few with letters of two bytes.
std::string ManyLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0)
            text += "\xD0\x96";  // Ж
        text += std::string(std::size_t(i * 7919 % 300), 'x');
        if (i % 5 == 0)
            text += "\xD0\xB6\xC3\xA4";  // ж, and ä, which becomes "?"
        text += '\n';
    }
    return text;
}

long long VmSizeKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::atoll(line.c_str() + 7);
    return -1;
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
    void aRewriteInPlaceIsOneUndoStep();
    void aRewriteIndexesEveryLineAnew();
    void aRewriteOfAnotherSizeChangesNothing();
    void aRewriteThatRunsOutOfMemoryChangesNothing();
    void aRewriteToTooManyLinesIsTurnedBack();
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

// The whole text rewritten where it lies: told as a whole replacement, one
// step that keeps no other text, undone to the very bytes and redone.
void TextDocumentTest::aRewriteInPlaceIsOneUndoStep()
{
    TextDocument document;
    document.LoadFromFile(Text("\xD0\x96"
                               "a\nb\xD0\xB6\xC3\xA4"));
    const std::string bytes = document.text().text();
    std::vector<std::string> log;
    Recorder recorder(document, "a", log);
    document.rewriteWhole(std::make_shared<SmallTurn>(bytes), 1, 4);
    QCOMPARE(document.text().text(),
        std::string("\xC6"
                    "a\nb\xE6?"));
    QCOMPARE(Lines(log),
        QStringList({"a: reset from 2 [\xC6"
                     "a|b\xE6?]",
            "a: changed whole [\xC6"
            "a|b\xE6?]"}));
    const EditHistory::Step* step = document.history().nextUndo();
    QVERIFY(step);
    QVERIFY(step->rewrite);
    QVERIFY(!step->whole);
    QVERIFY(step->removed.empty() && step->inserted.empty());
    log.clear();
    Position anchor = -1, caret = -1;
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), bytes);
    QCOMPARE(anchor, Position(1));
    QCOMPARE(caret, Position(4));
    QCOMPARE(Lines(log),
        QStringList({"a: reset from 2 [" + QString::fromStdString(bytes).replace('\n', '|') + "]",
            "a: changed whole [" + QString::fromStdString(bytes).replace('\n', '|') + "]"}));
    QVERIFY(!document.history().canUndo());
    QVERIFY(document.history().nextRedo() && document.history().nextRedo()->rewrite);
    QVERIFY(document.redo(caret));
    QCOMPARE(document.text().text(),
        std::string("\xC6"
                    "a\nb\xE6?"));
    QCOMPARE(caret, Position(0));
    QVERIFY(!document.redo(caret));
    // An edit after it is a step of its own, on top.
    document.replaceAsStep(1, 1, "Z", 0, 0);
    QCOMPARE(document.text().text(), std::string("\xC6Z\nb\xE6?"));
    QVERIFY(document.undo(anchor, caret));
    QVERIFY(document.undo(anchor, caret));
    QCOMPARE(document.text().text(), bytes);
}

// The line index is made anew at the turned places: every line where a fresh
// load of the same bytes finds it, both ways, and edits then keep it so.
void TextDocumentTest::aRewriteIndexesEveryLineAnew()
{
    TextDocument document;
    document.LoadFromFile(Text(ManyLines(20000)));
    const std::string bytes = document.text().text();
    const Line lines = document.lineCount();
    for (const std::size_t part : {std::size_t(1000), std::size_t(1) << 20}) {
        document.rewriteWhole(std::make_shared<SmallTurn>(bytes, part), 0, 0);
        QVERIFY(document.text().size() < Position(bytes.size()));
        QCOMPARE(document.lineCount(), lines);
        QVERIFY(SameLines(document.text()));
        std::string turned = document.text().text();
        // The longest line emptied: the next longest is found from the
        // lines as they are now.
        const auto emptyLongest = [&](std::string& mirror) {
            const TextBuffer& text = document.text();
            Line longest = 0;
            for (Line i = 0; i < text.lineCount(); ++i)
                if (text.lineLength(i) > text.lineLength(longest))
                    longest = i;
            const Position start = text.lineStart(longest);
            const Column length = text.lineLength(longest);
            document.replace(start, length, {});
            mirror.erase(std::size_t(start), std::size_t(length));
        };
        emptyLongest(turned);
        QVERIFY(document.text().equals(turned));
        QVERIFY(SameLines(document.text()));
        document.replace(5000, 3, "a\nb");
        turned.replace(5000, 3, "a\nb");
        QVERIFY(document.text().equals(turned));
        QVERIFY(SameLines(document.text()));
        document.history().clear();
        // Loaded again, turned and turned back: the loaded bytes and lines.
        document.LoadFromFile(Text(bytes));
        document.rewriteWhole(std::make_shared<SmallTurn>(bytes, part), 0, 0);
        Position anchor = 0, caret = 0;
        QVERIFY(document.undo(anchor, caret));
        QVERIFY(document.text().equals(bytes));
        QVERIFY(SameLines(document.text()));
        std::string loaded = bytes;
        emptyLongest(loaded);
        QVERIFY(SameLines(document.text()));
        document.history().clear();
        document.LoadFromFile(Text(bytes));
        document.rewriteWhole(std::make_shared<SmallTurn>(bytes, part), 0, 0);
        QVERIFY(document.undo(anchor, caret));
        document.replace(100, 0, "\n\n");
        document.replace(100, 2, {});
        QVERIFY(document.text().equals(bytes));
        QVERIFY(SameLines(document.text()));
        document.history().clear();
    }
}

void TextDocumentTest::aRewriteOfAnotherSizeChangesNothing()
{
    TextDocument document;
    document.LoadFromFile(Text("\xD0\x96\nab"));
    const auto turn = std::make_shared<SmallTurn>("\xD0\x96\nabc");
    std::vector<std::string> log;
    Recorder recorder(document, "a", log);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, document.rewriteWhole(turn, 0, 0));
    QCOMPARE(document.text().text(), std::string("\xD0\x96\nab"));
    QVERIFY(!document.history().canUndo());
    QVERIFY(log.empty());
}

// Under a limit of memory that grows a little at a time, undo and then redo
// fail while the room to turn the text back or its new line index cannot be
// had, each failure leaving the text, its lines and the history as they
// were, until they succeed. In a child process, the limit its own.
void TextDocumentTest::aRewriteThatRunsOutOfMemoryChangesNothing()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator does not report running out as std::bad_alloc");
#endif
    // Letters of two bytes: the turned text takes a little over half, and
    // undo must grow its room again. Larger than any heap the allocator
    // keeps in reserve for threads, so that the room must be had anew.
    std::string bytes;
    for (int i = 0; i < 5000000; ++i)
        bytes += "\xD0\x96\xD0\xB6\xD0\x96\xD0\xB6\xD0\x96\xD0\xB6\xD0\x96\xD0\xB6x\n";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // 1: a failure changed something; 2: no failure was seen; 3: it never succeeded.
        TextDocument document;
        document.LoadFromFile(Text(bytes));
        document.rewriteWhole(std::make_shared<SmallTurn>(bytes, 1 << 20), 0, 0);
        const std::string turned = document.text().text();
        int failures = 0;
        const auto underLimits = [&](const std::function<bool()>& attempt,
                                     const std::string& before, const std::string& after) {
            bool done = false;
            for (long long extra = 0; !done && extra < (256 << 10); extra += 512) {
                const rlim_t limit = rlim_t(VmSizeKb() + extra) << 10;
                rlimit old {};
                ::getrlimit(RLIMIT_AS, &old);
                const rlimit tight {limit, old.rlim_max};
                ::setrlimit(RLIMIT_AS, &tight);
                bool failed = false;
                try {
                    done = attempt();
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
                ::setrlimit(RLIMIT_AS, &old);
                if (failed) {
                    ++failures;
                    if (!document.text().equals(before) || !SameLines(document.text()))
                        return 1;
                } else if (!done || !document.text().equals(after) || !SameLines(document.text())) {
                    return 1;
                }
            }
            return done ? 0 : 3;
        };
        Position anchor = 0, caret = 0;
        int result = underLimits([&] { return document.undo(anchor, caret); }, turned, bytes);
        if (result == 0 && (document.history().canUndo() || !document.history().canRedo()))
            result = 1;
        if (result == 0)
            result = underLimits([&] { return document.redo(caret); }, bytes, turned);
        if (result == 0 && (!document.history().canUndo() || document.history().canRedo()))
            result = 1;
        // Redo needs no more room than undo left, and its index may take
        // the memory the last one gave back: only undo must have failed.
        if (result == 0 && failures < 1)
            result = 2;
        std::_Exit(result);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(WIFEXITED(status), "the child died");
    QCOMPARE(WEXITSTATUS(status), 0);
}

// Once the bytes are rewritten, the new line index may still fail: the bytes
// are then turned back, and nothing has changed or been told.
void TextDocumentTest::aRewriteToTooManyLinesIsTurnedBack()
{
    // Spaces and breaks change places: three lines become nine.
    struct Swap final : TextBuffer::Rewrite {
        std::size_t size = 0;
        std::size_t sizeBefore() const override { return size; }
        std::size_t sizeAfter() const override { return size; }
        void forward(char* data) const noexcept override
        {
            for (std::size_t i = 0; i < size; ++i)
                data[i] = data[i] == ' ' ? '\n' : data[i] == '\n' ? ' ' : data[i];
        }
        void back(char* data) const noexcept override { forward(data); }
    };
    TextDocument document;
    const std::string bytes = "a b c d e f g h i\n1\n2";
    document.LoadFromFile(TextBuffer::fromFileBytes(std::string(bytes), 7));
    const auto swap = std::make_shared<Swap>();
    swap->size = bytes.size();
    std::vector<std::string> log;
    Recorder recorder(document, "a", log);
    QVERIFY_THROWS_EXCEPTION(TextBuffer::TooManyLines, document.rewriteWhole(swap, 0, 0));
    QCOMPARE(document.text().text(), bytes);
    QVERIFY(SameLines(document.text()));
    QVERIFY(!document.history().canUndo());
    QVERIFY(log.empty());
    // The other way round it fits, and undo gives the lines back.
    TextDocument other;
    other.LoadFromFile(TextBuffer::fromFileBytes("a\nb\nc\nd\ne\nf\ng", 7));
    swap->size = 13;
    other.rewriteWhole(swap, 0, 0);
    QCOMPARE(other.text().text(), std::string("a b c d e f g"));
    QCOMPARE(other.lineCount(), 1);
    Position anchor = 0, caret = 0;
    QVERIFY(other.undo(anchor, caret));
    QCOMPARE(other.lineCount(), 7);
    QVERIFY(SameLines(other.text()));
}

QTEST_APPLESS_MAIN(TextDocumentTest)
#include "tst_textdocument.moc"
