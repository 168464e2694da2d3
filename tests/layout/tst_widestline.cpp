// SPDX-License-Identifier: MIT
// The widest of many lines through random replacements of every size, against
// the plain maximum over a list of widths; and only new lines are measured.
#include "layout/widestline.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

class WidestLineTest : public QObject {
    Q_OBJECT
private slots:
    void followsRandomReplacements_data();
    void followsRandomReplacements();
    void measuresOnlyWhatAnEditBrings();
    void widestOfAPartAfterASplit_data();
    void widestOfAPartAfterASplit();
    void measuresSideBySide_data();
    void measuresSideBySide();
};

void WidestLineTest::followsRandomReplacements_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("maxSpan");  // lines removed or added at once, at most
    QTest::newRow("single lines") << 1 << 2;
    QTest::newRow("within a block") << 2 << 300;
    QTest::newRow("across blocks") << 3 << 9000;
}

void WidestLineTest::followsRandomReplacements()
{
    QFETCH(int, seed);
    QFETCH(int, maxSpan);
    std::mt19937 random {unsigned(seed)};
    std::uniform_int_distribution<int> width(0, 1000);
    std::vector<WidestLine::Width> model(5000);
    for (auto& w : model)
        w = width(random);
    auto measure = [&](int line, WidestLine::Width) { return model[std::size_t(line)]; };
    WidestLine widest;
    widest.reset(int(model.size()));
    for (int step = 0; step < 400; ++step) {
        const int count = int(model.size());
        const int first = std::uniform_int_distribution<int>(0, count)(random);
        const int removed =
            std::uniform_int_distribution<int>(0, std::min(maxSpan, count - first))(random);
        const int added = std::uniform_int_distribution<int>(0, maxSpan)(random);
        // The widest line is often the one edited, and often made narrower.
        std::vector<WidestLine::Width> fresh(static_cast<std::size_t>(added));
        for (auto& w : fresh)
            w = step % 3 == 0 ? width(random) / 4 : width(random);
        model.erase(model.begin() + first, model.begin() + first + removed);
        model.insert(model.begin() + first, fresh.begin(), fresh.end());
        widest.replace(first, removed, added, measure);
        QCOMPARE(widest.count(), int(model.size()));
        const WidestLine::Width expected =
            model.empty() ? 0 : *std::max_element(model.begin(), model.end());
        QVERIFY2(widest.widest(measure) == expected, qPrintable(QString("step %1").arg(step)));
    }
}

void WidestLineTest::measuresOnlyWhatAnEditBrings()
{
    std::vector<WidestLine::Width> model(100000, 10);
    model[777] = 500;
    int asked = 0;
    auto measure = [&](int line, WidestLine::Width) {
        ++asked;
        return model[std::size_t(line)];
    };
    WidestLine widest;
    widest.reset(int(model.size()));
    QCOMPARE(widest.widest(measure), WidestLine::Width(500));
    asked = 0;
    model[90000] = 20;  // a line that does not matter
    widest.replace(90000, 1, 1, measure);
    QCOMPARE(widest.widest(measure), WidestLine::Width(500));
    QCOMPARE(asked, 1);
    asked = 0;
    model[777] = 501;  // the widest grows
    widest.replace(777, 1, 1, measure);
    QCOMPARE(widest.widest(measure), WidestLine::Width(501));
    QCOMPARE(asked, 1);
    // The widest narrows: its block alone is measured again.
    asked = 0;
    model[777] = 5;
    widest.replace(777, 1, 1, measure);
    QCOMPARE(widest.widest(measure), WidestLine::Width(20));
    QVERIFY2(asked <= 2 * 2048 + 1, qPrintable(QString::number(asked)));
}

void WidestLineTest::widestOfAPartAfterASplit_data()
{
    QTest::addColumn<int>("at");  // the widest line, of 4097
    for (const int at : {0, 2047, 2048, 2049, 4095, 4096})
        QTest::addRow("line %d", at) << at;
}

// A block that grows past twice its size splits into parts; the widest line
// goes with the part that holds it, the first or the last line of a part
// included, and no other part keeps its width: once that line is made
// narrow, the widest is what is left.
void WidestLineTest::widestOfAPartAfterASplit()
{
    QFETCH(int, at);
    std::vector<WidestLine::Width> model(4097, 10);
    model[std::size_t(at)] = 900;
    auto measure = [&](int line, WidestLine::Width) { return model[std::size_t(line)]; };
    WidestLine widest;
    // One block measured whole, then lines added at its end a block's worth
    // at a time, each measured as it comes, until it splits.
    widest.reset(2048);
    QCOMPARE(widest.widest(measure), WidestLine::Width(at < 2048 ? 900 : 10));
    widest.replace(2048, 0, 2048, measure);
    widest.replace(4096, 0, 1, measure);
    QCOMPARE(widest.count(), 4097);
    QCOMPARE(widest.widest(measure), WidestLine::Width(900));
    model[std::size_t(at)] = 5;
    widest.replace(at, 1, 1, measure);
    QCOMPARE(widest.widest(measure), WidestLine::Width(10));
}

void WidestLineTest::measuresSideBySide_data()
{
    QTest::addColumn<int>("longEvery");  // every n-th line is left for later; 0: none
    QTest::addColumn<bool>("widestIsLong");
    QTest::newRow("short lines only") << 0 << false;
    QTest::newRow("widest among the short") << 97 << false;
    QTest::newRow("widest left for later") << 97 << true;
    QTest::newRow("every line left for later") << 1 << true;
}

// A text loaded whole is measured on several threads; the lines the threads
// leave for later are measured after them, and the widest line found either
// way is the one an edit that takes it away must know of.
void WidestLineTest::measuresSideBySide()
{
    QFETCH(int, longEvery);
    QFETCH(bool, widestIsLong);
    std::mt19937 random {7};
    std::vector<WidestLine::Width> model(300000);
    for (auto& w : model)
        w = std::uniform_int_distribution<int>(0, 100000)(random);
    auto isLong = [&](int line) { return longEvery > 0 && line % longEvery == 0; };
    const int widestAt = widestIsLong ? 97 * 1500 : 97 * 1500 + 1;
    model[std::size_t(widestAt)] = 200000;
    model[std::size_t(widestAt + 5000)] = 150000;  // the next widest, elsewhere

    std::atomic<int> askedLater {0};
    int measured = 0;
    bool onlyLater = true;  // measured here only what the threads left
    auto measure = [&](int line, WidestLine::Width) {
        ++measured;
        onlyLater = onlyLater && isLong(line);
        return model[std::size_t(line)];
    };
    auto concurrent = [&](int line, WidestLine::Width) {
        if (isLong(line)) {
            ++askedLater;
            return WidestLine::Later;
        }
        return model[std::size_t(line)];
    };
    WidestLine widest;
    widest.reset(int(model.size()));
    QCOMPARE(widest.widest(measure, concurrent), WidestLine::Width(200000));
    QCOMPARE(measured, askedLater.load());
    QVERIFY(onlyLater);

    model.erase(model.begin() + widestAt);
    widest.replace(
        widestAt, 1, 0, [&](int line, WidestLine::Width) { return model[std::size_t(line)]; });
    QCOMPARE(widest.widest([&](int line, WidestLine::Width) { return model[std::size_t(line)]; }),
        WidestLine::Width(150000));
}

QTEST_GUILESS_MAIN(WidestLineTest)
#include "tst_widestline.moc"
