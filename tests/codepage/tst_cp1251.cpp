// SPDX-License-Identifier: MIT
// The code page table against glibc's own Windows-1251 converter, and the
// two mappings as the panes use them.
#include "codepage/cp1251.h"

#include <QTest>

#include <iconv.h>

#include <string>

namespace {

// What glibc's converter makes of one byte, or -1 when it refuses it.
int SystemCharOf(unsigned char byte)
{
    // Naming the byte order matters: plain UTF-16 would make glibc put a byte order mark first,
    // and the two-byte length check below would then fail for every byte.
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    // A missing converter gets its own value, -2, so that tableMatchesSystemConverter can skip
    // instead of taking it for a refused byte.
    if (cd == iconv_t(-1))
        return -2;
    char in[1] = {char(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // iconv lowers outLeft by what it writes, so sizeof out - outLeft is the output length.
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || sizeof out - outLeft != 2)
        return -1;
    // Low byte first: 0xC0 comes out as 10 04 and gives 0x0410. Without the unsigned casts, a byte
    // such as 0xA0 could be sign-extended and spoil the result.
    return (unsigned char)out[0] | ((unsigned char)out[1] << 8);
}

// Each byte value stands at the index equal to it, the zero byte included, so a whole-string round
// trip covers the full range.
std::string allBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b)
        s.push_back(char(b));
    return s;
}

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// it is named after.
class Cp1251Test : public QObject {
    Q_OBJECT
private slots:
    void tableMatchesSystemConverter();
    void realMappingIsBijection();
    void paneMappingIsBijection();
    void paneFormShowsControlBytes_data();
    void paneFormShowsControlBytes();
    void unknownCharactersBecomeQuestionMark_data();
    void unknownCharactersBecomeQuestionMark();
    void toPaneText_data();
    void toPaneText();
};

void Cp1251Test::tableMatchesSystemConverter()
{
    if (SystemCharOf('A') == -2)
        QSKIP("glibc has no CP1251 converter here");
    for (int b = 0; b < 256; ++b) {
        // glibc refuses 0x98, while the table must give it U+0098; without this exception the
        // expected value would be -1.
        const int expected = b == 0x98 ? 0x98 : SystemCharOf((unsigned char)b);
        QVERIFY2(expected >= 0, qPrintable(QString::number(b, 16)));
        QCOMPARE(int(cp1251::ToUnicode((unsigned char)b)), expected);
    }
    QCOMPARE(SystemCharOf(0x98), -1);  // the one byte the code page leaves out
}

void Cp1251Test::realMappingIsBijection()
{
    // Getting every byte back proves that no two bytes share a character.
    for (int b = 0; b < 256; ++b)
        QCOMPARE(cp1251::FromUnicode(cp1251::ToUnicode((unsigned char)b)), b);
    const std::string bytes = allBytes();
    const QString text = cp1251::Decode(bytes);
    // One character for each byte, so the zero byte neither ends the text nor drops out.
    QCOMPARE(text.size(), 256);
    QCOMPARE(cp1251::Encode(text), bytes);
}

void Cp1251Test::paneMappingIsBijection()
{
    for (int b = 0; b < 256; ++b)
        QCOMPARE(cp1251::FromPaneChar(cp1251::ToPaneChar((unsigned char)b)), b);
    const std::string bytes = allBytes();
    const QString pane = cp1251::ToPane(bytes);
    QCOMPARE(pane.size(), 256);
    QCOMPARE(cp1251::FromPane(pane), bytes);
    // Pane form holds no line break or other control character but tab, so
    // a line of it is always one line on screen.
    for (const QChar c : pane) {
        // Other_Control also takes in DEL and U+0080 to U+009F, so U+0098 from the real mapping
        // would fail here.
        const QChar::Category kind = c.category();
        QVERIFY(c == u'\t'
            || (kind != QChar::Other_Control && kind != QChar::Separator_Line
                && kind != QChar::Separator_Paragraph));
    }
}

void Cp1251Test::paneFormShowsControlBytes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("pane");
    // Bytes below 0x20 other than tab show as 0x2400 plus the byte, so 0x0A gives 0x240A; DEL has
    // 0x2421 instead.
    QTest::newRow("zero") << 0x00 << 0x2400;
    QTest::newRow("LF") << 0x0A << 0x240A;
    QTest::newRow("CR") << 0x0D << 0x240D;
    QTest::newRow("unit separator") << 0x1F << 0x241F;
    QTest::newRow("tab stays tab") << 0x09 << 0x09;
    QTest::newRow("DEL") << 0x7F << 0x2421;
    QTest::newRow("undefined 0x98") << 0x98 << 0xFFFD;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("Cyrillic A") << 0xC0 << 0x0410;
    QTest::newRow("ya") << 0xFF << 0x044F;
    QTest::newRow("numero") << 0xB9 << 0x2116;
}

void Cp1251Test::paneFormShowsControlBytes()
{
    QFETCH(int, byte);
    QFETCH(int, pane);
    QCOMPARE(int(cp1251::ToPaneChar((unsigned char)byte)), pane);
    // The way back is checked too, so U+FFFD must return to 0x98 and not become a question mark.
    QCOMPARE(cp1251::FromPaneChar(char16_t(pane)), byte);
}

void Cp1251Test::unknownCharactersBecomeQuestionMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Latin with accent") << QStringLiteral("é") << QByteArray("?");
    QTest::newRow("CJK") << QStringLiteral("a中b") << QByteArray("a?b");
    QTest::newRow("emoji is one character") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    // The edges of the two halves of a pair: each pair one character, each
    // lone half one.
    const auto units = [](std::initializer_list<char16_t> list) {
        // Appending unit by unit lets a row hold unpaired halves.
        QString text;
        for (const char16_t unit : list)
            text += QChar(unit);
        return text;
    };
    // These are U+10000 and U+10FFFF, the ends of the paired range: five units, three bytes.
    QTest::newRow("first and last pair")
        << units({0xD800, 0xDC00, u'a', 0xDBFF, 0xDFFF}) << QByteArray("?a?");
    QTest::newRow("two lone second halves")
        << units({0xDC00, 0xDC00, u'a', 0xDFFF, 0xDC00}) << QByteArray("??a??");
    // 0xE000 and 0xD7FF lie just outside the surrogate range, so neither may be swallowed as part
    // of a pair.
    QTest::newRow("a first half before no second")
        << units({0xDBFF, 0xE000, 0xD7FF}) << QByteArray("???");
    QTest::newRow("Cyrillic kept")
        << QStringLiteral("Привет") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
}

void Cp1251Test::unknownCharactersBecomeQuestionMark()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QByteArray::fromStdString(cp1251::Encode(text)), bytes);
    // Both mappings share one expected value, so rows must avoid characters they treat
    // differently, such as U+240A, which FromPane reads as byte 0x0A.
    QCOMPARE(QByteArray::fromStdString(cp1251::FromPane(text)), bytes);
}

void Cp1251Test::toPaneText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pane");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
    QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\nb");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a\nb");
    // The literal is split because \x would otherwise take the b as another hex digit.
    QTest::newRow("control byte shown") << QStringLiteral("a\x01"
                                                          "b")
                                        << QStringLiteral("a\u2401b");
    // Kept as it is, this character would turn into byte 0x01 in FromPane.
    QTest::newRow("control picture from outside")
        << QStringLiteral("\u2401") << QStringLiteral("?");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    // The euro sign is in the code page and stays; ä is not.
    QTest::newRow("unknown") << QStringLiteral("ä€") << QStringLiteral("?€");
    QTest::newRow("zero") << QString(QChar(0)) << QStringLiteral("\u2400");
}

void Cp1251Test::toPaneText()
{
    QFETCH(QString, text);
    QFETCH(QString, pane);
    QCOMPARE(cp1251::ToPaneText(text), pane);
}

QTEST_APPLESS_MAIN(Cp1251Test)
#include "tst_cp1251.moc"
