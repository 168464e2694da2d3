// SPDX-License-Identifier: MIT
// Lines of text to lines of codes.

#include "helpers.h"
#include "suites.h"
#include "tests/reference/codes.h"

#include <QTest>

using convert::Radix;

// Checks the encoding of text lines, first against literal answers, then on large and uniform
// inputs against a reference encoder, and last for appending to a buffer that already has content.
// The literal rows fix the format: a space before every code, decimal without padding, two
// upper-case hex digits, or eight binary digits. Rows built in the _data slots reach their test
// slots through QFETCH by column name.
class EncoderTest : public QObject {
    Q_OBJECT

private slots:
    void golden_data();
    void golden();
    void matchesReference_data();
    void matchesReference();
    void encodeLineAppends();
};

void EncoderTest::golden_data()
{
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("expected");
    const QByteArrayList hi {"Hi"};
    QTest::newRow("Hi Dec") << Radix::Dec << hi << QByteArrayList {" 72 105"};
    QTest::newRow("Hi Hex") << Radix::Hex << hi << QByteArrayList {" 48 69"};
    QTest::newRow("Hi Bin") << Radix::Bin << hi << QByteArrayList {" 01001000 01101001"};
    QTest::newRow("space is a character Dec")
        << Radix::Dec << QByteArrayList {"a b"} << QByteArrayList {" 97 32 98"};
    QTest::newRow("space is a character Hex")
        << Radix::Hex << QByteArrayList {"a b"} << QByteArrayList {" 61 20 62"};
    // 0xC6 is 12 * 16 + 6 = 198, above 127, so the three rows also show that a byte is encoded as
    // an unsigned value.
    const QByteArrayList zhe {"\xC6"};  // Ж in Windows-1251
    QTest::newRow("Cyrillic Dec") << Radix::Dec << zhe << QByteArrayList {" 198"};
    QTest::newRow("Cyrillic Hex") << Radix::Hex << zhe << QByteArrayList {" C6"};
    QTest::newRow("Cyrillic Bin") << Radix::Bin << zhe << QByteArrayList {" 11000110"};
    const QByteArrayList tab {"\t"};
    QTest::newRow("tab Dec") << Radix::Dec << tab << QByteArrayList {" 9"};
    QTest::newRow("tab Hex") << Radix::Hex << tab << QByteArrayList {" 09"};
    QTest::newRow("tab Bin") << Radix::Bin << tab << QByteArrayList {" 00001001"};
    // The explicit length of 4 keeps the leading zero byte. Line feed and carriage return inside a
    // line are encoded like other bytes and do not split it.
    const QByteArrayList controls {QByteArray("\0\n\r\xFF", 4)};
    QTest::newRow("bytes 0 10 13 255 Dec")
        << Radix::Dec << controls << QByteArrayList {" 0 10 13 255"};
    QTest::newRow("bytes 0 10 13 255 Hex")
        << Radix::Hex << controls << QByteArrayList {" 00 0A 0D FF"};
    QTest::newRow("bytes 0 10 13 255 Bin")
        << Radix::Bin << controls << QByteArrayList {" 00000000 00001010 00001101 11111111"};
    // The character 1 becomes its code 49, not the number 1, and the space at the end is kept as
    // 32 instead of being trimmed.
    QTest::newRow("trailing space Dec")
        << Radix::Dec << QByteArrayList {"1 "} << QByteArrayList {" 49 32"};
    QTest::newRow("middle line empty")
        << Radix::Hex << QByteArrayList {"A", "", "B"} << QByteArrayList {" 41", "", " 42"};
    // One empty line gives one empty line, while the next row gives none for none; the two must
    // not be confused.
    QTest::newRow("only an empty line") << Radix::Dec << QByteArrayList {""} << QByteArrayList {""};
    QTest::newRow("no lines") << Radix::Bin << QByteArrayList {} << QByteArrayList {};
}

void EncoderTest::golden()
{
    QFETCH(Radix, radix);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, expected);
    QCOMPARE(BytesLines(convert::EncodeLines(StrLines(lines), radix)), expected);
}

void EncoderTest::matchesReference_data()
{
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<QByteArray>("line");
    std::string everyByte;
    // The counter is an int because a char cannot reach 256, so the loop would never end.
    for (int code = 0; code < 256; ++code)
        everyByte += char(code);
    for (Radix radix : Radixes) {
        QTest::addRow("every byte in order %s", RadixName(radix)) << radix << Bytes(everyByte);
        // 2 << 20 is 2,097,152 bytes. At a space and eight digits per byte, Bin output comes to
        // 18,874,368 bytes.
        QTest::addRow("2 MB random bytes %s", RadixName(radix))
            << radix << Bytes(RandomLine(7, 2 << 20));
        QTest::addRow("only spaces %s", RadixName(radix)) << radix << QByteArray(1000, ' ');
        QTest::addRow("only byte 0 %s", RadixName(radix)) << radix << QByteArray(1000, '\0');
        QTest::addRow("one byte %s", RadixName(radix)) << radix << QByteArray("\x80");
        QTest::addRow("empty %s", RadixName(radix)) << radix << QByteArray();
    }
}

// A whole line against the byte-by-byte reference, and EncodedLength against
// the size actually written.
void EncoderTest::matchesReference()
{
    QFETCH(Radix, radix);
    QFETCH(QByteArray, line);
    const std::vector<std::string> encoded = convert::EncodeLines({Str(line)}, radix);
    QCOMPARE(encoded.size(), std::size_t(1));
    const std::string expected = ReferenceEncodeLine(Str(line), radix);
    // Comparing sizes first reports both numbers when they differ; the contents are then compared
    // with a plain yes or no.
    QCOMPARE(encoded[0].size(), expected.size());
    QVERIFY(encoded[0] == expected);
    // The predicted length has to be exact, not an upper bound, and it counts the space before
    // each code. For "Hi" in Hex it is 6.
    QCOMPARE(convert::EncodedLength(Str(line), radix), expected.size());
}

// Callers that stream build one buffer from many lines.
void EncoderTest::encodeLineAppends()
{
    // The buffer starts afresh for each radix. In Dec it must end as "kept 72 105 198": earlier
    // content stays, the empty line adds nothing, and no separator appears between calls, so three
    // calls equal one over the joined text.
    for (Radix radix : Radixes) {
        std::string out = "kept";
        convert::EncodeLine("Hi", radix, out);
        convert::EncodeLine("", radix, out);
        convert::EncodeLine("\xC6", radix, out);
        QCOMPARE(Bytes(out), Bytes("kept" + ReferenceEncodeLine("Hi\xC6", radix)));
    }
}

int RunEncoderTests(int argc, char** argv)
{
    EncoderTest tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_encoder.moc"
