// SPDX-License-Identifier: MIT
// Whether bytes look like UTF-8 text, and UTF-8 turned into a single-byte
// code page: named cases, then the fast check against the rule written out
// plainly, on every placement of a character or a fault in the words the
// check reads at a time and on random texts, whole and in pieces.
#include "text/utf8.h"

#include <QTest>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Holds the library's UTF-8 check to a slow reference. PlainKind decodes one character at a time,
// and the tests ask it and utf8::Classify about the same bytes, which come from named rows, from
// pieces placed at every offset or from RandomText. KindInPieces sends the bytes through a
// TextCheck in parts, where the state kept between add calls has to give the same verdict. The
// parallel check is compared with Classify, and the conversion to single bytes with expected texts
// and a small table. Kind and std::string are declared to Qt's meta-type system so that rows can
// hold them.
Q_DECLARE_METATYPE(utf8::Kind)
Q_DECLARE_METATYPE(std::string)

namespace {

using utf8::Kind;

// The rule, one character at a time: the lead byte's leading ones give the
// length, each further byte is 10xxxxxx, the value needs exactly that many
// bytes, is no surrogate and is at most U+10FFFF; a control below U+0020
// other than tab, LF, FF and CR is not text.
Kind PlainKind(const std::string& bytes)
{
    bool multiByte = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned lead = (unsigned char)bytes[i];
        int ones = 0;
        // Counts the ones from the top bit down: 0x41 has none, 0xD0 two, 0xE2 three. The limit of
        // 8 ends the loop for 0xFF.
        while (ones < 8 && (lead & (0x80u >> ones)) != 0)
            ++ones;
        // A single leading one is a continuation byte with no lead before it, and five or more
        // start no UTF-8 character. 0xF5 has four and passes here, to be refused by its value.
        if (ones == 1 || ones > 4)
            return Kind::NotText;
        const int length = ones == 0 ? 1 : ones;
        if (i + std::size_t(length) > bytes.size())
            return Kind::NotText;
        // Drops the length bits from the lead: with three ones the mask is 0x0F, so E2 82 AC gives
        // 2, then 0x82, then 0x20AC.
        unsigned long value = lead & (0x7Fu >> ones);
        for (int k = 1; k < length; ++k) {
            const unsigned b = (unsigned char)bytes[i + std::size_t(k)];
            if ((b & 0xC0) != 0x80)
                return Kind::NotText;
            value = value << 6 | (b & 0x3F);
        }
        // The shortest form is the only one allowed. C0 80 decodes to 0, which needs one byte but
        // used two, and E0 9F BF to 0x7FF, which needs two.
        const int needed = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        if (needed != length || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return Kind::NotText;
        if (value < 0x20 && value != '\t' && value != '\n' && value != '\f' && value != '\r')
            return Kind::NotText;
        multiByte |= length > 1;
        i += std::size_t(length);
    }
    return multiByte ? Kind::MultiByte : Kind::Ascii;
}

// Encodes point without checking it, so a surrogate or a value past U+10FFFF gives bytes that are
// not UTF-8; callers choose the range. U+0416 gives 0xC0 | 0x10 and 0x80 | 0x16, which is D0 96.
std::string Utf8Of(char32_t point)
{
    std::string out;
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
    return out;
}

// The check fed in pieces cut at `cuts`.
Kind KindInPieces(const std::string& bytes, const std::vector<std::size_t>& cuts)
{
    utf8::TextCheck check;
    std::size_t from = 0;
    // The cuts must rise and stay within the bytes, as cut - from is unsigned and would wrap.
    // Equal cuts give an empty piece, and the bytes after the last cut go in below.
    for (const std::size_t cut : cuts) {
        check.add(std::string_view(bytes).substr(from, cut - from));
        from = cut;
    }
    check.add(std::string_view(bytes).substr(from));
    return check.kind();
}

// Random text of characters of one to four bytes, with faults among them
// when `faults`.
std::string RandomText(std::mt19937& random, std::size_t characters, bool faults)
{
    std::uniform_int_distribution<int> pick(0, 99);
    std::string out;
    for (std::size_t i = 0; i < characters; ++i) {
        // One roll from 0 to 99 picks the sort of character: 30 in 100 printable ASCII, 4 allowed
        // controls, 46 of two bytes, 12 of three and 5 of four. The last 3 are faults, or four
        // bytes too when faults are off.
        const int kind = pick(random);
        if (kind < 30) {
            out += char(std::uniform_int_distribution<int>(0x20, 0x7E)(random));
        } else if (kind < 34) {
            out += "\n\t\r\f"[kind - 30];
        } else if (kind < 80) {
            out += Utf8Of(std::uniform_int_distribution<char32_t>(0x80, 0x7FF)(random));
        } else if (kind < 92) {
            char32_t p = std::uniform_int_distribution<char32_t>(0x800, 0xFFFF)(random);
            // Moves the surrogates down to U+C800 to U+CFFF, so a text without faults stays
            // well-formed and the character still takes three bytes.
            if (p >= 0xD800 && p <= 0xDFFF)
                p -= 0x1000;
            out += Utf8Of(p);
        } else if (kind < 97 || !faults) {
            out += Utf8Of(std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(random));
        } else if (kind == 97) {
            // Any byte at all, so it may well be a plain letter. Whether the text is really bad is
            // left to PlainKind.
            out += char(std::uniform_int_distribution<int>(0, 255)(random));
        } else if (kind == 98) {
            // A character cut short.
            const std::string whole =
                Utf8Of(std::uniform_int_distribution<char32_t>(0x80, 0x10FFFF)(random));
            out += whole.substr(0, whole.size() - 1);
        } else {
            const char* bad[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x01", "\x1B",
                "\xE0\x9F\xBF", "\x80"};
            // The upper bound is the last index of bad and has to grow with it.
            out += bad[std::uniform_int_distribution<int>(0, 6)(random)];
        }
    }
    return out;
}

// A small code page for the turn in place: ASCII as it is, U+0410-U+046F
// at 0xA0-0xFF, the euro sign (three bytes of UTF-8) at 0x88; and "Ё"
// (U+0401) given the byte of "Е" (U+0415), whose character that byte stays.
struct SmallCodePage {
    utf8::ByteTable table {};
    utf8::CharTable chars {};
    SmallCodePage()
    {
        table.fill(-1);
        for (std::size_t b = 0; b < 0x80; ++b) {
            table[b] = std::int16_t(b);
            chars[b] = char16_t(b);
        }
        for (std::size_t b = 0x80; b < 0x100; ++b)
            chars[b] = char16_t(0x2500 + b);  // a byte no character here turns into
        for (std::size_t b = 0xA0; b < 0x100; ++b) {
            table[0x410 + b - 0xA0] = std::int16_t(b);
            chars[b] = char16_t(0x410 + b - 0xA0);
        }
        table[0x20AC] = 0x88;
        chars[0x88] = 0x20AC;
        table[0x401] = table[0x415];
    }
};

// Text mostly of characters the small code page has, with some it lacks,
// some it turns into another's byte, marks and breaks.
std::string MostlyInCodePage(std::mt19937& random, std::size_t characters)
{
    std::uniform_int_distribution<int> pick(0, 99);
    std::string out;
    for (std::size_t i = 0; i < characters; ++i) {
        const int kind = pick(random);
        if (kind < 40)
            out += char(std::uniform_int_distribution<int>(0x20, 0x7E)(random));
        else if (kind < 45)
            out += '\n';
        else if (kind < 88)
            out += Utf8Of(std::uniform_int_distribution<char32_t>(0x410, 0x46F)(random));
        else if (kind < 91)
            out += "\xE2\x82\xAC";  // €
        else if (kind < 94)
            out += "\xD0\x81";  // Ё
        else if (kind < 96)
            out += "\xEF\xBB\xBF";  // a mark, which only the start drops
        else if (kind < 98)
            out += Utf8Of(std::uniform_int_distribution<char32_t>(0x80, 0x3FF)(random));
        else
            out += Utf8Of(std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(random));
    }
    return out;
}

}  // namespace

class Utf8Test : public QObject {
    Q_OBJECT
private slots:
    void classify_data();
    void classify();
    void everyPlacementInTheWords_data();
    void everyPlacementInTheWords();
    void randomTextsWholeAndInPieces();
    void piecesCutInsideACharacter();
    void inParallelAsWhole_data();
    void inParallelAsWhole();
    void toSingleByte_data();
    void toSingleByte();
    void toSingleByteStopsAtTheEndOfItsText();
    void beforeCutCharacter_data();
    void beforeCutCharacter();
    void turnInPlaceAndBack_data();
    void turnInPlaceAndBack();
    void turnPlanRefused();
};

void Utf8Test::classify_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<Kind>("kind");
    const auto row = [](const char* name, std::string bytes, Kind kind) {
        QTest::newRow(name) << bytes << kind;
    };
    row("empty", "", Kind::Ascii);
    row("ASCII lines", "Hello,\tworld\r\n\fpage two\n", Kind::Ascii);
    row("delete is not a C0 control", "a\x7F", Kind::Ascii);
    row("Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n", Kind::MultiByte);
    row("byte-order mark alone", "\xEF\xBB\xBF", Kind::MultiByte);
    row("byte-order mark and ASCII", "\xEF\xBB\xBFHi\r\n", Kind::MultiByte);
    row("three and four bytes", "\xE2\x82\xAC \xF0\x9F\x98\x80", Kind::MultiByte);
    row("last before the surrogates", "\xED\x9F\xBF", Kind::MultiByte);
    row("last point", "\xF4\x8F\xBF\xBF", Kind::MultiByte);
    // The length is given since a literal turned into std::string ends at its first zero byte.
    row("NUL", std::string("Hi\0there", 8), Kind::NotText);
    row("NUL after Cyrillic", std::string("\xD0\x9F\0", 3), Kind::NotText);
    row("SOH", "a\x01", Kind::NotText);
    row("vertical tab", "a\x0B", Kind::NotText);
    row("escape", "\x1B[0m", Kind::NotText);
    row("unit separator", "\x1F", Kind::NotText);
    row("Windows-1251 Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n", Kind::NotText);
    row("lone continuation", "a\x80", Kind::NotText);
    row("overlong two bytes C0", "\xC0\x80", Kind::NotText);
    row("overlong two bytes C1", "\xC1\xBF", Kind::NotText);
    row("overlong three bytes", "\xE0\x9F\xBF", Kind::NotText);
    row("overlong four bytes", "\xF0\x8F\xBF\xBF", Kind::NotText);
    row("surrogate", "\xED\xA0\x80", Kind::NotText);
    row("past U+10FFFF", "\xF4\x90\x80\x80", Kind::NotText);
    row("F5", "\xF5\x80\x80\x80", Kind::NotText);
    row("FF", "\xFF", Kind::NotText);
    row("cut off at the end", "\xD0\x9F\xD1", Kind::NotText);
    row("three bytes cut off at the end", "abc\xE2\x82", Kind::NotText);
    row("cut off inside",
        "\xE2\x82"
        "abcdefghijklmnopqrstuvwxyz",
        Kind::NotText);
}

void Utf8Test::classify()
{
    QFETCH(std::string, bytes);
    QFETCH(Kind, kind);
    QCOMPARE(PlainKind(bytes), kind);  // the reference agrees with the name of the row
    QCOMPARE(utf8::Classify(bytes), kind);
    // Long runs around it take the word-at-a-time paths up to and past it.
    const std::string ascii(37, 'x');
    std::string cyrillic;
    for (int i = 0; i < 20; ++i)
        cyrillic += "\xD0\xB6";
    for (const std::string& around : {ascii, cyrillic}) {
        const std::string longer = around + bytes + around;
        // The surroundings can change the answer, as ASCII between Cyrillic runs is MultiByte, so
        // the reference is asked again and the row's kind is not used.
        QCOMPARE(utf8::Classify(longer), PlainKind(longer));
    }
}

void Utf8Test::everyPlacementInTheWords_data()
{
    QTest::addColumn<std::string>("background");
    QTest::addColumn<std::string>("inserted");
    // Long enough to cross the blocks the check reads at a time, both ways
    // round a character.
    const std::string ascii(560, 'a');
    std::string cyrillic;
    for (int i = 0; i < 280; ++i)
        cyrillic += "\xD0\xB6";
    std::string mixed;
    for (int i = 0; i < 70; ++i)
        mixed += "\xE2\x80\x94 \xD0\xB6";
    const std::pair<const char*, std::string> insertions[] = {
        {"two bytes", "\xD1\x8F"},
        {"three bytes", "\xE2\x80\x94"},
        {"four bytes", "\xF0\x9F\x98\x80"},
        {"line feed", "\n"},
        {"tab", "\t"},
        {"NUL", std::string(1, '\0')},
        {"escape", "\x1B"},
        {"continuation", "\x80"},
        {"lead", "\xD0"},
        {"C1 lead", "\xC1\x81"},
        {"E0 lead", "\xE0"},
        {"surrogate", "\xED\xB0\x80"},
        {"E0 character", "\xE0\xA0\x80"},
        {"overlong E0", "\xE0\x9F\xBF"},
        {"last before the surrogates", "\xED\x9F\xBF"},
        {"F4 lead", "\xF4\x8F\xBF\xBF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"overlong F0", "\xF0\x8F\xBF\xBF"},
        {"F5", "\xF5"},
    };
    // Each insertion gets three rows, one per background. Its name only tells what is put in: the
    // same bytes may complete or break a character depending on where they land, so no verdict is
    // listed.
    for (const auto& [name, inserted] : insertions) {
        QTest::addRow("%s in ASCII", name) << ascii << inserted;
        QTest::addRow("%s in Cyrillic", name) << cyrillic << inserted;
        QTest::addRow("%s among dashes", name) << mixed << inserted;
    }
}

void Utf8Test::everyPlacementInTheWords()
{
    QFETCH(std::string, background);
    QFETCH(std::string, inserted);
    // Runs one past the last byte, so the insertion is also tried at the very end. In Cyrillic
    // every odd offset splits a letter, and even a valid character then makes the text NotText.
    for (std::size_t at = 0; at <= background.size(); ++at) {
        std::string bytes = background;
        bytes.insert(at, inserted);
        const Kind expected = PlainKind(bytes);
        QVERIFY2(utf8::Classify(bytes) == expected, qPrintable(QStringLiteral("at %1").arg(at)));
        // And over the bytes of the background, in place of one of them.
        bytes = background;
        // The place is held to the last byte, and near the end the string takes out fewer bytes
        // than it puts in, so the text can grow: a three-byte piece at 559 of 560 gives 562.
        bytes.replace(std::min(at, bytes.size() - 1), inserted.size(), inserted);
        QVERIFY2(utf8::Classify(bytes) == PlainKind(bytes),
            qPrintable(QStringLiteral("in place, at %1").arg(at)));
    }
}

void Utf8Test::randomTextsWholeAndInPieces()
{
    std::mt19937 random(20261224);
    int multiByte = 0;
    int notText = 0;
    for (int round = 0; round < 20000; ++round) {
        // Mostly short, now and then across several blocks.
        const std::size_t characters =
            std::uniform_int_distribution<std::size_t>(0, round % 10 == 0 ? 1500 : 120)(random);
        const std::string bytes = RandomText(random, characters, round % 2 == 1);
        const Kind expected = PlainKind(bytes);
        multiByte += expected == Kind::MultiByte;
        notText += expected == Kind::NotText;
        QCOMPARE(utf8::Classify(bytes), expected);
        std::vector<std::size_t> cuts;
        for (int k = std::uniform_int_distribution<int>(1, 4)(random); k > 0 && !bytes.empty(); --k)
            cuts.push_back(std::uniform_int_distribution<std::size_t>(0, bytes.size())(random));
        std::sort(cuts.begin(), cuts.end());
        QCOMPARE(KindInPieces(bytes, cuts), expected);
    }
    // Both outcomes came up often enough to mean something.
    QVERIFY(multiByte > 5000);
    // Only the 10000 odd rounds can hold faults, so more than half of those must come out as
    // NotText.
    QVERIFY(notText > 5000);
}

void Utf8Test::piecesCutInsideACharacter()
{
    // A four-byte character given a byte at a time, then a fault after it.
    const std::string emoji = "a\xF0\x9F\x98\x80";
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < emoji.size(); ++i)
        everyByte.push_back(i);
    QCOMPARE(KindInPieces(emoji, everyByte), Kind::MultiByte);
    QCOMPARE(KindInPieces(emoji + "\x80", everyByte), Kind::NotText);
    // The last byte is missing, which no add call can know; it is kind() that has to refuse the
    // unfinished character.
    QCOMPARE(KindInPieces(emoji.substr(0, 4), everyByte), Kind::NotText);
    // A lead whose next piece does not continue it.
    QCOMPARE(KindInPieces("\xD0"
                          "a",
                 {1}),
        Kind::NotText);
    // Empty pieces change nothing.
    QCOMPARE(KindInPieces("\xD0\x9F", {1, 1, 1}), Kind::MultiByte);
    utf8::TextCheck check;
    check.add(std::string_view());
    check.add("\xE2\x82");
    check.add(std::string_view());
    check.add("\xAC");
    QCOMPARE(check.kind(), Kind::MultiByte);
    QCOMPARE(utf8::Classify(std::string_view()), Kind::Ascii);
}

void Utf8Test::inParallelAsWhole_data()
{
    // Large enough to be looked at in parts; faults and long characters at
    // the places where parts begin (an eighth, a quarter, a half...).
    QTest::addColumn<std::string>("bytes");
    const std::size_t size = std::size_t(64) << 20;
    const std::string ascii(size, 'a');
    std::string cyrillic;
    cyrillic.reserve(size);
    while (cyrillic.size() + 2 <= size)
        cyrillic += "\xD0\x96";
    QTest::newRow("ASCII") << ascii;
    QTest::newRow("Cyrillic") << cyrillic;
    for (const std::size_t at : {std::size_t(0), size / 8, size / 4, size / 2, size - 1}) {
        std::string letter = ascii;
        letter.replace(at == size - 1 ? at - 1 : at, 2, "\xD0\x96");
        QTest::addRow("a letter at %zu", at) << letter;
        std::string nul = cyrillic;
        nul[at] = '\0';
        QTest::addRow("a zero byte at %zu", at) << nul;
        std::string cut = ascii;
        cut[at] = char(0xD0);
        QTest::addRow("a letter cut off at %zu", at) << cut;
    }
    std::string across = ascii;
    across.replace(size / 4 - 1, 2, "\xD0\x96");
    QTest::newRow("a letter across a part's start") << across;
    for (const std::size_t before : {1, 2, 3}) {
        std::string four = ascii;
        four.replace(size / 4 - before, 4, "\xF0\x9F\x98\x80");
        QTest::addRow("a four-byte letter across a part's start, from %zu before", before) << four;
    }
    std::string run = ascii;
    run.replace(size / 2 - 2, 4, "\x80\x80\x80\x80");
    QTest::newRow("four continuation bytes across a part's start") << run;
}

void Utf8Test::inParallelAsWhole()
{
    QFETCH(std::string, bytes);
    QCOMPARE(utf8::ClassifyInParallel(bytes), utf8::Classify(bytes));
}

void Utf8Test::toSingleByte_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");
    QTest::addColumn<int>("missing");
    QTest::newRow("ASCII as it is")
        << std::string("Hi,\r\nthere\n") << std::string("Hi,\r\nthere\n") << 0;
    QTest::newRow("Cyrillic") << std::string("\xD0\x96\xD0\xB6 \xD0\xAF")
                              << std::string("\xC6\xE6 \xDF") << 0;
    QTest::newRow("byte-order mark dropped")
        << std::string("\xEF\xBB\xBF\xD0\x96") << std::string("\xC6") << 0;
    QTest::newRow("only the first byte-order mark")
        << std::string("\xEF\xBB\xBF\xEF\xBB\xBFx") << std::string("?x") << 1;
    QTest::newRow("character the table lacks") << std::string("a\xC3\xA4"
                                                              "b")
                                               << std::string("a?b") << 1;
    QTest::newRow("past the 16 bits, one each") << std::string("\xF0\x9F\x98\x80\xF0\x9F\x98\x80!")
                                                << std::string("??"
                                                               "!")
                                                << 2;
    QTest::newRow("cut off inside") << std::string("\xE2\x82"
                                                   "A")
                                    << std::string("?A") << 1;
    QTest::newRow("cut off at the end") << std::string("A\xF0\x9F\x98") << std::string("A?") << 1;
    QTest::newRow("surrogate, byte by byte")
        << std::string("\xED\xA0\x80") << std::string("???") << 3;
    QTest::newRow("F5 and the bytes after it, byte by byte")
        << std::string("\xF5\x80\x80\x80") << std::string("????") << 4;
    QTest::newRow("F7, byte by byte")
        << std::string("\xF7\xBF\xBF\xBFz") << std::string("????z") << 4;
    QTest::newRow("long ASCII runs") << std::string(40, 'z') + "\xD0\x96" + std::string(9, 'y')
                                     << std::string(40, 'z') + "\xC6" + std::string(9, 'y') << 0;
}

void Utf8Test::toSingleByte()
{
    QFETCH(std::string, text);
    QFETCH(std::string, expected);
    QFETCH(int, missing);
    // ASCII to itself, and three Cyrillic letters at their Windows-1251 bytes.
    utf8::ByteTable table;
    table.fill(-1);
    for (int b = 0; b < 0x80; ++b)
        table[std::size_t(b)] = std::int16_t(b);
    table[0x416] = 0xC6;  // Ж
    table[0x436] = 0xE6;  // ж
    table[0x42F] = 0xDF;  // Я
    std::string out = "left over from before";
    QCOMPARE(int(utf8::ToSingleByte(text, table, out)), missing);
    QCOMPARE(out, expected);
    // Turned where it lies, it comes out the same; and not at the start of
    // a whole text, a mark there stays a character, one without a code.
    std::string inPlace = text;
    std::size_t missingInPlace = 0;
    inPlace.resize(utf8::ToSingleByte(inPlace, table, inPlace.data(), true, missingInPlace));
    QCOMPARE(inPlace, expected);
    QCOMPARE(int(missingInPlace), missing);
    const std::string later = "\xEF\xBB\xBF" + text;
    inPlace = later;
    missingInPlace = 0;
    inPlace.resize(utf8::ToSingleByte(later, table, inPlace.data(), false, missingInPlace));
    const bool marked = text.starts_with("\xEF\xBB\xBF");
    QCOMPARE(inPlace, (marked ? "??" : "?") + expected);
    QCOMPARE(int(missingInPlace), missing + 1 + int(marked));
    // In pieces of any size the well-formed text comes out the same: no
    // character is cut, and a mark is dropped only at the start.
    if (utf8::Classify(text) == utf8::Kind::NotText)
        return;
    for (const std::size_t piece : {1, 2, 3, 5, 1000}) {
        std::size_t last = 0;
        bool rising = true;
        out = "left over";
        QCOMPARE(int(utf8::ToSingleByte(text, table, out, piece,
                     [&](std::size_t done) {
                         rising = rising && done > last;
                         last = done;
                     })),
            missing);
        QCOMPARE(out, expected);
        QVERIFY(rising);
        QCOMPARE(last, text.size());
    }
}

// A text that is a part of a larger one (the bytes before the gap of the
// store) ends with the first byte of a character whose second byte lies
// beyond it: the character is cut off, and nothing past the end is read.
void Utf8Test::toSingleByteStopsAtTheEndOfItsText()
{
    utf8::ByteTable table;
    table.fill(-1);
    for (int b = 0; b < 0x80; ++b)
        table[std::size_t(b)] = std::int16_t(b);
    table[0x416] = 0xC6;  // Ж
    const std::string whole = "A\xD0\x96";
    std::string out;
    QCOMPARE(int(utf8::ToSingleByte(std::string_view(whole).substr(0, 2), table, out)), 1);
    QCOMPARE(out, std::string("A?"));
    QCOMPARE(int(utf8::ToSingleByte(whole, table, out)), 0);
    QCOMPARE(out, std::string("A\xC6"));
}

void Utf8Test::beforeCutCharacter_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("before");
    QTest::newRow("nothing") << std::string() << 0;
    QTest::newRow("ASCII") << std::string("abc") << 3;
    QTest::newRow("a whole letter at the end") << std::string("a\xD0\x96") << 3;
    QTest::newRow("a letter's first byte") << std::string("a\xD0") << 1;
    QTest::newRow("only a letter's first byte") << std::string("\xD0") << 0;
    QTest::newRow("a sign's two bytes of three") << std::string("ab\xE2\x82") << 2;
    QTest::newRow("three bytes of four") << std::string("\xF0\x9F\x98") << 0;
    QTest::newRow("a whole emoji") << std::string("\xF0\x9F\x98\x80") << 4;
    // Bytes no more bytes could make well-formed are no cut character.
    QTest::newRow("a byte that leads nothing") << std::string("a\xC0") << 2;
    QTest::newRow("a lead and a wrong second byte") << std::string("a\xE0\x80") << 3;
    QTest::newRow("a stray continuation byte") << std::string("a\x80") << 2;
    QTest::newRow("a mark's two bytes") << std::string("\xEF\xBB") << 0;
}

void Utf8Test::beforeCutCharacter()
{
    QFETCH(std::string, bytes);
    QFETCH(int, before);
    QCOMPARE(int(utf8::BeforeCutCharacter(bytes)), before);
}

void Utf8Test::turnInPlaceAndBack_data()
{
    QTest::addColumn<std::string>("text");
    const auto row = [](const char* name, std::string text) { QTest::newRow(name) << text; };
    row("empty", "");
    row("ASCII", "Hi,\nthere\n" + std::string(40, 'z'));
    row("letters", "\xD0\x96\xD0\xB6 \xD0\xAF\n\xD0\x90");
    row("mark at the start, dropped", "\xEF\xBB\xBF\xD0\x96x");
    row("only a mark", "\xEF\xBB\xBF");
    row("two marks: the second stays a character", "\xEF\xBB\xBF\xEF\xBB\xBFx");
    row("mark not at the start", "x\xEF\xBB\xBF");
    row("a letter the code page lacks",
        "a\xC3\xA4"
        "b");
    row("four bytes", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80!");
    row("a character given another's byte", "\xD0\x81\xD0\x95\xD0\x81");
    row("euro sign", "5 \xE2\x82\xAC\n\xE2\x82\xAC");
    row("question marks of the text itself", "?\xC3\xA4?");
    row("not well-formed", "\xC0\x80 \xED\xA0\x80 \x80 \xD0");
    row("long ASCII runs", std::string(40, 'z') + "\xD0\x96" + std::string(9, 'y'));
    std::mt19937 random(7);
    row("random, mostly in the code page", MostlyInCodePage(random, 3000));
    row("random, some not well-formed", RandomText(random, 2000, true));
}

// Turned where it lies in parts of any size, the text comes out as the plain
// turn makes it, and turned back it is its very bytes again; turned again, as
// a redo does, the same as the first time.
void Utf8Test::turnInPlaceAndBack()
{
    QFETCH(std::string, text);
    const SmallCodePage page;
    std::string expected;
    const std::size_t missing = utf8::ToSingleByte(text, page.table, expected);
    for (const std::size_t part : {1, 2, 3, 5, 8, 64, 1000, 1 << 20}) {
        const std::optional<utf8::InPlaceTurn> turn =
            utf8::PlanTurn(text, page.table, page.chars, 1 << 20, part);
        QVERIFY(turn);
        QCOMPARE(turn->size, text.size());
        QCOMPARE(turn->turnedSize, expected.size());
        QCOMPARE(turn->missing, missing);
        // Parts side by side over the whole text, each from a character's start.
        std::size_t at = 0;
        for (const utf8::InPlaceTurn::Part& p : turn->parts) {
            QCOMPARE(p.from, at);
            QVERIFY(p.to > p.from);
            if (utf8::Classify(text) != utf8::Kind::NotText)
                QVERIFY(p.from == 0 || (static_cast<unsigned char>(text[p.from]) & 0xC0) != 0x80);
            at = p.to;
        }
        QCOMPARE(at, text.size());
        std::string data = text;
        for (int round = 0; round < 2; ++round) {
            utf8::TurnInPlace(data.data(), *turn, page.table);
            QCOMPARE(data.substr(0, turn->turnedSize), expected);
            utf8::TurnBackInPlace(data.data(), *turn, page.chars);
            QCOMPARE(data, text);
        }
        // Planned from two runs, split anywhere, inside a character too: the
        // same turn.
        for (const std::size_t split : {std::size_t(0), std::size_t(1), text.size() / 2 + 1,
                 text.size() > 0 ? text.size() - 1 : 0, text.size()}) {
            const std::size_t at = std::min(split, text.size());
            const std::optional<utf8::InPlaceTurn> two =
                utf8::PlanTurn(std::string_view(text).substr(0, at),
                    std::string_view(text).substr(at), page.table, page.chars, 1 << 20, part);
            QVERIFY(two);
            QCOMPARE(two->turnedSize, turn->turnedSize);
            QCOMPARE(two->missing, turn->missing);
            QCOMPARE(two->parts.size(), turn->parts.size());
            QCOMPARE(two->kept.size(), turn->kept.size());
            for (std::size_t k = 0; k < two->kept.size(); ++k) {
                QCOMPARE(two->kept[k].at, turn->kept[k].at);
                QCOMPARE(std::string(two->kept[k].bytes, two->kept[k].length),
                    std::string(turn->kept[k].bytes, turn->kept[k].length));
            }
            data = text;
            utf8::TurnInPlace(data.data(), *two, page.table);
            QCOMPARE(data.substr(0, two->turnedSize), expected);
            utf8::TurnBackInPlace(data.data(), *two, page.chars);
            QCOMPARE(data, text);
        }
    }
}

void Utf8Test::turnPlanRefused()
{
    const SmallCodePage page;
    // Six characters to keep: a mark, four without a byte, one given another's.
    const std::string text = "\xEF\xBB\xBF\xC3\xA4\xC3\xA4 \xD0\x81 \xF0\x9F\x98\x80\xC3\xA4";
    for (const std::size_t part : {2, 1000}) {
        const auto kept = utf8::PlanTurn(text, page.table, page.chars, 6, part);
        QVERIFY(kept);
        QCOMPARE(kept->kept.size(), std::size_t(6));
        QCOMPARE(kept->missing, std::size_t(4));
        QVERIFY(!utf8::PlanTurn(text, page.table, page.chars, 5, part));
    }
    // A code page that does not keep ASCII as it is.
    SmallCodePage odd;
    odd.chars['A'] = 'B';
    QVERIFY(!utf8::PlanTurn("x", odd.table, odd.chars, 100, 1000));
    // Stopped by its caller; told of the bytes done as they grow, to the end.
    const std::string many = std::string(100, 'x') + "\xD0\x96";
    std::vector<std::size_t> told;
    QVERIFY(utf8::PlanTurn(many, page.table, page.chars, 100, 10, [&](std::size_t done) {
        told.push_back(done);
        return true;
    }));
    QVERIFY(!told.empty());
    QVERIFY(std::is_sorted(told.begin(), told.end()));
    QCOMPARE(told.back(), many.size());
    QVERIFY(
        !utf8::PlanTurn(many, page.table, page.chars, 100, 10, [&](std::size_t) { return false; }));
}

QTEST_APPLESS_MAIN(Utf8Test)
#include "tst_utf8.moc"
