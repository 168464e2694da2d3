// SPDX-License-Identifier: MIT
// The input pane's text store, and the layout that follows its edits,
// against a plain std::string of the same text.
#include "layout/textlayout.h"
#include "testwidths.h"
#include "text/textbuffer.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitModel(const std::string& text)
{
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
    const FontWidths::Table a = TestWidths();
    // Walked byte by byte: a tab to the next multiple of its entry.
    std::int64_t sum = 0;
    for (unsigned char c : s)
        sum = c == '\t' ? (sum / a[c] + 1) * a[c] : sum + a[c];
    return sum;
}

// Everything the store tells about its text, against the model.
void CheckAgainst(const TextBuffer& buffer, const TextLayout& layout, const std::string& model)
{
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
        QCOMPARE(layout.lineWidth(i), UnitsOf(line));
        longest = std::max(longest, std::int64_t(line.size()));
        widest = std::max(widest, UnitsOf(line));
        start += std::int64_t(line.size()) + 1;
    }
    QCOMPARE(buffer.maxLineLength(), longest);
    QCOMPARE(layout.maxLineWidth(), widest);
    std::vector<std::string> walked;
    buffer.forEachLine(buffer.lineCount(), [&](std::string_view l) { walked.emplace_back(l); });
    QVERIFY(walked == lines);
}

}  // namespace

class TextLayoutTest : public QObject {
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
    void indexesFollowTheLinesAnEditMoves_data();
    void indexesFollowTheLinesAnEditMoves();
    void columnAtIsTheNearestEdge();
    void tabsReachTheNextStop_data();
    void tabsReachTheNextStop();
    void clickOnATabsRightHalfIsAfterIt();
    void longTabbedLineFollowsEdits_data();
    void longTabbedLineFollowsEdits();
    void readClipsToText();
    void hugeLineIsIndexedSideBySide_data();
    void hugeLineIsIndexedSideBySide();
    void maximaFollowEditsThatGrowTheIndex_data();
    void maximaFollowEditsThatGrowTheIndex();
    void xLeftOfTheLineIsColumnZero_data();
    void xLeftOfTheLineIsColumnZero();
    void newWidthsMeasureEveryLine_data();
    void newWidthsMeasureEveryLine();
    void tooManyLinesAreRefused_data();
    void tooManyLinesAreRefused();
};

void TextLayoutTest::loadTurnsBreaksIntoOne_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\nb\n");
    QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QByteArray("a\n\nb");
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\n\n");
    QTest::newRow("only LF") << QByteArray("\n\n\n") << QByteArray("\n\n\n");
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

void TextLayoutTest::loadTurnsBreaksIntoOne()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    TextBuffer buffer = TextBuffer::fromFileBytes(file.toStdString());
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    CheckAgainst(buffer, layout, text.toStdString());
}

// Files large enough to be loaded piece by piece, with breaks of each kind
// on the seams between pieces (every 8 MiB, as well as elsewhere), long runs
// of empty lines among long lines; then edits on them.
void TextLayoutTest::largeLoadAgreesWithModel_data()
{
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::addColumn<int>("shift");  // where a break falls against a seam
    QTest::newRow("CR LF across a seam") << QByteArray("\r\n") << -1;
    QTest::newRow("CR LF before a seam") << QByteArray("\r\n") << -2;
    QTest::newRow("lone CR at a seam") << QByteArray("\r") << -1;
    QTest::newRow("LF after a seam") << QByteArray("\n") << 0;
}

void TextLayoutTest::largeLoadAgreesWithModel()
{
    QFETCH(QByteArray, lineBreak);
    QFETCH(int, shift);
    const std::string br = lineBreak.toStdString();
    constexpr std::size_t Seam = std::size_t(8) << 20;
    std::string file;
    std::string model;
    std::mt19937 random(7);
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
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(file));
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    CheckAgainst(buffer, layout, model);
    // A break typed far from the end moves half the index across the gap.
    buffer.replace(std::int64_t(Seam) + 5, 3, "x\ny");
    model.replace(Seam + 5, 3, "x\ny");
    buffer.replace(std::int64_t(model.size()) - 2, 2, "");
    model.resize(model.size() - 2);
    CheckAgainst(buffer, layout, model);
}

void TextLayoutTest::randomEditsAgreeWithModel_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("empty, seed 1") << 1u << QByteArray();
    QTest::newRow("loaded lines, seed 2") << 2u << QByteArray("one\r\ntwo\nthree\rfour\n\n");
    QTest::newRow("loaded long line, seed 3") << 3u << QByteArray(70000, 'x');
    QByteArray tabbed;
    for (int i = 0; i < 9000; ++i)
        tabbed += i % 11 == 0 ? "\t" : "abcdefg";
    QTest::newRow("loaded long line with tabs, seed 4") << 4u << tabbed;
    QTest::newRow("long line, one tab near its end, seed 5")
        << 5u << QByteArray(70000, 'y') + "\tend";
}

// Inserts, removals and replacements at random places, some spanning many
// lines, some at the very ends, checked in full after every step.
void TextLayoutTest::randomEditsAgreeWithModel()
{
    QFETCH(unsigned, seed);
    QFETCH(QByteArray, start);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    TextBuffer buffer = TextBuffer::fromFileBytes(start.toStdString());
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    std::string model = buffer.text();
    const char* pieces[] = {
        "a", "\n", "bc\nd", "\n\n\n", "", "\xff\x00z", "long piece of text\n", "\t", "x\ty\t"};
    const bool longText = model.size() > 10000;
    for (int step = 0; step < (longText ? 150 : 600); ++step) {
        const std::int64_t size = std::int64_t(model.size());
        const std::int64_t pos = pick(4) == 0 ? size : std::int64_t(pick(int(size) + 1));
        const std::int64_t removed =
            pick(3) == 0 ? 0 : std::min<std::int64_t>(size - pos, pick(pick(10) == 0 ? 200 : 6));
        std::string inserted = pieces[pick(int(std::size(pieces)))];
        if (inserted == "\xff")
            inserted = std::string("\xff\x00z", 3);
        buffer.replace(pos, removed, inserted);
        model.replace(std::size_t(pos), std::size_t(removed), inserted);
        if (!longText || step % 10 == 0) {
            CheckAgainst(buffer, layout, model);
        } else {
            QCOMPARE(buffer.maxLineLength(), [&] {
                std::int64_t m = 0;
                for (const std::string& l : SplitModel(model))
                    m = std::max(m, std::int64_t(l.size()));
                return m;
            }());
        }
        if (QTest::currentTestFailed()) {
            qWarning("step %d: replace(%lld, %lld, %zu bytes)", step, (long long)pos,
                (long long)removed, inserted.size());
            return;
        }
    }
}

void TextLayoutTest::changeNamesTheLinesTouched_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QList<int>>("change");  // first, removed lines, added lines
    using L = QList<int>;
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

void TextLayoutTest::changeNamesTheLinesTouched()
{
    QFETCH(QByteArray, text);
    QFETCH(int, pos);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    QFETCH(QList<int>, change);
    TextBuffer buffer = TextBuffer::fromFileBytes(text.toStdString());
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    const TextBuffer::Change c = buffer.replace(pos, removed, inserted.toStdString());
    QCOMPARE((QList<int> {c.first, c.removedLines, c.addedLines}), change);
}

// A line far longer than the checkpoint step: widths and positions stay
// exact while it is edited at its end, its start and in its middle, and
// while lines before it come and go.
void TextLayoutTest::longLineWidthsFollowEdits()
{
    std::string line(300000, 'a');
    for (std::size_t i = 0; i < line.size(); i += 7)
        line[i] = char('a' + i % 26);
    TextBuffer buffer = TextBuffer::fromFileBytes("top\n" + line);
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    std::string model = "top\n" + line;
    auto checkLine = [&](int index) {
        const std::vector<std::string> lines = SplitModel(model);
        const std::string& l = lines[std::size_t(index)];
        QCOMPARE(layout.lineWidth(index), UnitsOf(l));
        for (std::int64_t column : {std::int64_t(0), std::int64_t(4095), std::int64_t(4096),
                 std::int64_t(l.size() / 2), std::int64_t(l.size())}) {
            const std::int64_t x = UnitsOf(std::string_view(l).substr(0, std::size_t(column)));
            QCOMPARE(layout.xOf(index, column), x);
            QCOMPARE(layout.columnAt(index, x), column);
        }
        // Kept in floats, rounded up: never narrower, and wider only by their
        // rounding, far below a pixel.
        QVERIFY(layout.maxLineWidth() >= UnitsOf(l));
        QVERIFY(layout.maxLineWidth() - UnitsOf(l) <= (UnitsOf(l) >> 22));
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
    QCOMPARE(layout.maxLineWidth(), UnitsOf("top"));
    CheckAgainst(buffer, layout, model);
}

void TextLayoutTest::indexesFollowTheLinesAnEditMoves_data()
{
    // An edit above long lines whose indexes are made: each index must go
    // with its line to the line's new number.
    QTest::addColumn<qlonglong>("pos");
    QTest::addColumn<qlonglong>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::newRow("Return at the start of the first") << 0LL << 0LL << QByteArray("\n");
    QTest::newRow("two lines above") << 0LL << 0LL << QByteArray("x\ny\n");
    QTest::newRow("a break in the middle of the first") << 2500LL << 0LL << QByteArray("\n");
    QTest::newRow("the short top line taken away") << 0LL << 4LL << QByteArray();
    QTest::newRow("the top line replaced by three") << 0LL << 3LL << QByteArray("a\nb\nc");
}

void TextLayoutTest::indexesFollowTheLinesAnEditMoves()
{
    QFETCH(qlonglong, pos);
    QFETCH(qlonglong, removed);
    QFETCH(QByteArray, inserted);
    std::string model = "top\n";
    for (const std::size_t length : {std::size_t(5000), std::size_t(8000), std::size_t(6000)}) {
        for (std::size_t i = 0; i < length; ++i)
            model += char('a' + (i * 7 + length) % 26);
        model += '\n';
    }
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(model));
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    // Every long line's index is made before the edit.
    for (int line = 1; line <= 3; ++line)
        layout.xOf(line, buffer.lineLength(line));
    const std::int64_t at = pos > 0 ? pos + 4 : pos;
    buffer.replace(at, removed, inserted.toStdString());
    model.replace(std::size_t(at), std::size_t(removed), inserted.toStdString());
    const std::vector<std::string> lines = SplitModel(model);
    for (int line = 0; line < int(lines.size()); ++line) {
        const std::string& l = lines[std::size_t(line)];
        QCOMPARE(layout.lineWidth(line), UnitsOf(l));
        for (const std::size_t column : {l.size() / 3, l.size() - l.size() / 5, l.size()}) {
            const std::int64_t x = UnitsOf(std::string_view(l).substr(0, column));
            QCOMPARE(layout.xOf(line, std::int64_t(column)), x);
            QCOMPARE(layout.columnAt(line, x), std::int64_t(column));
        }
    }
    CheckAgainst(buffer, layout, model);
}

void TextLayoutTest::columnAtIsTheNearestEdge()
{
    TextBuffer buffer = TextBuffer::fromFileBytes("ab");
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    const std::int64_t a = UnitsOf("a"), b = UnitsOf("b");
    QCOMPARE(layout.columnAt(0, -5), std::int64_t(0));
    QCOMPARE(layout.columnAt(0, a / 2 - 1), std::int64_t(0));
    QCOMPARE(layout.columnAt(0, a / 2 + 1), std::int64_t(1));
    QCOMPARE(layout.columnAt(0, a + b / 2 + 1), std::int64_t(2));
    QCOMPARE(layout.columnAt(0, 1 << 30), std::int64_t(2));
}

void TextLayoutTest::tabsReachTheNextStop_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("after one byte") << QByteArray("a\tb");
    QTest::newRow("after a stop's worth of bytes") << QByteArray("abcd\tb");
    QTest::newRow("two tabs at the start") << QByteArray("\t\tx");
    QTest::newRow("after a long run") << QByteArray(5000, 'w') + "\tq\tr";
    QTest::newRow("in a line past the index step")
        << QByteArray(9000, 'v') + "\t" + QByteArray(9000, 'u') + "\t\tz";
}

// Every column after a tab against a byte by byte walk: x, the column at
// that x, and the widths of lines loaded whole.
void TextLayoutTest::tabsReachTheNextStop()
{
    QFETCH(QByteArray, line);
    const std::string text = "top\n" + line.toStdString() + "\n\tlast";
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(text));
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    const std::int64_t stop = TestWidths()['\t'];
    std::int64_t tabs = 0;
    for (std::int64_t column = 0; column <= line.size(); ++column) {
        const std::int64_t x = UnitsOf(line.left(column).toStdString());
        QCOMPARE(layout.xOf(1, column), x);
        if (column > 0 && line.at(column - 1) == '\t') {
            ++tabs;
            QCOMPARE(x % stop, std::int64_t(0));
            QCOMPARE(layout.columnAt(1, x), column);
        }
    }
    QVERIFY(tabs > 0);
    QCOMPARE(layout.lineWidth(2), 2 * stop - stop + UnitsOf("last"));
    CheckAgainst(buffer, layout, text);
}

void TextLayoutTest::clickOnATabsRightHalfIsAfterIt()
{
    TextBuffer buffer = TextBuffer::fromFileBytes("a\tb");
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    const std::int64_t a = UnitsOf("a"), stop = UnitsOf("a\t");
    // The tab runs from a to the stop: its halves split there.
    const std::int64_t middle = (a + stop) / 2;
    QCOMPARE(layout.columnAt(0, middle - 1), std::int64_t(1));
    QCOMPARE(layout.columnAt(0, middle + 1), std::int64_t(2));
    QCOMPARE(layout.columnAt(0, stop - 1), std::int64_t(2));
    std::int64_t left = -1;
    QCOMPARE(layout.firstColumnEndingAfter(0, stop - 1, left), std::int64_t(1));
    QCOMPARE(left, a);
    QCOMPARE(layout.firstColumnEndingAfter(0, stop, left), std::int64_t(2));
    QCOMPARE(left, stop);
}

void TextLayoutTest::hugeLineIsIndexedSideBySide_data()
{
    QTest::addColumn<int>("tabAt");  // -1: no tab
    QTest::newRow("no tab") << -1;
    QTest::newRow("a tab in a later piece") << 40000000;
    QTest::newRow("a tab in the first piece") << 5;
}

// A line of tens of megabytes is indexed on several threads, piece by piece;
// a tab, whose stop depends on everything before it, sends the walk back to
// one thread from its piece on. Places across the pieces' seams, against a
// plain walk of the line.
void TextLayoutTest::hugeLineIsIndexedSideBySide()
{
    QFETCH(int, tabAt);
    std::mt19937 random {11};
    std::string line(70000000, 'a');
    for (char& c : line)
        c = char(std::uniform_int_distribution<int>(0x20, 0xFF)(random));
    if (tabAt >= 0)
        line[std::size_t(tabAt)] = '\t';
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(line));
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    const FontWidths::Table a = TestWidths();
    std::vector<std::pair<std::int64_t, std::int64_t>> places;  // column, x
    std::int64_t x = 0;
    for (std::int64_t column = 0; column < std::int64_t(line.size()); ++column) {
        if (column % 4999999 == 1 || column == std::int64_t(line.size()) - 3)
            places.emplace_back(column, x);
        const unsigned char c = (unsigned char)line[std::size_t(column)];
        x = c == '\t' ? (x / a[c] + 1) * a[c] : x + a[c];
    }
    // The farthest first, so that one read indexes nearly all of the line.
    std::reverse(places.begin(), places.end());
    for (const auto& [column, expected] : places) {
        QCOMPARE(layout.xOf(0, column), expected);
        QCOMPARE(layout.columnAt(0, expected), column);
    }
}

void TextLayoutTest::longTabbedLineFollowsEdits_data()
{
    QTest::addColumn<int>("every");  // a tab every so many bytes
    QTest::newRow("dense tabs") << 5;
    QTest::newRow("a tab every 10000 bytes") << 10000;
    // The first tabs come with edits, which must count them: the edits
    // after them see a tab past their place.
    QTest::newRow("no tab until edits bring them") << (1 << 30);
}

// Over 64 KiB in one line, widths and columns after edits before, among and
// after its tabs, each against a plain walk of the whole line.
void TextLayoutTest::longTabbedLineFollowsEdits()
{
    QFETCH(int, every);
    std::string line;
    for (int i = 0; line.size() < 100000; ++i)
        line += i % every == every - 1 ? '\t' : char('a' + i % 26);
    std::string model = "top\n" + line;
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(model));
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    auto checkLine = [&] {
        const std::string l = SplitModel(model)[1];
        QCOMPARE(layout.lineWidth(1), UnitsOf(l));
        for (std::int64_t column : {std::int64_t(1), std::int64_t(4096), std::int64_t(40001),
                 std::int64_t(l.size() / 2), std::int64_t(l.size() - 3), std::int64_t(l.size())}) {
            const std::int64_t x = UnitsOf(std::string_view(l).substr(0, std::size_t(column)));
            QCOMPARE(layout.xOf(1, column), x);
            QCOMPARE(layout.columnAt(1, x), column);
        }
        QVERIFY(layout.maxLineWidth() >= UnitsOf(l));
        QVERIFY(layout.maxLineWidth() - UnitsOf(l) <= (UnitsOf(l) >> 22));
    };
    checkLine();
    auto edit = [&](std::int64_t pos, std::int64_t removed, const std::string& inserted) {
        buffer.replace(pos, removed, inserted);
        model.replace(std::size_t(pos), std::size_t(removed), inserted);
        checkLine();
    };
    edit(5, 0, "z");  // shifts every tab after it
    edit(5, 0, "\t");
    edit(6, 1, "");
    edit(50000, 0, "mid");
    edit(50000, 0, "\t\t");
    edit(std::int64_t(model.size()), 0, "e");
    edit(std::int64_t(model.size()) - 2, 0, "\t");
    edit(70000, 300, "");
    edit(70000, 0, "a\tb\nc\td");  // the line split in two
    CheckAgainst(buffer, layout, model);
}

void TextLayoutTest::readClipsToText()
{
    TextBuffer buffer = TextBuffer::fromFileBytes("hello\nworld");
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    buffer.replace(3, 0, "XY");  // puts the gap in the middle of a read
    std::string out;
    buffer.read(1, 6, out);
    QCOMPARE(out, std::string("elXYlo"));
    buffer.read(10, 100, out);
    QCOMPARE(out, std::string("rld"));
    buffer.read(-4, 2, out);
    QCOMPARE(out, std::string("he"));
}

// Lines of 50 bytes with a few of `long` bytes; edits given as (line,
// column, bytes removed, inserted) on the text as it is then.
void TextLayoutTest::maximaFollowEditsThatGrowTheIndex_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("longLines");
    QTest::addColumn<QList<int>>("edits");  // line, column, removed, breaks inserted
    // The starts grow from 4500 slots to a size that still makes two blocks
    // of them, moving the lines after the gap from the first block into the
    // second: the longest line moves with them.
    QTest::newRow("starts grow within as many blocks")
        << 4500 << QList<int> {10, 20, 3000}
        << QList<int> {20, 0, 450, 0, 20, 25, 0, 1, 10, 0, 450, 0};
    QTest::newRow("starts grow into a new block")
        << 4000 << QList<int> {10, 20, 3000}
        << QList<int> {20, 0, 450, 0, 20, 25, 0, 1, 10, 0, 450, 0};
}

void TextLayoutTest::maximaFollowEditsThatGrowTheIndex()
{
    QFETCH(int, lines);
    QFETCH(QList<int>, longLines);
    QFETCH(QList<int>, edits);
    std::string model;
    for (int i = 0; i < lines; ++i) {
        model.append(longLines.contains(i) ? 500 : 50, 'a');
        if (i + 1 < lines)
            model += '\n';
    }
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(model));
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    for (int e = 0; e + 3 < edits.size(); e += 4) {
        // What the pane asks after every edit.
        QVERIFY(buffer.maxLineLength() > 0);
        QVERIFY(layout.maxLineWidth() > 0);
        const std::int64_t pos = buffer.lineStart(edits[e]) + edits[e + 1];
        const std::string inserted(std::size_t(edits[e + 3]), '\n');
        buffer.replace(pos, edits[e + 2], inserted);
        model.replace(std::size_t(pos), std::size_t(edits[e + 2]), inserted);
    }
    CheckAgainst(buffer, layout, model);
}

void TextLayoutTest::xLeftOfTheLineIsColumnZero_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short line") << 100;
    QTest::newRow("line over 64 KiB") << 70000;
}

void TextLayoutTest::xLeftOfTheLineIsColumnZero()
{
    QFETCH(int, length);
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(std::size_t(length), 'x'));
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    for (const std::int64_t x : {std::int64_t(-1), std::int64_t(-100000)}) {
        std::int64_t left = 12345;
        QCOMPARE(layout.firstColumnEndingAfter(0, x, left), std::int64_t(0));
        QCOMPARE(left, std::int64_t(0));
        QCOMPARE(layout.columnAt(0, x), std::int64_t(0));
    }
    // And past the far end, the end.
    std::int64_t left = 0;
    QCOMPARE(layout.firstColumnEndingAfter(0, INT64_MAX / 2, left), std::int64_t(length));
    QCOMPARE(left, UnitsOf(std::string(std::size_t(length), 'x')));
}

// A new table measures every line again in one walk over the stored text,
// with the gap inside a line, at a line's start or at the end.
void TextLayoutTest::newWidthsMeasureEveryLine_data()
{
    QTest::addColumn<int>("pos");
    QTest::newRow("gap inside a line") << 7;
    QTest::newRow("gap at a line's start") << 4;
    QTest::newRow("gap at the end") << -1;
}

void TextLayoutTest::newWidthsMeasureEveryLine()
{
    QFETCH(int, pos);
    std::string model = "one\ntwo three\n\nfour" + std::string(70000, '\xff') + "\nfive";
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(model));
    TextLayout layout(buffer);
    FontWidths::Table flat {};
    flat.fill(64);
    layout.setTable(flat);
    QCOMPARE(layout.maxLineWidth(), std::int64_t(64 * 70004));
    const std::int64_t at = pos < 0 ? buffer.size() : pos;
    buffer.replace(at, 0, "xy");
    model.insert(std::size_t(at), "xy");
    layout.setTable(TestWidths());
    CheckAgainst(buffer, layout, model);
}

// A text may have at most so many lines, the empty one after a final break
// included; the limit is small here, the same check guards an int's count.
void TextLayoutTest::tooManyLinesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loads");
    QTest::newRow("fewer lines") << QByteArray("a\nb") << true;
    QTest::newRow("as many lines") << QByteArray("a\nb\r\nc") << true;
    QTest::newRow("one line more") << QByteArray("a\nb\nc\n") << false;
    QTest::newRow("lone CRs count") << QByteArray("\r\r\r") << false;
}

void TextLayoutTest::tooManyLinesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loads);
    constexpr std::size_t Limit = 3;
    std::string bytes = file.toStdString();
    if (!loads) {
        QVERIFY_THROWS_EXCEPTION(
            TextBuffer::TooManyLines, TextBuffer::fromFileBytes(std::move(bytes), Limit));
        return;
    }
    TextBuffer buffer = TextBuffer::fromFileBytes(std::move(bytes), Limit);
    TextLayout layout(buffer);
    layout.setTable(TestWidths());
    // An edit past the limit leaves the text as it was; one within it is made.
    const std::string before = buffer.text();
    const std::string breaks(std::size_t(Limit - std::size_t(buffer.lineCount()) + 1), '\n');
    QVERIFY_THROWS_EXCEPTION(TextBuffer::TooManyLines, buffer.replace(1, 0, breaks));
    CheckAgainst(buffer, layout, before);
    std::string model = before;
    buffer.replace(1, 0, breaks.substr(1));
    model.insert(1, breaks.substr(1));
    CheckAgainst(buffer, layout, model);
}

QTEST_APPLESS_MAIN(TextLayoutTest)
#include "tst_textlayout.moc"
