// SPDX-License-Identifier: MIT
// The widest of many lines through random replacements of every size, against
// the plain maximum over a list of widths; and only new lines are measured.
#include "layout/widestline.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

class WidestLineTest : public QObject {
    Q_OBJECT
private slots:
    void followsRandomReplacements_data();
    void followsRandomReplacements();
    void measuresOnlyWhatAnEditBrings();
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

QTEST_GUILESS_MAIN(WidestLineTest)
#include "tst_widestline.moc"
