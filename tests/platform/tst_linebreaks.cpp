// SPDX-License-Identifier: MIT
#include "platform/linebreaks.h"

#include <QStringList>
#include <QTest>

#include <string>

// Checks that SplitLines cuts bytes at CR LF, CR or LF, with CR LF taken as one break, and leaves
// the other bytes as they were. splits_data fills a table of inputs and expected lines, and Qt
// Test runs splits once for each row. largeInputKeepsEveryByte generates 3000 lines with mixed
// breaks instead and compares them after joining.
class LineBreaksTest : public QObject {
    Q_OBJECT
private slots:
    void splits_data();
    void splits();
    void largeInputKeepsEveryByte();
};

void LineBreaksTest::splits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    QTest::newRow("empty") << QByteArray() << L {};
    QTest::newRow("no break") << QByteArray("abc") << L {"abc"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << L {"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb") << L {"a", "b"};
    QTest::newRow("lone LF") << QByteArray("a\nb") << L {"a", "b"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << L {"a", "", "b"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << L {"a", "", "b"};
    QTest::newRow("trailing break ends the last line") << QByteArray("a\r\n") << L {"a"};
    QTest::newRow("two trailing breaks") << QByteArray("a\r\n\r\n") << L {"a", ""};
    QTest::newRow("only a break") << QByteArray("\n") << L {""};
    QTest::newRow("trailing lone CR") << QByteArray("a\r") << L {"a"};
    // The lengths are given because a QByteArray built from a bare pointer stops at the first zero
    // byte. The five bytes give a line of three and a last line of one zero byte.
    QTest::newRow("zero bytes kept")
        << QByteArray("a\0b\n\0", 5) << L {QByteArray("a\0b", 3), QByteArray("\0", 1)};
    QTest::newRow("high bytes kept") << QByteArray("\xff\xc0\r\n\x98") << L {"\xff\xc0", "\x98"};
}

void LineBreaksTest::splits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    const auto got = SplitLines(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QList<QByteArray> actual;
    for (std::string_view l : got)
        actual << QByteArray(l.data(), qsizetype(l.size()));
    QCOMPARE(actual, lines);
}

// Breaks of every kind at every distance from each other: joined back with
// the breaks they came from, the lines give the input again.
void LineBreaksTest::largeInputKeepsEveryByte()
{
    std::string input;
    std::string expectedJoined;
    const char* breaks[] = {"\r\n", "\r", "\n"};
    std::string_view previous;
    for (int i = 0; i < 3000; ++i) {
        const std::string line(std::size_t(i % 37), char('a' + i % 26));
        std::string_view brk = breaks[i % 3];
        // CR, an empty line and LF would be one CR LF break, not two.
        if (previous == "\r" && line.empty() && brk == "\n")
            brk = "\r";
        // This is the break really used. At i = 74 the line is empty, its break would be LF and
        // the one before was CR, so CR goes in.
        previous = brk;
        input += line;
        input += brk;
        expectedJoined += line;
        expectedJoined += '|';
    }
    std::string joined;
    const auto lines = SplitLines(input);
    // The input ends with a break, which closes the last line and starts no other, so the count
    // equals the number of rounds.
    QCOMPARE(int(lines.size()), 3000);
    for (std::string_view l : lines) {
        joined += l;
        joined += '|';
    }
    QCOMPARE(joined, expectedJoined);
}

QTEST_APPLESS_MAIN(LineBreaksTest)
#include "tst_linebreaks.moc"
