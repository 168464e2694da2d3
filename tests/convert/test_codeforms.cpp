// SPDX-License-Identifier: MIT
// The text forms of one code and their readings.

#include "helpers.h"
#include "suites.h"
#include "tests/reference/codes.h"

#include <QTest>

// Checks the library's conversions of a single code in both directions. QtTest runs each private
// slot as a test and first calls the slot of the same name ending in _data, whose rows supply the
// values that QFETCH reads. Column names and types must therefore agree between the two slots of a
// pair.
class CodeFormsTest : public QObject {
    Q_OBJECT

private slots:
    void everyCodeForm_data();
    void everyCodeForm();
    void hexToByte_data();
    void hexToByte();
    void binToByte_data();
    void binToByte();
    void decToInt_data();
    void decToInt();
};

void CodeFormsTest::everyCodeForm_data()
{
    QTest::addColumn<convert::Radix>("radix");
    QTest::addColumn<int>("code");
    // Covers all 256 byte values in each of the three radixes, 768 rows in total, each named by
    // radix and code so that a failure identifies its input.
    for (convert::Radix radix : Radixes)
        for (int code = 0; code < 256; ++code)
            QTest::addRow("%s %d", RadixName(radix), code) << radix << code;
}

// Each form against printf/bitset, and its reading gives the code back.
void CodeFormsTest::everyCodeForm()
{
    QFETCH(convert::Radix, radix);
    QFETCH(int, code);
    const std::string expected = ReferenceForm(code, radix);
    switch (radix) {
    case convert::Radix::Dec:
        // Both sides are turned into QByteArray, a type whose contents QtTest can print when the
        // comparison fails.
        QCOMPARE(Bytes(convert::ByteToDec(code)), Bytes(expected));
        QCOMPARE(convert::DecToInt(expected), code);
        break;
    case convert::Radix::Hex:
        QCOMPARE(Bytes(convert::ByteToHex(code)), Bytes(expected));
        QCOMPARE(convert::HexToByte(expected), code);
        break;
    case convert::Radix::Bin:
        QCOMPARE(Bytes(convert::ByteToBin(code)), Bytes(expected));
        QCOMPARE(convert::BinToByte(expected), code);
        break;
    }
}

void CodeFormsTest::hexToByte_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("4A") << QByteArray("4A") << 74;
    QTest::newRow("A4") << QByteArray("A4") << 164;
    QTest::newRow("0F") << QByteArray("0F") << 15;
    QTest::newRow("00") << QByteArray("00") << 0;
    QTest::newRow("third character ignored") << QByteArray("4A7") << 74;
    // A lone digit counts as the high one: A is 10, and 10 * 16 = 160.
    QTest::newRow("one letter is the high digit") << QByteArray("A") << 160;
    QTest::newRow("one digit is the high digit") << QByteArray("7") << 112;
    QTest::newRow("lower case ff is 0") << QByteArray("ff") << 0;
    // An invalid character counts as 0 in its own place and leaves the other digit in force: "a4"
    // is 0 * 16 + 4, while "4a" is 4 * 16 + 0 = 64.
    QTest::newRow("lower-case high digit is 0") << QByteArray("a4") << 4;
    QTest::newRow("lower-case low digit is 0") << QByteArray("4a") << 64;
    QTest::newRow("letter past F is 0") << QByteArray("G1") << 1;
    QTest::newRow("space is 0") << QByteArray(" 9") << 9;
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    QTest::newRow("byte 0 is 0") << QByteArray("\0F", 2) << 15;
    // The literal is split because a hex escape takes in every hex digit that follows, so the 1
    // would become part of it.
    QTest::newRow("Cyrillic byte is 0") << QByteArray("\xC6"
                                                      "1")
                                        << 1;
    QTest::newRow("empty text") << QByteArray() << 0;
}

void CodeFormsTest::hexToByte()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(convert::HexToByte(Str(text)), value);
}

void CodeFormsTest::binToByte_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("00000001") << QByteArray("00000001") << 1;
    QTest::newRow("11111111") << QByteArray("11111111") << 255;
    QTest::newRow("10000000") << QByteArray("10000000") << 128;
    QTest::newRow("ninth character ignored") << QByteArray("111111111") << 255;
    QTest::newRow("ninth non-digit ignored") << QByteArray("11111110x") << 254;
    // Missing bits are the low-order ones, so "1" reads as 10000000, or 128, and "11" as 11000000,
    // or 192.
    QTest::newRow("short 1 is the high bit") << QByteArray("1") << 128;
    QTest::newRow("short 11") << QByteArray("11") << 192;
    QTest::newRow("short 101") << QByteArray("101") << 160;
    QTest::newRow("seven digits 0100100") << QByteArray("0100100") << 72;
    // Unlike in the hex rows, a bad character here also cancels what follows it: only the leading
    // 1 counts, giving 128 and not 160.
    QTest::newRow("non-digit discards the right 1x1") << QByteArray("1x1") << 128;
    QTest::newRow("non-digit first discards all") << QByteArray("x1111111") << 0;
    QTest::newRow("non-digit last") << QByteArray("1111111x") << 254;
    QTest::newRow("space inside") << QByteArray("01 00001") << 64;
    // Split so that the ones after the zero byte are not read as part of the octal escape; the
    // explicit length of 8 keeps the bytes past the zero.
    QTest::newRow("byte 0 inside") << QByteArray("1\0"
                                                 "111111",
        8) << 128;
    QTest::newRow("empty text") << QByteArray() << 0;
}

void CodeFormsTest::binToByte()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(convert::BinToByte(Str(text)), value);
}

void CodeFormsTest::decToInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("leading zeros 007") << QByteArray("007") << 7;
    // The reading is not reduced to a byte: 999 stays 999, whereas ReferenceDecodeLine wraps such
    // a value modulo 256.
    QTest::newRow("largest 999") << QByteArray("999") << 999;
    QTest::newRow("one digit") << QByteArray("5") << 5;
    QTest::newRow("three digits at most") << QByteArray("1234") << 123;
}

void CodeFormsTest::decToInt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(convert::DecToInt(Str(text)), value);
}

int RunCodeFormsTests(int argc, char** argv)
{
    CodeFormsTest tests;
    // The result is nonzero when a test fails, and main adds it to the other classes' results to
    // form the exit code.
    return QTest::qExec(&tests, argc, argv);
}

#include "test_codeforms.moc"
