// SPDX-License-Identifier: MIT
// The line index through random edits, against the starts read off a plain
// copy of the text: groups of starts that the text gives (short lines), that
// keep 16-bit or 32-bit offsets, and that keep their starts whole (a small
// span limit stands in for lines past 4 GiB), each changing into the others
// as edits cross their seams, split them and join them.
#include "text/textbuffer.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

class LineStartsTest : public QObject {
    Q_OBJECT
private slots:
    void followsEdits_data();
    void followsEdits();
    void loadsEveryForm_data();
    void loadsEveryForm();
    void shortLinesTakeLittleRoom();
};

namespace {

std::vector<std::int64_t> StartsOf(const std::string& text)
{
    std::vector<std::int64_t> starts {0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(std::int64_t(i) + 1);
    return starts;
}

std::int64_t LongestOf(const std::string& text)
{
    std::int64_t longest = 0, start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            longest = std::max(longest, std::int64_t(i) - start);
            start = std::int64_t(i) + 1;
        }
    }
    return longest;
}

// Lines of the given lengths at random among `lengths`, joined by '\n'.
std::string Lines(std::mt19937& random, std::size_t count, const std::vector<int>& lengths)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += '\n';
        text.append(std::size_t(lengths[random() % lengths.size()]), char('a' + random() % 26));
    }
    return text;
}

void CompareWith(const TextBuffer& buffer, const std::string& text, std::mt19937& random)
{
    const std::vector<std::int64_t> expected = StartsOf(text);
    QCOMPARE(buffer.lineCount(), int(expected.size()));
    QVERIFY(buffer.equals(text));
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (buffer.lineStart(int(i)) != expected[i])
            QFAIL(qPrintable(QStringLiteral("line %1 starts at %2, not %3")
                                 .arg(i)
                                 .arg(buffer.lineStart(int(i)))
                                 .arg(expected[i])));
    QCOMPARE(buffer.maxLineLength(), LongestOf(text));
    for (int k = 0; k < 20; ++k) {
        const auto pos = std::int64_t(random() % (text.size() + 1));
        const auto line =
            std::upper_bound(expected.begin(), expected.end(), pos) - expected.begin() - 1;
        QCOMPARE(buffer.lineOf(pos), int(line));
    }
    std::vector<std::int64_t> walked;
    buffer.forEachLineSpan(
        0, buffer.lineCount(), [&](Line, Position start, Position) { walked.push_back(start); });
    QCOMPARE(walked, expected);
}

}  // namespace

void LineStartsTest::followsEdits_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<std::vector<int>>("lengths");
    QTest::addColumn<qulonglong>("wideSpan");
    const qulonglong bits32 = 0xFFFFFFFFu;
    QTest::newRow("nothing but breaks") << 1 << std::vector<int> {0} << bits32;
    QTest::newRow("short lines") << 2 << std::vector<int> {0, 1, 3, 9} << bits32;
    QTest::newRow("lines of text") << 3 << std::vector<int> {20, 80, 200} << bits32;
    QTest::newRow("a line past 16 bits among short ones")
        << 4 << std::vector<int> {0, 2, 5, 0, 1, 0, 3, 70000} << bits32;
    QTest::newRow("groups kept whole")
        << 5 << std::vector<int> {0, 1000, 5000} << qulonglong(70000);
    QTest::newRow("spans about the limit")
        << 6 << std::vector<int> {0, 1, 2000} << qulonglong(70000);
}

void LineStartsTest::followsEdits()
{
    QFETCH(int, seed);
    QFETCH(std::vector<int>, lengths);
    QFETCH(qulonglong, wideSpan);
    std::mt19937 random {unsigned(seed)};
    std::string text = Lines(random, 700, lengths);
    TextBuffer buffer(MaxLines, wideSpan);
    buffer.replace(0, 0, text);
    CompareWith(buffer, text, random);
    for (int step = 0; step < 300; ++step) {
        const auto pos = std::int64_t(random() % (text.size() + 1));
        // Mostly a few bytes; now and then whole groups of lines go or come,
        // so that edits cross the seams of groups and join or split them.
        const int kind = int(random() % 10);
        std::int64_t removed = kind < 5 ? std::int64_t(random() % 3) : 0;
        std::string inserted;
        if (kind < 4)
            inserted = std::string(random() % 3, 'x') + (random() % 2 ? "\n" : "");
        else if (kind < 7)
            inserted = Lines(random, 1 + random() % 150, lengths);
        else if (kind < 9)
            removed = std::int64_t(random() % 4000);
        else
            inserted = std::string(random() % 200, '\n');
        removed = std::min<std::int64_t>(removed, std::int64_t(text.size()) - pos);
        buffer.replace(pos, removed, inserted);
        text.replace(std::size_t(pos), std::size_t(removed), inserted);
        CompareWith(buffer, text, random);
        if (QTest::currentTestFailed()) {
            qInfo() << "step" << step;
            return;
        }
    }
    // The groups keep the forms their lines call for, not only the widest.
    const LineStarts::Usage usage = buffer.lineStartsUsage();
    if (lengths == std::vector<int> {0})
        QVERIFY(usage.shortGroups > 0);
    if (std::find(lengths.begin(), lengths.end(), 70000) != lengths.end())
        QVERIFY(usage.wideGroups > 0);
    if (std::find(lengths.begin(), lengths.end(), 5000) != lengths.end())
        QVERIFY(usage.wholeGroups > 2);
}

void LineStartsTest::loadsEveryForm_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<std::vector<int>>("lengths");
    QTest::addColumn<int>("lines");
    QTest::newRow("breaks, a group and one") << 7 << std::vector<int> {0} << 65;
    QTest::newRow("breaks, groups exactly") << 8 << std::vector<int> {0} << 128;
    QTest::newRow("short and long") << 9 << std::vector<int> {0, 1, 3, 0, 70000} << 700;
    QTest::newRow("text") << 10 << std::vector<int> {60, 90} << 3000;
}

void LineStartsTest::loadsEveryForm()
{
    QFETCH(int, seed);
    QFETCH(std::vector<int>, lengths);
    QFETCH(int, lines);
    std::mt19937 random {unsigned(seed)};
    const std::string text = Lines(random, std::size_t(lines), lengths);
    TextBuffer buffer = TextBuffer::fromFileBytes(std::string(text));
    CompareWith(buffer, text, random);
    // Edited after the load, at its end and at its start.
    std::string edited = text;
    buffer.replace(buffer.size(), 0, "\nend\n");
    edited += "\nend\n";
    buffer.replace(0, 0, "\n\nstart");
    edited.insert(0, "\n\nstart");
    CompareWith(buffer, edited, random);
}

void LineStartsTest::shortLinesTakeLittleRoom()
{
    // A million empty lines: a start is what the text's breaks say, past the
    // first of each group.
    const TextBuffer breaks = TextBuffer::fromFileBytes(std::string(1 << 20, '\n'));
    QCOMPARE(breaks.lineCount(), (1 << 20) + 1);
    QVERIFY(breaks.lineStartsUsage().bytes < (1 << 20) / 2);
    QCOMPARE(breaks.lineStart(12345), 12345);
    QCOMPARE(breaks.lineOf(777777), 777777);
    // Lines of text: 16-bit offsets and a head for each group.
    std::mt19937 random {11};
    const std::string text = Lines(random, 100000, {70, 80, 90});
    const TextBuffer lines = TextBuffer::fromFileBytes(std::string(text));
    QVERIFY(lines.lineStartsUsage().bytes < 100000 * 5 / 2);
}

QTEST_GUILESS_MAIN(LineStartsTest)
#include "tst_linestarts.moc"
