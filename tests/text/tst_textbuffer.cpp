// SPDX-License-Identifier: MIT
// The input pane's text store against a plain std::string of the same text.
#include "text/textbuffer.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Every byte its own width, so a wrong sum shows which bytes it took.
TextBuffer::Advances TestAdvances()
{
    // Widths run from 64 for byte 0 to 319 for byte 255, none of them zero, so each column of a
    // line has an x of its own and columnAt can undo xOf exactly.
    TextBuffer::Advances a {};
    for (int b = 0; b < 256; ++b)
        a[std::size_t(b)] = 64 + b;
    return a;
}

std::vector<std::string> SplitModel(const std::string& text)
{
    // Starts with one line, so the empty text is one empty line and a break at the end opens
    // another: "a\n" gives "a" and "". The number of lines is thus the number of breaks plus one.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

std::int64_t UnitsOf(std::string_view s)
{
    const TextBuffer::Advances a = TestAdvances();
    std::int64_t sum = 0;
    for (unsigned char c : s)
        sum += a[c];
    return sum;
}

// Everything the store tells about its text, against the model.
void CheckAgainst(const TextBuffer& buffer, const std::string& model)
{
    // A failed QCOMPARE or QVERIFY returns from this function only, not from the test that called
    // it. A caller that goes on to further steps has to ask QTest::currentTestFailed() itself.
    QCOMPARE(buffer.size(), std::int64_t(model.size()));
    QVERIFY(buffer.text() == model);
    QVERIFY(buffer.equals(model));
    const std::vector<std::string> lines = SplitModel(model);
    QCOMPARE(buffer.lineCount(), int(lines.size()));
    std::int64_t start = 0;
    std::int64_t longest = 0;
    std::int64_t widest = 0;
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::string& line = lines[std::size_t(i)];
        QCOMPARE(buffer.lineStart(i), start);
        QCOMPARE(buffer.lineLength(i), std::int64_t(line.size()));
        QCOMPARE(buffer.lineOf(start), i);
        QCOMPARE(buffer.lineOf(start + std::int64_t(line.size())), i);
        QCOMPARE(buffer.lineWidth(i), UnitsOf(line));
        longest = std::max(longest, std::int64_t(line.size()));
        widest = std::max(widest, UnitsOf(line));
        start += std::int64_t(line.size()) + 1;
    }
    QCOMPARE(buffer.maxLineLength(), longest);
    QCOMPARE(buffer.maxLineWidth(), widest);
    std::vector<std::string> walked;
    buffer.forEachLine(buffer.lineCount(), [&](std::string_view l) { walked.emplace_back(l); });
    QVERIFY(walked == lines);
}

}  // namespace

// Qt Test runs the private slots as tests and finds the rows of a test by its name with _data
// added, so the two names must change together. Slots without such a partner run once.
class TextBufferTest : public QObject {
    Q_OBJECT
private slots:
    void loadTurnsBreaksIntoOne_data();
    void loadTurnsBreaksIntoOne();
    void largeLoadAgreesWithModel_data();
    void largeLoadAgreesWithModel();
    void randomEditsAgreeWithModel_data();
    void randomEditsAgreeWithModel();
    void changeNamesTheLinesTouched_data();
    void changeNamesTheLinesTouched();
    void longLineWidthsFollowEdits();
    void columnAtIsTheNearestEdge();
    void readClipsToText();
};

void TextBufferTest::loadTurnsBreaksIntoOne_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\nb\n");
    QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QByteArray("a\n\nb");
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\n\n");
    QTest::newRow("only LF") << QByteArray("\n\n\n") << QByteArray("\n\n\n");
    // The sizes are given because the literals hold zero bytes, at the first of which a plain char
    // pointer would end. Five bytes become four as the CR goes.
    QTest::newRow("zero bytes kept") << QByteArray("\0a\0\r\n", 5) << QByteArray("\0a\0\n", 4);
    QTest::newRow("no break") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArray("a\nb");
    QTest::newRow("trailing CR LF") << QByteArray("a\r\n") << QByteArray("a\n");
    QTest::newRow("two trailing CR LF") << QByteArray("a\r\n\r\n") << QByteArray("a\n\n");
    QTest::newRow("only a break") << QByteArray("\n") << QByteArray("\n");
    QTest::newRow("ends in a lone CR") << QByteArray("a\r\nb\r") << QByteArray("a\nb\n");
    QTest::newRow("only a lone CR") << QByteArray("\r") << QByteArray("\n");
    QTest::newRow("high bytes kept")
        << QByteArray("\xff\xc0\r\n\x98") << QByteArray("\xff\xc0\n\x98");
}

void TextBufferTest::loadTurnsBreaksIntoOne()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    const TextBuffer buffer = TextBuffer::fromFileBytes(file.toStdString(), TestAdvances());
    CheckAgainst(buffer, text.toStdString());
}

// Files large enough to be loaded piece by piece, with breaks of each kind
// on the seams between pieces (every 8 MiB, as well as elsewhere), long runs
// of empty lines among long lines; then edits on them.
void TextBufferTest::largeLoadAgreesWithModel_data()
{
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::addColumn<int>("shift");  // where a break falls against a seam
    // The shift is added to the distance to the seam, so the break starts that many bytes from it:
    // at -1 the CR is the last byte before the seam and the LF the first after it.
    QTest::newRow("CR LF across a seam") << QByteArray("\r\n") << -1;
    QTest::newRow("CR LF before a seam") << QByteArray("\r\n") << -2;
    QTest::newRow("lone CR at a seam") << QByteArray("\r") << -1;
    QTest::newRow("LF after a seam") << QByteArray("\n") << 0;
}

void TextBufferTest::largeLoadAgreesWithModel()
{
    QFETCH(QByteArray, lineBreak);
    QFETCH(int, shift);
    const std::string br = lineBreak.toStdString();
    constexpr std::size_t Seam = std::size_t(8) << 20;
    std::string file;
    std::string model;
    std::mt19937 random(7);
    // Writes the same line to both texts, with the row's break in the file and LF in the model.
    // With CR LF the model grows one byte less per line, so positions in the two differ.
    auto add = [&](const std::string& line) {
        file += line;
        file += br;
        model += line;
        model += '\n';
    };
    while (file.size() < 3 * Seam) {
        // Lines of every length up to a seam, one whose break falls on it,
        // then a run of empty lines.
        const std::size_t seam = (file.size() / Seam + 1) * Seam;
        // A line is added only while more than 4000 bytes remain and takes at most 3002 with its
        // break, so at least 999 are left for the line measured to the seam. Its length cannot
        // come out negative, even with a shift of -2.
        while (file.size() + 4000 < seam)
            add(std::string(std::size_t(std::uniform_int_distribution<int>(0, 3000)(random)),
                char(std::uniform_int_distribution<int>('a', 'z')(random))));
        add(std::string(std::size_t(std::ptrdiff_t(seam - file.size()) + shift), '\xff'));
        for (int i = 0; i < 50000; ++i)
            add("");
    }
    add("last");
    file += "tail";
    model += "tail";
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(file), TestAdvances());
    CheckAgainst(buffer, model);
    // A break typed far from the end moves half the index across the gap.
    buffer.replace(std::int64_t(Seam) + 5, 3, "x\ny");
    model.replace(Seam + 5, 3, "x\ny");
    // The position is taken from the model while it still has the two bytes, so the buffer must be
    // edited before the model is cut.
    buffer.replace(std::int64_t(model.size()) - 2, 2, "");
    model.resize(model.size() - 2);
    CheckAgainst(buffer, model);
}

void TextBufferTest::randomEditsAgreeWithModel_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("empty, seed 1") << 1u << QByteArray();
    QTest::newRow("loaded lines, seed 2") << 2u << QByteArray("one\r\ntwo\nthree\rfour\n\n");
    QTest::newRow("loaded long line, seed 3") << 3u << QByteArray(70000, 'x');
}

// Inserts, removals and replacements at random places, some spanning many
// lines, some at the very ends, checked in full after every step.
void TextBufferTest::randomEditsAgreeWithModel()
{
    QFETCH(unsigned, seed);
    QFETCH(QByteArray, start);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    TextBuffer buffer = TextBuffer::fromFileBytes(start.toStdString(), TestAdvances());
    std::string model = buffer.text();
    const char* pieces[] = {"a", "\n", "bc\nd", "\n\n\n", "", "\xff\x00z", "long piece of text\n"};
    const bool longText = model.size() > 10000;
    for (int step = 0; step < (longText ? 150 : 600); ++step) {
        const std::int64_t size = std::int64_t(model.size());
        // A quarter of the edits go to the very end. The others fall anywhere from 0 to size, both
        // included, hence the one added to the range.
        const std::int64_t pos = pick(4) == 0 ? size : std::int64_t(pick(int(size) + 1));
        // A third of the edits remove nothing. The rest take up to 5 bytes, or now and then up to
        // 199, cut to what is left after pos so that the range stays inside the text.
        const std::int64_t removed =
            pick(3) == 0 ? 0 : std::min<std::int64_t>(size - pos, pick(pick(10) == 0 ? 200 : 6));
        std::string inserted = pieces[pick(int(std::size(pieces)))];
        // As a C string the piece ends at its zero byte, leaving "\xff" alone; the three bytes are
        // put back with their size given.
        if (inserted == "\xff")
            inserted = std::string("\xff\x00z", 3);
        buffer.replace(pos, removed, inserted);
        model.replace(std::size_t(pos), std::size_t(removed), inserted);
        if (!longText || step % 10 == 0) {
            CheckAgainst(buffer, model);
        } else {
            QCOMPARE(buffer.maxLineLength(), [&] {
                std::int64_t m = 0;
                for (const std::string& l : SplitModel(model))
                    m = std::max(m, std::int64_t(l.size()));
                return m;
            }());
        }
        // CheckAgainst comes back here even when it failed. Stopping at the first bad step keeps
        // its replace call as the last thing printed, and the row's fixed seed brings the same
        // steps again.
        if (QTest::currentTestFailed()) {
            qWarning("step %d: replace(%lld, %lld, %zu bytes)", step, (long long)pos,
                (long long)removed, inserted.size());
            return;
        }
    }
}

void TextBufferTest::changeNamesTheLinesTouched_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QList<int>>("change");  // first, removed lines, added lines
    using L = QList<int>;
    // Both counts include the line the edit starts on, so each is one more than the breaks removed
    // or inserted. Typing in a line gives 1 and 1, and a typed break gives 1 and 2.
    QTest::newRow("type in a line")
        << QByteArray("ab\ncd") << 4 << 0 << QByteArray("x") << L {1, 1, 1};
    QTest::newRow("break a line") << QByteArray("ab\ncd") << 1 << 0 << QByteArray("\n")
                                  << L {0, 1, 2};
    QTest::newRow("join two lines")
        << QByteArray("ab\ncd") << 2 << 1 << QByteArray() << L {0, 2, 1};
    QTest::newRow("break at the end")
        << QByteArray("ab") << 2 << 0 << QByteArray("\n") << L {0, 1, 2};
    QTest::newRow("replace three lines by one")
        << QByteArray("a\nb\nc\nd") << 1 << 4 << QByteArray("x") << L {0, 3, 1};
}

void TextBufferTest::changeNamesTheLinesTouched()
{
    QFETCH(QByteArray, text);
    QFETCH(int, pos);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    QFETCH(QList<int>, change);
    TextBuffer buffer = TextBuffer::fromFileBytes(text.toStdString(), TestAdvances());
    const TextBuffer::Change c = buffer.replace(pos, removed, inserted.toStdString());
    QCOMPARE((QList<int> {c.first, c.removedLines, c.addedLines}), change);
}

// A line far longer than the checkpoint step: widths and positions stay
// exact while it is edited at its end, its start and in its middle, and
// while lines before it come and go.
void TextBufferTest::longLineWidthsFollowEdits()
{
    std::string line(300000, 'a');
    // Every seventh byte gets a letter that changes along the line, and as 7 and 26 share no
    // factor all 26 come up. A width summed over the wrong bytes is then likely to differ.
    for (std::size_t i = 0; i < line.size(); i += 7)
        line[i] = char('a' + i % 26);
    TextBuffer buffer = TextBuffer::fromFileBytes("top\n" + line, TestAdvances());
    std::string model = "top\n" + line;
    auto checkLine = [&](int index) {
        const std::vector<std::string> lines = SplitModel(model);
        const std::string& l = lines[std::size_t(index)];
        QCOMPARE(buffer.lineWidth(index), UnitsOf(l));
        for (std::int64_t column : {std::int64_t(0), std::int64_t(4095), std::int64_t(4096),
                 std::int64_t(l.size() / 2), std::int64_t(l.size())}) {
            const std::int64_t x = UnitsOf(std::string_view(l).substr(0, std::size_t(column)));
            QCOMPARE(buffer.xOf(index, column), x);
            QCOMPARE(buffer.columnAt(index, x), column);
        }
        // Kept in floats, rounded up: never narrower, and wider only by their
        // rounding, far below a pixel.
        QVERIFY(buffer.maxLineWidth() >= UnitsOf(l));
        // The line is about 48.8 million units wide, and shifted right by 22 that allows 11 units,
        // less than the 64 of the narrowest byte.
        QVERIFY(buffer.maxLineWidth() - UnitsOf(l) <= (UnitsOf(l) >> 22));
    };
    checkLine(1);
    auto edit = [&](std::int64_t pos, std::int64_t removed, const std::string& inserted) {
        buffer.replace(pos, removed, inserted);
        model.replace(std::size_t(pos), std::size_t(removed), inserted);
    };
    for (int i = 0; i < 5; ++i)
        edit(std::int64_t(model.size()), 0, "z");
    checkLine(1);
    edit(std::int64_t(model.size()) - 1, 1, "");
    checkLine(1);
    edit(4, 0, "\xff");
    checkLine(1);
    edit(150000, 3, "mid");
    checkLine(1);
    edit(0, 0, "new\n");
    checkLine(2);
    edit(0, 4, "");
    checkLine(1);
    // Shrinking the widest line makes another line the widest.
    edit(4, std::int64_t(model.size()) - 4, "q");
    // The long line is now "q" with 177 units, and "top" has 180 + 175 + 176 = 531.
    QCOMPARE(buffer.maxLineWidth(), UnitsOf("top"));
    CheckAgainst(buffer, model);
}

void TextBufferTest::columnAtIsTheNearestEdge()
{
    TextBuffer buffer = TextBuffer::fromFileBytes("ab", TestAdvances());
    const std::int64_t a = UnitsOf("a"), b = UnitsOf("b");
    QCOMPARE(buffer.columnAt(0, -5), std::int64_t(0));
    // 'a' is 161 units wide and 'b' 162. An x of 79 is still nearer to the left edge of 'a' and 81
    // to its right edge; 243 lies past the middle of 'b', at 242. The exact middle is not tested.
    QCOMPARE(buffer.columnAt(0, a / 2 - 1), std::int64_t(0));
    QCOMPARE(buffer.columnAt(0, a / 2 + 1), std::int64_t(1));
    QCOMPARE(buffer.columnAt(0, a + b / 2 + 1), std::int64_t(2));
    QCOMPARE(buffer.columnAt(0, 1 << 30), std::int64_t(2));
}

void TextBufferTest::readClipsToText()
{
    TextBuffer buffer = TextBuffer::fromFileBytes("hello\nworld", TestAdvances());
    buffer.replace(3, 0, "XY");  // puts the gap in the middle of a read
    std::string out;
    buffer.read(1, 6, out);
    QCOMPARE(out, std::string("elXYlo"));
    buffer.read(10, 100, out);
    QCOMPARE(out, std::string("rld"));
    // A start before the text moves to 0 and the length stays 2, giving "he". Each read replaces
    // what out held.
    buffer.read(-4, 2, out);
    QCOMPARE(out, std::string("he"));
}

QTEST_APPLESS_MAIN(TextBufferTest)
#include "tst_textbuffer.moc"
