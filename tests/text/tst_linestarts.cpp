// SPDX-License-Identifier: MIT
// The line index through random edits of a text that grows past what 32 bits
// hold (a small limit stands in for 4 GiB), against a plain list of starts:
// the values and the slots they sit in stay the same across the change.
#include "text/linestarts.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

class LineStartsTest : public QObject {
    Q_OBJECT
private slots:
    void followsEditsAcrossTheWidening_data();
    void followsEditsAcrossTheWidening();
    void loadsWideWhenTheTextIsLong();
};

namespace {

// The start of line `i` as the index holds it, in a text of `size` bytes.
std::int64_t startOf(const LineStarts& starts, std::size_t i, std::int64_t size)
{
    const std::int64_t v = starts.stored(i);
    return i < starts.gapStart() ? v : size - v;
}

std::vector<std::int64_t> startsOf(const LineStarts& starts, std::int64_t size)
{
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < starts.size(); ++i)
        out.push_back(startOf(starts, i, size));
    return out;
}

}  // namespace

void LineStartsTest::followsEditsAcrossTheWidening_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("limit");
    QTest::newRow("widens early") << 1 << 50;
    QTest::newRow("widens late") << 2 << 20000;
    QTest::newRow("never widens") << 3 << (1 << 30);
}

void LineStartsTest::followsEditsAcrossTheWidening()
{
    QFETCH(int, seed);
    QFETCH(int, limit);
    std::mt19937 random {unsigned(seed)};
    LineStarts starts {std::uint64_t(limit)};
    // Lines of a text of `size` bytes; line 0 starts at 0.
    std::vector<std::int64_t> model {0};
    std::int64_t size = 0;
    starts.pushBeforeGap(0);
    bool sawWide = false;
    for (int step = 0; step < 600; ++step) {
        // An edit at line `line`: bytes inserted at the end of its start,
        // some new lines among them, as TextBuffer::replace does.
        const std::size_t line =
            std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(random);
        const std::int64_t inserted = std::uniform_int_distribution<std::int64_t>(1, 200)(random);
        const int breaks = std::uniform_int_distribution<int>(0, 3)(random);
        const std::int64_t pos = model[line];
        const std::size_t capacity = starts.capacity();
        const std::size_t gapStart = starts.gapStart();
        const std::size_t used = starts.size();
        starts.reserve(starts.size() + std::size_t(breaks), std::uint64_t(size + inserted),
            std::uint64_t(size));
        if (starts.capacity() == capacity) {
            // Room was there: widening or not, the slots are the same.
            QCOMPARE(starts.gapStart(), gapStart);
            QCOMPARE(starts.size(), used);
        }
        QCOMPARE(startsOf(starts, size), model);
        starts.moveGap(line + 1, size);
        QCOMPARE(startsOf(starts, size), model);
        size += inserted;
        for (std::size_t k = line + 1; k < model.size(); ++k)
            model[k] += inserted;
        std::vector<std::int64_t> added;
        for (int b = 0; b < breaks; ++b)
            added.push_back(pos + 1 + std::int64_t(b));  // inside what was inserted
        for (std::int64_t a : added)
            starts.pushBeforeGap(a);
        model.insert(model.begin() + std::ptrdiff_t(line) + 1, added.begin(), added.end());
        QCOMPARE(startsOf(starts, size), model);
        QCOMPARE(starts.isWide(), size > limit);
        sawWide = sawWide || starts.isWide();

        // Now and then lines go: the gap swallows those after it.
        if (model.size() > 3 && step % 5 == 0) {
            const std::size_t from =
                std::uniform_int_distribution<std::size_t>(1, model.size() - 2)(random);
            starts.moveGap(from, size);
            starts.eraseAfterGap(1);
            model.erase(model.begin() + std::ptrdiff_t(from));
            QCOMPARE(startsOf(starts, size), model);
        }
    }
    QCOMPARE(sawWide, size > limit);
}

void LineStartsTest::loadsWideWhenTheTextIsLong()
{
    LineStarts starts {100};
    const LineStarts::Slots narrow = starts.assignUninitialized(3, 100);
    QVERIFY(narrow.narrow && !narrow.wide);
    QVERIFY(!starts.isWide());
    const LineStarts::Slots wide = starts.assignUninitialized(3, 101);
    QVERIFY(!wide.narrow && wide.wide);
    QVERIFY(starts.isWide());
    wide.wide[0] = 0;
    wide.wide[1] = 60;
    wide.wide[2] = 101;
    starts.moveGap(1, 101);
    QCOMPARE(startsOf(starts, 101), (std::vector<std::int64_t> {0, 60, 101}));
}

QTEST_GUILESS_MAIN(LineStartsTest)
#include "tst_linestarts.moc"
