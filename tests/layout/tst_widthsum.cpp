// SPDX-License-Identifier: MIT
// Sums of a table over runs of bytes, whole and line by line, from the wide
// loop and the bytewise one, against a plain loop over the bytes: every
// kind of table the layouts give, every length around the 64-byte blocks,
// breaks from none to every byte, and runs handed over in pieces.
#include "layout/widthsum.h"

#include <QTest>

#include <random>
#include <string>
#include <vector>

namespace {

using Table = WidthSum::Table;

// The sums a plain loop gives: of the whole run, and of each line.
struct Plain {
    std::int64_t whole = 0;
    std::vector<std::int64_t> ended;
    std::int64_t open = 0;
};

// The open passed in is what the first line had come to before this run. With 'a' worth 2 and a
// break worth 5, "a\na" and open 3 give whole 9, ended {5} and open 2: a break adds to the whole,
// closes its line without adding to it, and the next line starts from 0.
Plain PlainSums(const Table& table, std::string_view bytes, std::int64_t open)
{
    Plain p;
    p.open = open;
    // A plain char may be signed, and a byte such as 0xC6 would then index before the table.
    for (const unsigned char b : bytes) {
        p.whole += table[b];
        if (b == '\n') {
            p.ended.push_back(p.open);
            p.open = 0;
        } else {
            p.open += table[b];
        }
    }
    return p;
}

Table MakeTable(int kind, std::mt19937& random)
{
    Table t {};
    for (std::size_t b = 0; b < 256; ++b) {
        // Drawn before the switch, so that each kind takes 256 numbers from the generator. It is
        // not negative, as mt19937 gives at most 32 bits.
        const auto r = std::int64_t(random());
        switch (kind) {
        case 0:
            t[b] = r % 64;
            break;  // one byte an entry
        case 1:
            t[b] = 64 * 3 + r % 4000;
            break;  // widths in 1/64 pixel
        case 2:
            // The low part is at most 9 an entry, so even the 2^20 bytes of the longest run here
            // sum to 9437184, below 2^24, and nothing carries into the upper part.
            t[b] = (std::int64_t(64 * 5 + r % 3000) << 24) | (1 + r % 9);
            break;  // packed
        case 3:
            // The upper part lies in bits 20 to 35 and the low one in bits 0 to 2, so byte 1 is 0
            // in each entry.
            t[b] = (r % 50000) << 20 | (r % 7);
            break;  // bytes 0, 2, 3 and 4
        case 4:
            t[b] = std::int64_t(0x0102030405) + r % 3;
            break;  // five bytes: bytewise
        case 5:
            t[b] = b == 7 ? -5 : r % 100;
            break;  // a negative entry: bytewise
        default:
            // Kind 6, a table of zeros, which the first test expects to be summed bytewise too.
            t[b] = 0;
            break;
        }
    }
    return t;
}

std::string MakeBytes(std::size_t n, int breakEvery, std::mt19937& random)
{
    std::string s(n, '\0');
    for (char& c : s) {
        c = char(random());
        // A newline drawn by chance is replaced, so breaks come only from the draw below: none for
        // breakEvery 0, which also keeps 0 out of the modulo, and each byte for 1.
        if (c == '\n')
            c = 'x';
        if (breakEvery > 0 && random() % unsigned(breakEvery) == 0)
            c = '\n';
    }
    return s;
}

}  // namespace

class WidthSumTest : public QObject {
    Q_OBJECT
private slots:
    void sumsAsAPlainLoop_data();
    void sumsAsAPlainLoop();
    void aRunInPiecesSumsAsWhole();
    void aStopByteLeavesAllAsItWas_data();
    void aStopByteLeavesAllAsItWas();
    void bothLoopsAgreeOnALongRun();
};

void WidthSumTest::sumsAsAPlainLoop_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("breakEvery");  // about one byte in so many is a break; 0: none
    for (int table = 0; table <= 6; ++table) {
        for (const int every : {0, 1, 2, 5, 40, 100}) {
            const QByteArray name =
                "table " + QByteArray::number(table) + ", breaks 1 in " + QByteArray::number(every);
            QTest::newRow(name.constData()) << table << every;
        }
    }
}

void WidthSumTest::sumsAsAPlainLoop()
{
    QFETCH(int, table);
    QFETCH(int, breakEvery);
    std::mt19937 random {unsigned(1000 * table + breakEvery)};
    const Table t = MakeTable(table, random);
    const std::string text = MakeBytes(600, breakEvery, random);
    for (const auto kernel : {WidthSum::Kernel::Best, WidthSum::Kernel::Bytewise}) {
        const WidthSum sum(t, kernel);
        if (table >= 4)
            QVERIFY(!sum.wide());
        // Every length around the blocks, at starts off and on 64 bytes.
        for (std::size_t from : {0, 1, 63, 64, 65, 200}) {
            // Lengths go by one up to 200, over three blocks, then by 37: from 0 the last is 570.
            for (std::size_t n = 0; from + n <= text.size(); n += n < 200 ? 1 : 37) {
                const std::string_view run = std::string_view(text).substr(from, n);
                // A sum handed in that grows with the length shows whether the first line takes it
                // up.
                const std::int64_t open = std::int64_t(n) * 3;
                const Plain expected = PlainSums(t, run, open);
                QCOMPARE(sum(run), expected.whole);
                std::int64_t got = open;
                std::vector<std::int64_t> ended {42};  // appended to, not replaced
                QVERIFY(sum.sumLines(run, got, ended));
                QCOMPARE(ended.front(), 42);
                ended.erase(ended.begin());
                QCOMPARE(ended, expected.ended);
                QCOMPARE(got, expected.open);
            }
        }
    }
}

// The test hands open and ended from call to call as they are, so a line cut between two pieces
// has to be joined by sumLines.
void WidthSumTest::aRunInPiecesSumsAsWhole()
{
    std::mt19937 random {7};
    const Table t = MakeTable(2, random);
    const std::string text = MakeBytes(5000, 90, random);
    const WidthSum sum(t);
    const Plain whole = PlainSums(t, text, 0);
    for (const std::size_t piece : {1, 3, 64, 100, 1000}) {
        std::int64_t open = 0;
        std::vector<std::int64_t> ended;
        // substr clips the last piece: 5000 bytes in pieces of 64 end with one of 8.
        for (std::size_t at = 0; at < text.size(); at += piece)
            QVERIFY(sum.sumLines(std::string_view(text).substr(at, piece), open, ended));
        QCOMPARE(ended, whole.ended);
        QCOMPARE(open, whole.open);
    }
}

void WidthSumTest::aStopByteLeavesAllAsItWas_data()
{
    QTest::addColumn<int>("at");  // where the tab is, -1 for none
    QTest::addColumn<int>("length");
    QTest::newRow("none") << -1 << 300;
    QTest::newRow("first byte") << 0 << 300;
    QTest::newRow("last of a block") << 63 << 300;
    QTest::newRow("first of a block") << 128 << 300;
    // 300 bytes are four blocks and 44 bytes, so 290 lies past the last whole block, which ends at
    // 256.
    QTest::newRow("in the last part block") << 290 << 300;
    QTest::newRow("last byte") << 299 << 300;
    QTest::newRow("in a short run") << 5 << 10;
}

// Breaks may stand before the stop byte, so lines already passed must not show in ended when
// sumLines answers false.
void WidthSumTest::aStopByteLeavesAllAsItWas()
{
    QFETCH(int, at);
    QFETCH(int, length);
    std::mt19937 random {3};
    const Table t = MakeTable(1, random);
    std::string text = MakeBytes(std::size_t(length), 20, random);
    // Random bytes can hold tabs; with these gone, the one placed below is the only one.
    for (char& c : text)
        if (c == '\t')
            c = 'y';
    if (at >= 0)
        text[std::size_t(at)] = '\t';
    for (const auto kernel : {WidthSum::Kernel::Best, WidthSum::Kernel::Bytewise}) {
        const WidthSum sum(t, kernel);
        std::int64_t open = 11;
        std::vector<std::int64_t> ended {1, 2};
        const bool summed = sum.sumLines(text, open, ended, '\t');
        QCOMPARE(summed, at < 0);
        if (!summed) {
            QCOMPARE(open, 11);
            QCOMPARE(ended, (std::vector<std::int64_t> {1, 2}));
        }
        // Without a stop the tab is a byte like any other.
        std::int64_t plainOpen = 11;
        std::vector<std::int64_t> plainEnded;
        QVERIFY(sum.sumLines(text, plainOpen, plainEnded));
        QCOMPARE(plainEnded, PlainSums(t, text, 11).ended);
    }
}

void WidthSumTest::bothLoopsAgreeOnALongRun()
{
    std::mt19937 random {11};
    for (int table = 0; table <= 3; ++table) {
        const Table t = MakeTable(table, random);
        const WidthSum wide(t);
        const WidthSum bytewise(t, WidthSum::Kernel::Bytewise);
        // Without the wide loop both objects would run the same code and the comparison would
        // prove nothing.
        if (!wide.wide())
            QSKIP("this processor has no 64-byte table lookup: only the bytewise loop runs");
        // Table 3 gets no breaks, so one line gathers the whole run; its sum stays below 2^56 and
        // fits in 64 bits.
        const std::string text = MakeBytes(std::size_t(1) << 20, table == 3 ? 0 : 70, random);
        QCOMPARE(wide(text), bytewise(text));
        std::int64_t a = 0, b = 0;
        std::vector<std::int64_t> endedA, endedB;
        QVERIFY(wide.sumLines(text, a, endedA));
        QVERIFY(bytewise.sumLines(text, b, endedB));
        QCOMPARE(endedA, endedB);
        QCOMPARE(a, b);
    }
}

QTEST_APPLESS_MAIN(WidthSumTest)
#include "tst_widthsum.moc"
