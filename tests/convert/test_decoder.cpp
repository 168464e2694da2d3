// SPDX-License-Identifier: MIT
// Lines of codes back to lines of text.

#include "helpers.h"
#include "suites.h"
#include "tests/reference/codes.h"

#include <QTest>

using convert::Radix;

class DecoderTest : public QObject {
    Q_OBJECT

private slots:
    void decodeLine_data();
    void decodeLine();
    void linesKeepTheirPlaces();
    void readsAsTheCodeForms_data();
    void readsAsTheCodeForms();
    void arbitraryInput_data();
    void arbitraryInput();
    void hexRunsOfCodes();
    void startsPastTheEndAreTheEnd();
};

// Takes the size explicitly because QByteArray built from a plain literal stops at the first zero
// byte: B("\0", 1) holds one byte, where QByteArray("\0") would be empty.
static QByteArray B(const char* text, qsizetype size)
{
    return QByteArray(text, size);
}

void DecoderTest::decodeLine_data()
{
    // Columns have to exist before the first row, and each row streams its values in this order
    // with exactly these types. decodeLine() fetches them by the quoted names.
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Dec Hello") << Radix::Dec << QByteArray(" 72 101 108 108 111")
                               << QByteArray("Hello");
    QTest::newRow("Hex Hello") << Radix::Hex << QByteArray(" 48 65 6C 6C 6F")
                               << QByteArray("Hello");
    // A is 10 and B is 11, so the byte is 10 * 16 + 11 = 171, or 0xAB.
    QTest::newRow("Hex both digits letters")
        << Radix::Hex << QByteArray(" AB") << QByteArray("\xAB");
    QTest::newRow("Bin Hi") << Radix::Bin << QByteArray(" 01001000 01101001") << QByteArray("Hi");
    QTest::newRow("Cyrillic Dec") << Radix::Dec << QByteArray(" 198") << QByteArray("\xC6");

    // Only a space starts a code.
    QTest::newRow("Dec code at line start not decoded")
        << Radix::Dec << QByteArray("72 105") << QByteArray("i");
    // The 48 has no space before it and is passed over; the space after it opens 69, which is
    // 0x69, the letter i.
    QTest::newRow("Hex code at line start not decoded")
        << Radix::Hex << QByteArray("48 69") << QByteArray("i");
    QTest::newRow("Bin code at line start not decoded")
        << Radix::Bin << QByteArray("01001000 01101001") << QByteArray("i");
    // The space does open a look, but w, o and r hold no decimal digit, and a look without digits
    // adds no byte at all, not even a zero.
    QTest::newRow("Dec Hello world has no code")
        << Radix::Dec << QByteArray("Hello world") << QByteArray();
    // After the space, B is a hex digit and o is not. The single digit found becomes the high
    // half, giving 0xB0.
    QTest::newRow("Hex Hello Bob reads the B")
        << Radix::Hex << QByteArray("Hello Bob") << QByteArray("\xB0");

    // Dec: three digits at most, wrap above 255.
    QTest::newRow("Dec 0") << Radix::Dec << QByteArray(" 0") << B("\0", 1);
    QTest::newRow("Dec 256 wraps to 0") << Radix::Dec << QByteArray(" 256") << B("\0", 1);
    // 300 - 256 = 44, the code of the comma.
    QTest::newRow("Dec 300 wraps to comma") << Radix::Dec << QByteArray(" 300") << QByteArray(",");
    // 999 - 3 * 256 = 231, or 0xE7, the largest value three digits can wrap from.
    QTest::newRow("Dec 999 wraps") << Radix::Dec << QByteArray(" 999") << QByteArray("\xE7");
    // 123 is the brace. The 4 is neither added to the number nor taken as a code of its own, since
    // no space precedes it.
    QTest::newRow("Dec 1234 reads three digits")
        << Radix::Dec << QByteArray(" 1234") << QByteArray("{");
    QTest::newRow("Dec leading zeros") << Radix::Dec << QByteArray(" 072") << QByteArray("H");
    // A skipped character does not split the number: 7 and 2 join to 72, the letter H.
    QTest::newRow("Dec non-digit skipped 7x2")
        << Radix::Dec << QByteArray(" 7x2") << QByteArray("H");
    QTest::newRow("Dec non-digits around") << Radix::Dec << QByteArray(" x9y") << QByteArray("\t");

    // Dec: a space ends the look, so one-digit codes decode back.
    QTest::newRow("Dec a tab b") << Radix::Dec << QByteArray(" 97 9 98") << QByteArray("a\tb");
    // The first space meets the second at once and yields nothing, so the result is a single H
    // with no extra byte before it.
    QTest::newRow("Dec two spaces 72") << Radix::Dec << QByteArray("  72") << QByteArray("H");
    QTest::newRow("Dec two spaces 105") << Radix::Dec << QByteArray("  105") << QByteArray("i");
    QTest::newRow("Dec one-digit codes in a row")
        << Radix::Dec << QByteArray(" 1 2 3") << QByteArray("\x01\x02\x03");
    // Without the stop at the space, the look after the first one would cover "12 " and then
    // nothing more, but for " 1 2 3" above it would join 1 and 2 into 12.
    QTest::newRow("Dec 12 then 3") << Radix::Dec << QByteArray(" 12 3") << QByteArray("\x0C\x03");
    QTest::newRow("Dec non-digit then space")
        << Radix::Dec << QByteArray(" x 5") << QByteArray("\x05");

    // Hex: upper case only, a lone digit is the high one, spaces are skipped.
    QTest::newRow("Hex two spaces 48") << Radix::Hex << QByteArray("  48") << QByteArray("\x40H");
    // Skipped characters still use up the two places of a look. The first space sees a space and
    // A, giving 0xA0; the second sees A and B, giving 0xAB. So a doubled space adds a byte in Hex,
    // unlike in Dec.
    QTest::newRow("Hex two spaces AB")
        << Radix::Hex << QByteArray("  AB") << QByteArray("\xA0\xAB");
    QTest::newRow("Hex lower-case second digit 5a")
        << Radix::Hex << QByteArray(" 5a") << QByteArray("P");
    QTest::newRow("Hex lower case ff is no code")
        << Radix::Hex << QByteArray(" ff") << QByteArray();
    // The lower-case f is skipped, leaving F as the lone digit. It counts as the high half even
    // though it stood in the second place.
    QTest::newRow("Hex lower then upper fF")
        << Radix::Hex << QByteArray(" fF") << QByteArray("\xF0");
    QTest::newRow("Hex x4 skips the x") << Radix::Hex << QByteArray(" x4") << QByteArray("\x40");
    // Each space opens its own look with one digit in it: 4 gives 0x40 and 8 gives 0x80, not the
    // single byte 0x48.
    QTest::newRow("Hex inner space skipped")
        << Radix::Hex << QByteArray(" 4 8") << QByteArray("\x40\x80");
    QTest::newRow("Hex third digit dropped") << Radix::Hex << QByteArray(" 4A7") << QByteArray("J");

    // Bin: up to eight digits, fewer are the high-order bits, others skipped.
    QTest::newRow("Bin 0100 1000")
        << Radix::Bin << QByteArray(" 0100 1000") << QByteArray("\x48\x80");
    // The bits fill from the top, so 101 is read as 10100000, or 0xA0, rather than as 5.
    QTest::newRow("Bin short 101") << Radix::Bin << QByteArray(" 101") << QByteArray("\xA0");
    QTest::newRow("Bin x skipped in 1x1") << Radix::Bin << QByteArray(" 1x1") << QByteArray("\xC0");
    // The first eight digits are 00000001, which gives 1. Taking the last eight instead would give
    // 3.
    QTest::newRow("Bin ninth digit dropped")
        << Radix::Bin << QByteArray(" 000000011") << QByteArray("\x01");
    QTest::newRow("Bin 2 is no code") << Radix::Bin << QByteArray(" 2") << QByteArray();

    // Lines with little or nothing in them.
    for (Radix radix : Radixes) {
        QTest::addRow("empty line %s", RadixName(radix)) << radix << QByteArray() << QByteArray();
        QTest::addRow("one space %s", RadixName(radix)) << radix << QByteArray(" ") << QByteArray();
        QTest::addRow("only spaces %s", RadixName(radix))
            << radix << QByteArray(50, ' ') << QByteArray();
        // The digit 1 is worth 1 in Dec, but is the high half in Hex (0x10) and the top bit in Bin
        // (0x80). The last space opens a look with nothing in it and must add no byte.
        QTest::addRow("trailing space %s", RadixName(radix))
            << radix << QByteArray(" 1 ")
            << QByteArray(radix == Radix::Dec ? "\x01"
                       : radix == Radix::Hex  ? "\x10"
                                              : "\x80");
        QTest::addRow("code cut at line end %s", RadixName(radix))
            << radix << QByteArray(" 1")
            << QByteArray(radix == Radix::Dec ? "\x01"
                       : radix == Radix::Hex  ? "\x10"
                                              : "\x80");
    }
}

void DecoderTest::decodeLine()
{
    QFETCH(Radix, radix);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // The line goes in as a list of one, so the count is checked first: QCOMPARE leaves the
    // function on a mismatch, and decoded[0] is then not reached.
    const std::vector<std::string> decoded = convert::DecodeLines({Str(line)}, radix);
    QCOMPARE(decoded.size(), std::size_t(1));
    QCOMPARE(Bytes(decoded[0]), expected);
}

// Output line n must belong to input line n. A line without codes therefore comes back as an empty
// line instead of being dropped, and no lines at all give an empty list.
void DecoderTest::linesKeepTheirPlaces()
{
    QCOMPARE(convert::DecodeLines({}, Radix::Dec).size(), std::size_t(0));
    const QByteArrayList lines {" 72", "", "no codes", " 105 33"};
    const QByteArrayList expected {"H", "", "", "i!"};
    QCOMPARE(BytesLines(convert::DecodeLines(StrLines(lines), Radix::Dec)), expected);
}

void DecoderTest::readsAsTheCodeForms_data()
{
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<QByteArray>("digits");
    QTest::newRow("Dec") << Radix::Dec << QByteArray("0123456789");
    QTest::newRow("Hex") << Radix::Hex << QByteArray("0123456789ABCDEF");
    QTest::newRow("Bin") << Radix::Bin << QByteArray("01");
}

// Every code text of one to the most digits, after a space, decodes to the
// character of its reading by DecToInt (modulo 256), HexToByte or BinToByte:
// the decoder and the readings follow one rule.
void DecoderTest::readsAsTheCodeForms()
{
    QFETCH(Radix, radix);
    QFETCH(QByteArray, digits);
    // The length taken off by one is that of the space, which is put back when each line is built
    // below. With three digits at most, Dec gives 10 + 100 + 1000 = 1110 texts.
    const std::size_t most = convert::MaxCodeLength(radix) - 1;
    std::vector<std::string> texts {""};
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (std::size_t length = 1; length <= most; ++length) {
        std::vector<std::string> longer;
        for (const std::string& text : texts)
            for (char digit : digits)
                longer.push_back(text + digit);
        // From here texts holds just the strings of the current length, which the next pass
        // extends by one digit. The initial empty string is the seed for length 1 and is itself
        // never tested.
        texts = longer;
        for (const std::string& text : texts) {
            const int code = radix == Radix::Dec ? convert::DecToInt(text) % 256
                : radix == Radix::Hex            ? convert::HexToByte(text)
                                                 : convert::BinToByte(text);
            lines.push_back(' ' + text);
            expected.push_back(std::string(1, char(code)));
        }
    }
    const std::vector<std::string> decoded = convert::DecodeLines(lines, radix);
    QCOMPARE(decoded.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        QVERIFY2(decoded[i] == expected[i], lines[i].c_str());
}

void DecoderTest::arbitraryInput_data()
{
    // The zero byte in the alphabet below is added as a single char, because a literal containing
    // it would be cut there when turned into a std::string.
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<QByteArray>("line");
    // Rich in spaces and in characters each radix accepts or nearly accepts.
    const std::string codeLike = std::string("  0123456789ABCDEFabcfx") + '\0' + "\n\r\xFF";
    for (Radix radix : Radixes) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed)
            QTest::addRow("code-like seed %u %s", seed, RadixName(radix))
                << radix << Bytes(RandomLine(seed, 5000, codeLike));
        QTest::addRow("1 MB random bytes %s", RadixName(radix))
            << radix << Bytes(RandomLine(99, 1 << 20));
        // The final space opens a look with no characters left to read, which tries the bounds
        // check at the very end of the line.
        QTest::addRow("space at the last byte %s", RadixName(radix))
            << radix << Bytes(RandomLine(5, 99, codeLike) + ' ');
    }
}

// Whatever the bytes, the decoder follows the literal position-by-position
// reading and stays inside the line.
void DecoderTest::arbitraryInput()
{
    QFETCH(Radix, radix);
    QFETCH(QByteArray, line);
    const std::string input = Str(line);
    // Decode a copy that ends exactly at the end of its own allocation, so a
    // read past it is more likely to show.
    std::vector<char> exact(input.begin(), input.end());
    std::string decoded;
    // A std::string keeps a readable zero after its last byte, which could hide an overrun by one;
    // the vector has no such terminator.
    convert::DecodeLine(std::string_view(exact.data(), exact.size()), radix, decoded);
    QCOMPARE(Bytes(decoded), Bytes(ReferenceDecodeLine(input, radix)));
}

// Hex codes as the encoder writes them go four at a time, then one at a
// time: in a run of five, each code in turn is every two-byte text of digits,
// near-digits and spaces, and the run ends at the line's end, with a space,
// or with a cut code. Each line is decoded from a copy that ends exactly at
// the end of its allocation, against the literal reading.
void DecoderTest::hexRunsOfCodes()
{
    const std::string near = std::string("0A9Ffg x") + '\xFF';
    for (std::size_t at = 0; at < 5; ++at) {
        for (const char high : near) {
            for (const char low : near) {
                for (const char* end : {"", " ", " 4", "4"}) {
                    std::string line = " 41 42 43 44 45";
                    line[1 + 3 * at] = high;
                    line[2 + 3 * at] = low;
                    line += end;
                    const std::vector<char> exact(line.begin(), line.end());
                    std::string decoded;
                    convert::DecodeLine(
                        std::string_view(exact.data(), exact.size()), Radix::Hex, decoded);
                    QVERIFY2(decoded == ReferenceDecodeLine(line, Radix::Hex), line.c_str());
                }
            }
        }
    }
}

// A caller's count of starting places past the end of what it has reads no
// further than that: the whole line, as DecodeLine gives it.
void DecoderTest::startsPastTheEndAreTheEnd()
{
    const std::string line = " 72 105 33 7";
    for (Radix radix : Radixes) {
        std::string whole;
        convert::DecodeLine(line, radix, whole);
        std::string out(line.size(), '\0');
        char* end = convert::DecodeLineTo(line, line.size() + 100, radix, out.data());
        QCOMPARE(std::string(out.data(), end), whole);
    }
}

// Returns what qExec returns, the number of failed tests, so zero means that the suite passed.
int RunDecoderTests(int argc, char** argv)
{
    DecoderTest tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_decoder.moc"
