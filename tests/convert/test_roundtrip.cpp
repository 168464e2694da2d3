// SPDX-License-Identifier: MIT
// Decoding the encoder's output gives back the text, in every radix.

#include "helpers.h"
#include "suites.h"

#include <QTest>

using convert::Radix;

// Encodes text and decodes the result in the same radix, expecting the original bytes back. One
// pair of slots tries every byte value alone; the other tries neighbouring bytes, long lines and
// empty lines, where codes could run together or lines go missing.
class RoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void everyByte_data();
    void everyByte();
    void lines_data();
    void lines();
};

void RoundTripTest::everyByte_data()
{
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<int>("code");
    for (Radix radix : Radixes)
        for (int code = 0; code < 256; ++code)
            QTest::addRow("%s %d", RadixName(radix), code) << radix << code;
}

void RoundTripTest::everyByte()
{
    QFETCH(Radix, radix);
    QFETCH(int, code);
    // The count-and-char constructor keeps code 0 as a real one-byte line.
    const std::vector<std::string> text {std::string(1, char(code))};
    const std::vector<std::string> back =
        convert::DecodeLines(convert::EncodeLines(text, radix), radix);
    QCOMPARE(BytesLines(back), BytesLines(text));
}

void RoundTripTest::lines_data()
{
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<QByteArrayList>("lines");

    // Line c holds c,0,c,1,...,c,255: every ordered pair of neighbours, the
    // one-digit Dec codes before and after every other code among them.
    QByteArrayList everyPair;
    // This makes 256 lines of 512 bytes each.
    for (int first = 0; first < 256; ++first) {
        QByteArray line;
        for (int second = 0; second < 256; ++second)
            line.append(char(first)).append(char(second));
        everyPair.append(line);
    }
    QByteArrayList random;
    // Lengths run from 37 to 1850 bytes, and all fifty lines are converted in one call.
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
        random.append(Bytes(RandomLine(seed, seed * 37)));

    for (Radix radix : Radixes) {
        QTest::addRow("every pair of bytes %s", RadixName(radix)) << radix << everyPair;
        // In Dec this is " 97 9 98". A decoder that read past the space after 9 would take 99 and
        // return c in place of the tab.
        QTest::addRow("a tab b %s", RadixName(radix)) << radix << QByteArrayList {"a\tb"};
        QTest::addRow("random lines %s", RadixName(radix)) << radix << random;
        QTest::addRow("4 MB line %s", RadixName(radix))
            << radix << QByteArrayList {Bytes(RandomLine(3, 4 << 20))};
        QTest::addRow("empty lines around %s", RadixName(radix))
            << radix << QByteArrayList {"", "x", "", ""};
    }
}

void RoundTripTest::lines()
{
    QFETCH(Radix, radix);
    QFETCH(QByteArrayList, lines);
    const std::vector<std::string> text = StrLines(lines);
    const std::vector<std::string> back =
        convert::DecodeLines(convert::EncodeLines(text, radix), radix);
    // The count must match before the loop, which indexes back by positions of text and would run
    // off its end if lines were lost. The line number in the failure message counts from 0.
    QCOMPARE(back.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        QVERIFY2(back[i] == text[i], qPrintable(QStringLiteral("line %1 differs").arg(i)));
}

int RunRoundTripTests(int argc, char** argv)
{
    RoundTripTest tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_roundtrip.moc"
