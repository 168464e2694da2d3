// SPDX-License-Identifier: MIT
// The output pane's layout of lines of units, against each line's whole text
// measured character by character.
#include "layout/unitlayout.h"
#include "tests/support/codelines.h"
#include "testwidths.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::string TextOf(const LineSource& source, int line)
{
    return source.text(line);
}

Width WidthOf(std::string_view chars)
{
    const FontWidths::Table w = TestWidths();
    Width sum = 0;
    for (const unsigned char c : chars)
        sum += w[c];
    return sum;
}

std::string Units(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(random() % 256);
    return s;
}

// Every place of a line, or a spread of them on a long one: its x, the
// column found at that x and just either side of the character's middle,
// and slices from it.
void CheckLine(const UnitLayout& layout, const LineSource& source, int line)
{
    const std::string text = TextOf(source, line);
    const Column chars = Column(text.size());
    QCOMPARE(layout.lineChars(line), chars);
    QCOMPARE(layout.lineEnd(line).x, WidthOf(text));
    const Column stride = chars > 2000 ? 997 : 1;
    const FontWidths::Table w = TestWidths();
    for (Column c = 0; c <= chars; c += stride) {
        const Width x = WidthOf(std::string_view(text).substr(0, std::size_t(c)));
        QCOMPARE(layout.xOf(line, c), x);
        QCOMPARE(layout.columnAt(line, x), c);
        if (c < chars) {
            const Width half = w[(unsigned char)text[std::size_t(c)]] / 2;
            QCOMPARE(layout.columnAt(line, x + half - 1), c);
            QCOMPARE(layout.columnAt(line, x + half), c + 1);
        }
        std::string slice;
        const Column to = std::min(chars, c + 7);
        layout.appendSlice(line, c, to, slice);
        QCOMPARE(slice, text.substr(std::size_t(c), std::size_t(to - c)));
    }
    QCOMPARE(layout.columnAt(line, -5), Column(0));
    QCOMPARE(layout.columnAt(line, WidthOf(text) + 1000), chars);
    // A column past the end is at the end, as an x past it is.
    QCOMPARE(layout.xOf(line, chars + 3), WidthOf(text));
}

}  // namespace

class UnitLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void placesMatchTheWholeText_data();
    void placesMatchTheWholeText();
    void followsReplacedLines();
    void wholeSourceInOneWalk_data();
    void wholeSourceInOneWalk();
};

void UnitLayoutTest::placesMatchTheWholeText_data()
{
    QTest::addColumn<std::vector<std::string>>("lines");
    QTest::newRow("no lines") << std::vector<std::string> {};
    QTest::newRow("an empty line") << std::vector<std::string> {""};
    QTest::newRow("short lines") << std::vector<std::string> {"Hi", "", Units(90, 1)};
    // Past several marks of the long-line index.
    QTest::newRow("a long line") << std::vector<std::string> {"a", Units(3 * 4096 + 123, 2), "b"};
}

void UnitLayoutTest::placesMatchTheWholeText()
{
    QFETCH(std::vector<std::string>, lines);
    const CodeLines source(lines);
    UnitLayout layout;
    layout.reset(source, TestWidths());
    QCOMPARE(layout.lineCount(), source.lineCount());
    Width widest = 0;
    for (int i = 0; i < source.lineCount(); ++i) {
        CheckLine(layout, source, i);
        widest = std::max(widest, WidthOf(TextOf(source, i)));
    }
    QCOMPARE(layout.maxLineWidth(), widest);
    for (int u = 0; u < 256; ++u) {
        QCOMPARE(layout.unitText((unsigned char)u), ' ' + std::to_string(u));
        QCOMPARE(layout.unitWidth((unsigned char)u), WidthOf(' ' + std::to_string(u)));
    }
}

// An edit inside a long line keeps the index before it and measures again
// what follows; the widest line follows the lines replaced.
void UnitLayoutTest::followsReplacedLines()
{
    CodeLines source({"x", Units(2 * 4096 + 5, 3), "y"});
    UnitLayout layout;
    layout.reset(source, TestWidths());
    CheckLine(layout, source, 1);
    const Width before = layout.maxLineWidth();
    // Units after the first 5000 change; the line grows.
    source.lines()[1] = source.lines()[1].substr(0, 5000) + Units(4096, 4);
    QVERIFY(layout.replace(1, 1, 1, 5000));
    CheckLine(layout, source, 1);
    QCOMPARE(layout.maxLineWidth(), WidthOf(TextOf(source, 1)));
    QVERIFY(layout.maxLineWidth() != before);
    // The long line goes: the widest is a short one now.
    source.lines().erase(source.lines().begin() + 1);
    QVERIFY(layout.replace(1, 1, 0, 0));
    QCOMPARE(layout.maxLineWidth(), WidthOf(" 121"));  // "y"
    CheckLine(layout, source, 1);
    // Told of fewer lines than the source has: the layout says it lost count.
    source.lines().push_back("z");
    QVERIFY(!layout.replace(0, 0, 0, 0));
}

void UnitLayoutTest::wholeSourceInOneWalk_data()
{
    QTest::addColumn<int>("megabytes");  // of units, about
    QTest::addColumn<int>("longest");  // units of the longest line
    // Blocks of lines whose widest is anywhere in them.
    QTest::newRow("short lines") << 1 << 100;
    // Lines that span the runs the source is walked in, one of them
    // longer than a run.
    QTest::newRow("lines across runs") << 20 << 3000;
}

// A source stored as one text is measured in one walk over it, side by side,
// to the same widest line as line by line; and an edit that takes that line
// away finds the next widest, so each block knows which of its lines it is.
void UnitLayoutTest::wholeSourceInOneWalk()
{
    QFETCH(int, megabytes);
    QFETCH(int, longest);
    std::mt19937 random {unsigned(megabytes)};
    std::vector<std::string> lines;
    std::size_t units = 0;
    const std::size_t size = std::size_t(megabytes) << 20;
    while (units < size) {
        std::string line = Units(std::size_t(random() % unsigned(longest)), random());
        std::replace(line.begin(), line.end(), '\n', 'n');
        units += line.size() + 1;
        lines.push_back(std::move(line));
        if (random() % 50 == 0)
            lines.resize(lines.size() + random() % 3000);  // empty lines, past a block
    }
    if (megabytes > 8)
        lines[lines.size() / 2] = std::string(std::size_t(9) << 20, '\xfe');
    CodeLines walked(lines);
    walked.setStoredAsOneText(true);
    const CodeLines lineByLine(lines);
    QVERIFY(!walked.storedLines(std::int64_t(8) << 20).empty());
    UnitLayout a, b;
    a.reset(walked, TestWidths());
    b.reset(lineByLine, TestWidths());
    QCOMPARE(a.maxLineWidth(), b.maxLineWidth());

    // Take the widest line away, three times over.
    for (int round = 0; round < 3; ++round) {
        std::vector<Width> widths;
        for (const std::string& l : walked.lines()) {
            Width w = 0;
            for (const unsigned char u : l)
                w += a.unitWidth(u);
            widths.push_back(w);
        }
        const auto widest = std::max_element(widths.begin(), widths.end());
        QCOMPARE(a.maxLineWidth(), *widest);
        const int line = int(widest - widths.begin());
        walked.lines().erase(walked.lines().begin() + line);
        QVERIFY(a.replace(line, 1, 0, 0));
        widths.erase(widths.begin() + line);
        QCOMPARE(a.maxLineWidth(), *std::max_element(widths.begin(), widths.end()));
    }
}

QTEST_GUILESS_MAIN(UnitLayoutTest)
#include "tst_unitlayout.moc"
