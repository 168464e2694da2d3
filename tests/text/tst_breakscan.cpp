// SPDX-License-Identifier: MIT
// Counting breaks 64 bytes at a time, against a plain count: every length
// around the blocks and starts off them, breaks from none to every byte, and
// a CR wherever it may hide (the wide part, the 16-byte part, the last bytes).
#include "text/breakscan.h"

#include <QTest>

#include <random>
#include <string>

class BreakScanTest : public QObject {
    Q_OBJECT
private slots:
    void countsAsAPlainLoop_data();
    void countsAsAPlainLoop();
    void aLoneCrIsSeenWherever();
};

void BreakScanTest::countsAsAPlainLoop_data()
{
    QTest::addColumn<int>("breakEvery");  // about one byte in so many is a break
    for (const int every : {1, 2, 7, 80, 100000})
        QTest::newRow(QByteArray::number(every).constData()) << every;
}

void BreakScanTest::countsAsAPlainLoop()
{
    QFETCH(int, breakEvery);
    std::mt19937 random {unsigned(breakEvery)};
    std::string text(3000, 'a');
    for (char& c : text)
        c = random() % unsigned(breakEvery) == 0 ? '\n' : char('a' + random() % 26);
    for (const std::size_t from : {0, 1, 63, 64, 100}) {
        for (std::size_t n = 0; from + n <= text.size(); n += n < 700 ? 1 : 97) {
            const char* p = text.data() + from;
            bool seen = false;
            QCOMPARE(
                breakscan::Count(p, n, '\n', '\r', seen), std::size_t(std::count(p, p + n, '\n')));
            QVERIFY(!seen);
        }
    }
}

void BreakScanTest::aLoneCrIsSeenWherever()
{
    const std::string plain(1000, 'x');
    for (std::size_t at = 0; at < plain.size(); ++at) {
        std::string text = plain;
        text[at] = '\r';
        bool seen = false;
        QCOMPARE(breakscan::Count(text.data(), text.size(), '\n', '\r', seen), std::size_t(0));
        QVERIFY2(seen, QByteArray::number(qulonglong(at)).constData());
    }
}

QTEST_APPLESS_MAIN(BreakScanTest)
#include "tst_breakscan.moc"
