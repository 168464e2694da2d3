// SPDX-License-Identifier: MIT
// Finding bytes in a text split by a gap: every case with the gap at every
// place of the text and in steps of every size, the code page's case
// folding, and random texts against a plain search of the same text.
#include "codepage/cp1251.h"
#include "text/search.h"
#include "text/textbuffer.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

using search::Direction;

namespace {

// CP1251 holds each character in one byte, so places counted in a row's characters are byte
// offsets too: in "Привет, ПРИВЕТ" the second word is at 8.
std::string Bytes(const QString& text)
{
    return cp1251::Encode(text);
}

// Built on the first call and kept until the program ends, so its address may be handed to any
// pattern.
const search::FoldTable& Fold()
{
    static const search::FoldTable fold = cp1251::CaseFoldTable();
    return fold;
}

// Both halves are views into `text`, which must outlive them. A gap of 0 or of text.size() leaves
// one half empty; a larger one makes substr throw.
search::Halves Split(const std::string& text, std::size_t gap)
{
    const std::string_view all(text);
    return {all.substr(0, gap), all.substr(gap)};
}

// The default value means "not found": -1 and not wrapped, as the rows of find_data() write it.
struct Outcome {
    std::int64_t match = -1;
    bool wrapped = false;
    bool operator==(const Outcome&) const = default;
};

// Runs one find to its end over the text split at `gap`, calling step() with the same halves until
// it reports a result.
Outcome RunFind(const std::string& text, std::size_t gap, const std::string& pattern, bool caseless,
    Direction direction, std::int64_t origin, std::int64_t stepSize)
{
    // A null table asks for a match byte for byte.
    search::Find find(search::Pattern(pattern, caseless ? &Fold() : nullptr), direction, origin,
        std::int64_t(text.size()));
    const search::Halves halves = Split(text, gap);
    // No find may take more steps than there are places, nor stop short.
    for (std::size_t steps = 0; steps <= text.size() + 2; ++steps) {
        switch (find.step(halves, stepSize)) {
        case search::Find::State::Running:
            // Goes on with the for loop, as a switch has no use for continue.
            continue;
        case search::Find::State::Found:
            return {find.matchStart(), find.wrapped()};
        case search::Find::State::NotFound:
            return {};
        }
    }
    // Still running after size + 3 calls. -2 is neither a place nor the -1 of "not found", so it
    // equals no expected outcome and the test fails.
    return {-2, false};
}

// The plain rule: every place the pattern matches, in the order a find
// from `origin` meets them.
Outcome Reference(const std::string& text, const std::string& pattern, bool caseless,
    Direction direction, std::int64_t origin)
{
    const std::int64_t n = std::int64_t(text.size());
    const std::int64_t m = std::int64_t(pattern.size());
    // An origin of 99 in "abc" becomes 3: nothing starts there, so "b" at 1 is met only after
    // wrapping.
    origin = std::clamp<std::int64_t>(origin, 0, n);
    // The casts matter where char is signed: a Cyrillic byte would be negative and index outside
    // the table.
    auto same = [&](unsigned char a, unsigned char b) {
        return caseless ? Fold()[a] == Fold()[b] : a == b;
    };
    // Needs 0 <= s and s + m <= n; the loops below keep to that, so `at` checks no bounds itself.
    auto at = [&](std::int64_t s) {
        for (std::int64_t k = 0; k < m; ++k) {
            if (!same((unsigned char)text[std::size_t(s + k)],
                    (unsigned char)pattern[std::size_t(k)]))
                return false;
        }
        // An empty pattern gets here without a comparison and must match nowhere.
        return m > 0;
    };
    if (direction == Direction::Forward) {
        // Places from the origin on. In "abc abc" from 5, "abc" would need 8 bytes of 7, so this
        // loop ends at once and the next one finds 0, wrapped.
        for (std::int64_t s = origin; s + m <= n; ++s)
            if (at(s))
                return {s, false};
        // Only the start has to lie before the origin; a match that runs across it counts as
        // wrapped.
        for (std::int64_t s = 0; s < origin && s + m <= n; ++s)
            if (at(s))
                return {s, true};
    } else {
        // Backward, a match must end by the origin. In "abc abc" from 6 the first place tried is
        // 3, so the match at 4, ending at 7, is passed over and 0 is found.
        for (std::int64_t s = origin - m; s >= 0; --s)
            if (at(s))
                return {s, false};
        // The places the first loop left out, from the last one down. From origin 2 in "abc abc"
        // that is 4 down to 0. With a pattern longer than the text n - m is negative, and s >= 0
        // ends the loop at once.
        for (std::int64_t s = n - m; s > origin - m && s >= 0; --s)
            if (at(s))
                return {s, true};
    }
    return {};
}

// The plain rule of replacing: from the left, each match in [from, to)
// replaced, the next looked for after it; and where `mark` goes.
std::pair<std::string, std::int64_t> ReferenceReplace(const std::string& text,
    const std::string& pattern, bool caseless, std::int64_t from, std::int64_t to,
    const std::string& with, std::int64_t mark)
{
    const std::int64_t m = std::int64_t(pattern.size());
    auto same = [&](unsigned char a, unsigned char b) {
        return caseless ? Fold()[a] == Fold()[b] : a == b;
    };
    std::string out;
    std::int64_t marked = -1;
    std::int64_t s = 0;
    while (s < std::int64_t(text.size())) {
        bool match = s >= from && s + m <= to && m > 0;
        for (std::int64_t k = 0; match && k < m; ++k)
            match = same(
                (unsigned char)text[std::size_t(s + k)], (unsigned char)pattern[std::size_t(k)]);
        if (marked < 0 && (s == mark || (match && mark > s && mark < s + m)))
            marked = std::int64_t(out.size());
        if (match) {
            out += with;
            s += m;
        } else {
            out += text[std::size_t(s)];
            ++s;
        }
    }
    if (marked < 0)
        marked = std::int64_t(out.size());
    return {out, marked};
}

}  // namespace

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    // A row that finds nothing has match -1 and wrapped false, even though the whole text was gone
    // through.
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseless");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("match");
        QTest::addColumn<bool>("wrapped");

        QTest::newRow("forward from the start") << "abc abc"
                                                << "abc" << false << false << 0 << 0 << false;
        QTest::newRow("forward from inside a match") << "abc abc"
                                                     << "abc" << false << false << 1 << 4 << false;
        QTest::newRow("forward wraps to the start") << "abc abc"
                                                    << "abc" << false << false << 5 << 0 << true;
        QTest::newRow("forward from the end wraps") << "abc abc"
                                                    << "abc" << false << false << 7 << 0 << true;
        QTest::newRow("forward, match at the very end")
            << "xyzab"
            << "ab" << false << false << 0 << 3 << false;
        QTest::newRow("forward, overlapping place") << "aaaa"
                                                    << "aa" << false << false << 1 << 1 << false;
        QTest::newRow("backward from the end") << "abc abc"
                                               << "abc" << false << true << 7 << 4 << false;
        QTest::newRow("backward takes only what ends by the origin")
            << "abc abc"
            << "abc" << false << true << 6 << 0 << false;
        QTest::newRow("backward wraps to the end") << "abc abc"
                                                   << "abc" << false << true << 2 << 4 << true;
        QTest::newRow("backward from the start wraps") << "abc abc"
                                                       << "abc" << false << true << 0 << 4 << true;
        // Origin 5 is where the match at 2 ends, as after a find that selected it.
        QTest::newRow("the only match, from itself, wraps")
            << "--abc--"
            << "abc" << false << false << 5 << 2 << true;
        QTest::newRow("not found") << "abc abc"
                                   << "abd" << false << false << 0 << -1 << false;
        QTest::newRow("not found backward") << "abc abc"
                                            << "abd" << false << true << 7 << -1 << false;
        QTest::newRow("pattern longer than the text")
            << "ab"
            << "abc" << false << false << 0 << -1 << false;
        QTest::newRow("empty text") << ""
                                    << "a" << false << false << 0 << -1 << false;
        QTest::newRow("empty pattern") << "abc"
                                       << "" << false << false << 0 << -1 << false;
        QTest::newRow("origin past the end") << "abc"
                                             << "b" << false << false << 99 << 1 << true;
        QTest::newRow("across a line break") << "one\ntwo\nthree"
                                             << "e\ntw" << false << false << 0 << 2 << false;
        // The match takes bytes 1 to 9, with both breaks inside it.
        QTest::newRow("across two line breaks")
            << "one\ntwo\nthree"
            << "ne\ntwo\nth" << false << true << 13 << 1 << false;
        // The breaks are at 1, 3 and 4, so the pair starts at 3.
        QTest::newRow("an empty line") << "a\nb\n\nc"
                                       << "\n\n"
                                       << false << false << 0 << 3 << false;
        QTest::newRow("a break does not match a space")
            << "a b"
            << "a\nb" << false << false << 0 << -1 << false;
        QTest::newRow("Cyrillic, case matters") << "Привет, ПРИВЕТ, привет"
                                                << "ПРИВЕТ" << false << false << 0 << 8 << false;
        QTest::newRow("Cyrillic, case matters, none")
            << "Привет, ПРИВЕТ"
            << "привет" << false << false << 0 << -1 << false;
        QTest::newRow("Cyrillic, any case") << "Привет, ПРИВЕТ"
                                            << "привет" << true << false << 1 << 8 << false;
        // The word at 8 starts at the origin and ends at 14, so backward only the one at 0 will
        // do.
        QTest::newRow("Cyrillic, any case, backward")
            << "Привет, ПРИВЕТ"
            << "пРиВеТ" << true << true << 8 << 0 << false;
        QTest::newRow("А to Я and а to я") << "АБЮЯ"
                                           << "абюя" << true << false << 0 << 0 << false;
        QTest::newRow("Ё and ё") << "ель ЁЛКА"
                                 << "ёлка" << true << false << 0 << 4 << false;
        QTest::newRow("Ё is not Е") << "ЕЛКА"
                                    << "ёлка" << true << false << 0 << -1 << false;
        // Each letter has the opposite case in the pattern, so every one of them must fold for the
        // match at 2.
        QTest::newRow("Ўў Її Єє Іі Ѓѓ") << "..ўЇєІѓ"
                                        << "ЎїЄіЃ" << true << false << 0 << 2 << false;
        QTest::newRow("Ґґ Ђђ Љљ Њњ Ќќ Ћћ Џџ Јј Ѕѕ")
            << "ґђљњќћџјѕ"
            << "ҐЂЉЊЌЋЏЈЅ" << true << false << 0 << 0 << false;
        QTest::newRow("the same letters, case matters")
            << "ўЇєІѓ"
            << "ЎїЄіЃ" << false << false << 0 << -1 << false;
        QTest::newRow("Latin a is not Cyrillic а") << "A а"
                                                   << "а" << true << false << 0 << 2 << false;
        QTest::newRow("Latin, any case") << "Hello HELLO"
                                         << "hello" << true << false << 1 << 6 << false;
        QTest::newRow("Ukrainian і is not Latin i") << "I і"
                                                    << "i" << true << true << 3 << 0 << false;
        // The micro sign at 0 looks like a small м but must not match it; the letter itself is at
        // 4.
        QTest::newRow("a sign without case stays itself")
            << "µ № М"
            << "м" << true << false << 0 << 4 << false;
        QTest::newRow("across a break, any case") << "КОНЕЦ\nСТРОКИ"
                                                  << "ец\nст" << true << false << 0 << 3 << false;
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, caseless);
        QFETCH(bool, backward);
        QFETCH(int, origin);
        QFETCH(int, match);
        QFETCH(bool, wrapped);
        const std::string bytes = Bytes(text);
        const Direction direction = backward ? Direction::Backward : Direction::Forward;
        const Outcome expected {match, wrapped};
        // The plain rule is held to the row first, so a wrong row or a wrong Reference() shows up
        // here and not as a fault of the search.
        QCOMPARE(Reference(bytes, Bytes(pattern), caseless, direction, origin), expected);
        // The gap at every place, the whole text in one step or one place a
        // step, and sizes between.
        for (std::size_t gap = 0; gap <= bytes.size(); ++gap) {
            for (const std::int64_t stepSize : {1, 2, 3, 5, 1 << 20}) {
                const Outcome got =
                    RunFind(bytes, gap, Bytes(pattern), caseless, direction, origin, stepSize);
                // Written out instead of QCOMPARE so that the message names the gap and the step
                // size, without which the failure can't be repeated.
                if (!(got == expected))
                    QFAIL(qPrintable(QStringLiteral("gap %1, steps of %2: found %3%4")
                                         .arg(gap)
                                         .arg(stepSize)
                                         .arg(got.match)
                                         .arg(got.wrapped ? ", wrapped" : "")));
            }
        }
    }

    // Texts longer than the scan's blocks, matches at and across their
    // edges and the gap's, in both cases and directions.
    void randomTextsAgainstThePlainRule()
    {
        // With a fixed seed the same texts come on every run, so a round number in a failure is
        // enough to find the case again.
        std::mt19937 random(1251);
        // Few letters, so that matches are many; a letter of each case, a
        // break, and bytes that only the table tells apart.
        const std::string alphabet = Bytes(QStringLiteral("aAбБ\nЁё "));
        auto pick = [&](std::size_t n) {
            std::string s;
            for (std::size_t i = 0; i < n; ++i)
                s += alphabet[random() % alphabet.size()];
            return s;
        };
        for (int round = 0; round < 3000; ++round) {
            // Lengths run from 0 to 399, so empty texts and texts shorter than the pattern come up
            // too.
            const std::string text = pick(random() % 400);
            std::string pattern = pick(1 + random() % 6);
            // The size check keeps the modulo below from being zero and the piece inside the text:
            // with 11 bytes `at` is at most 4, and 4 + 6 is 10.
            if (round % 3 == 0 && text.size() > 10) {
                // A pattern taken from the text, so that it is found.
                const std::size_t at = random() % (text.size() - 6);
                pattern = text.substr(at, 1 + random() % 6);
            }
            const bool caseless = random() % 2;
            const Direction direction = random() % 2 ? Direction::Backward : Direction::Forward;
            // The + 1 lets the origin be the very end of the text, and keeps the modulo from being
            // zero for an empty one. The gap below is drawn the same way.
            const std::int64_t origin = std::int64_t(random() % (text.size() + 1));
            const std::size_t gap = random() % (text.size() + 1);
            const std::int64_t stepSize = std::int64_t(1 + random() % 150);
            const Outcome expected = Reference(text, pattern, caseless, direction, origin);
            const Outcome got = RunFind(text, gap, pattern, caseless, direction, origin, stepSize);
            if (!(got == expected))
                QFAIL(qPrintable(QStringLiteral("round %1: found %2, expected %3")
                                     .arg(round)
                                     .arg(got.match)
                                     .arg(expected.match)));
        }
    }

    // One match alone in a text of a few blocks of the scan, at each place in
    // turn: forward from the start and backward from the end, in steps of
    // every size (0 still tries one place), with the gap at the start, inside
    // and at the end. The scan's blocks of places must each be looked at
    // whole, from either end.
    void oneMatchAtEachPlace()
    {
        const std::string pattern = "abc";
        for (const std::int64_t stepSize : {0, 1, 63, 64, 1000}) {
            for (std::size_t at = 0; at + pattern.size() <= 300; ++at) {
                std::string text(300, 'x');
                text.replace(at, pattern.size(), pattern);
                for (const std::size_t gap : {std::size_t(0), at + 1, text.size()}) {
                    for (const bool caseless : {false, true}) {
                        const Outcome forward =
                            RunFind(text, gap, pattern, caseless, Direction::Forward, 0, stepSize);
                        const Outcome backward = RunFind(text, gap, pattern, caseless,
                            Direction::Backward, std::int64_t(text.size()), stepSize);
                        if (!(forward == Outcome {std::int64_t(at), false})
                            || !(backward == Outcome {std::int64_t(at), false}))
                            QFAIL(qPrintable(QStringLiteral("at %1, steps of %2, gap %3: "
                                                            "forward %4, backward %5")
                                                 .arg(at)
                                                 .arg(stepSize)
                                                 .arg(gap)
                                                 .arg(forward.match)
                                                 .arg(backward.match)));
                    }
                }
            }
        }
    }

    // A find in slices says how far it is: each step adds the places it
    // tried, and a find that ends has tried them all.
    void progressGrowsWithEachStep()
    {
        const std::string text(1000, 'x');
        search::Find find(search::Pattern("ab"), Direction::Forward, 500, 1000);
        const search::Halves halves = Split(text, 300);
        double before = find.progress();
        QCOMPARE(before, 0.0);
        int steps = 0;
        while (find.step(halves, 100) == search::Find::State::Running) {
            ++steps;
            QVERIFY2(find.progress() > before, qPrintable(QString::number(steps)));
            QVERIFY(find.progress() < 1);
            before = find.progress();
        }
        QCOMPARE(find.state(), search::Find::State::NotFound);
        QCOMPARE(steps, 9);  // 999 places, 100 a step
        QCOMPARE(find.progress(), 1.0);
    }

    // A find goes on only over the text it began on: stepped over a text of
    // another size (an edit came between two steps) it ends, finding
    // nothing, rather than give a place in a text it did not look at.
    void changedTextEndsTheFind()
    {
        const std::string text = std::string(500, 'x') + "abc";
        search::Find find(search::Pattern("abc"), Direction::Forward, 0, 503);
        QCOMPARE(find.step(Split(text, 0), 10), search::Find::State::Running);
        const std::string edited = std::string(text).insert(100, "abc");
        QCOMPARE(find.step(Split(edited, 0), 1000), search::Find::State::NotFound);
        QCOMPARE(find.matchStart(), std::int64_t(-1));
    }

    // Replacing all: the count and the new text as the plain rule gives them,
    // the gap anywhere, inside a range or the whole text, written in pieces
    // of any size.
    void replaceAllAgainstThePlainRule()
    {
        std::mt19937 random(866);
        const std::string alphabet = Bytes(QStringLiteral("aAбБ\nЁё "));
        auto pick = [&](std::size_t n) {
            std::string s;
            for (std::size_t i = 0; i < n; ++i)
                s += alphabet[random() % alphabet.size()];
            return s;
        };
        for (int round = 0; round < 3000; ++round) {
            // Now and then a text long enough for more matches than one scan
            // hands on at a time.
            const std::string text = pick(random() % (round % 10 == 0 ? 4000 : 300));
            const std::string pattern = pick(1 + random() % 4);
            const std::string with = pick(random() % 5);
            const bool caseless = random() % 2;
            const std::int64_t n = std::int64_t(text.size());
            std::int64_t from = 0, to = n;
            if (round % 2) {
                from = std::int64_t(random() % (text.size() + 1));
                to = from + std::int64_t(random() % (text.size() - std::size_t(from) + 1));
            }
            const std::int64_t mark = std::int64_t(random() % (text.size() + 1));
            const search::Halves halves = Split(text, random() % (text.size() + 1));
            const search::Pattern p(pattern, caseless ? &Fold() : nullptr);
            const std::int64_t every = std::int64_t(1 + random() % 50);
            const auto [expected, marked] =
                ReferenceReplace(text, pattern, caseless, from, to, with, mark);
            int reports = 0;
            const search::Replacement counted = search::CountReplacements(
                halves, p, from, to, std::int64_t(with.size()), mark,
                [&](std::int64_t) { ++reports; }, every);
            QCOMPARE(counted.size, std::int64_t(expected.size()));
            QCOMPARE(counted.marked, marked);
            std::string out(std::size_t(counted.size), '?');
            const std::int64_t matches = search::WriteReplaced(
                halves, p, from, to, with, counted.size, out.data(), {}, every);
            if (out != expected)
                QFAIL(
                    qPrintable(QStringLiteral("round %1: wrote \"%2\", expected \"%3\"")
                                   .arg(round)
                                   .arg(QString::fromLatin1(out), QString::fromLatin1(expected))));
            QCOMPARE(matches, counted.matches);
            // All that changes lies from the first match to the end of the
            // last: that part replaced alone, between the rest, is the same.
            if (counted.matches > 0) {
                const search::Halves part = search::PartOf(halves, counted.first, counted.end);
                QCOMPARE(std::string(part.before) + std::string(part.after),
                    text.substr(
                        std::size_t(counted.first), std::size_t(counted.end - counted.first)));
                std::string middle(
                    std::size_t(part.size()
                        + counted.matches
                            * (std::int64_t(with.size()) - std::int64_t(pattern.size()))),
                    '?');
                QCOMPARE(search::WriteReplaced(part, p, 0, part.size(), with,
                             std::int64_t(middle.size()), middle.data()),
                    counted.matches);
                QCOMPARE(text.substr(0, std::size_t(counted.first)) + middle
                        + text.substr(std::size_t(counted.end)),
                    expected);
            } else {
                QCOMPARE(counted.first, std::int64_t(-1));
            }
            // A long range is reported on as it goes, every `every` places
            // (or a little more, where a match runs past them).
            const std::int64_t m = std::int64_t(pattern.size());
            const std::int64_t places = std::min(to, n) - from - m + 1;
            QVERIFY(reports >= (places - m) / every);
        }
    }

    // Matches that overlap, more of them than a scan hands on at once.
    void replaceAllOfOverlappingMatches()
    {
        const std::string text(5001, 'a');
        const search::Halves halves = Split(text, 2500);
        const search::Pattern two("aa");
        const search::Replacement counted = search::CountReplacements(halves, two, 0, 5001, 1);
        QCOMPARE(counted.matches, std::int64_t(2500));
        std::string out(std::size_t(counted.size), '?');
        QCOMPARE(search::WriteReplaced(halves, two, 0, 5001, "b", counted.size, out.data()),
            std::int64_t(2500));
        QCOMPARE(out, std::string(2500, 'b') + "a");
        std::string same(text.size(), '?');
        QCOMPARE(search::WriteReplaced(halves, search::Pattern("a"), 0, 5001, "c",
                     std::int64_t(text.size()), same.data()),
            std::int64_t(5001));
        QCOMPARE(same, std::string(5001, 'c'));
    }

    // A report that throws stops either pass where it is; a size other
    // than the one counted is refused rather than written past.
    void replaceAllStopsAndChecks()
    {
        const std::string text(1000, 'a');
        const search::Halves halves = Split(text, 333);
        const search::Pattern p("a");
        struct Stop { };
        int reports = 0;
        auto stopThird = [&](std::int64_t) {
            if (++reports == 3)
                throw Stop {};
        };
        QVERIFY_THROWS_EXCEPTION(
            Stop, search::CountReplacements(halves, p, 0, 1000, 2, 0, stopThird, 100));
        QCOMPARE(reports, 3);
        std::string out(2000, '?');
        reports = 0;
        QVERIFY_THROWS_EXCEPTION(Stop,
            search::WriteReplaced(halves, p, 0, 1000, "bb", 2000, out.data(), stopThird, 100));
        QVERIFY_THROWS_EXCEPTION(
            std::length_error, search::WriteReplaced(halves, p, 0, 1000, "bb", 1999, out.data()));
        QVERIFY_THROWS_EXCEPTION(
            std::length_error, search::WriteReplaced(halves, p, 0, 1000, "bb", 2001, out.data()));
    }

    // The text store's own gap, moved by an edit into the middle of the
    // word searched for.
    void theStoresGap()
    {
        TextBuffer buffer =
            TextBuffer::fromFileBytes(Bytes(QStringLiteral("первая строка\r\nвторая строка")));
        // Ten bytes, the place of the "о" in the first "строка".
        const std::int64_t at = std::int64_t(Bytes(QStringLiteral("первая стр")).size());
        // Puts "о" in place of "о": the text stays as it was, and only the gap moves.
        buffer.replace(at, 1, Bytes(QStringLiteral("о")));
        QCOMPARE(buffer.beforeGap().size() + buffer.afterGap().size(), std::size_t(buffer.size()));
        // With an empty half the search would never cross the gap, and the test would prove
        // nothing.
        QVERIFY(buffer.beforeGap().size() > 0 && buffer.afterGap().size() > 0);
        const search::Halves halves = search::HalvesOf(buffer);
        QCOMPARE(std::string(halves.before) + std::string(halves.after), buffer.text());
        // The pattern has a bare "\n" where the file had CR LF, since the buffer holds a break as
        // one byte. The match starts at 7, after "первая ", and spans both the gap and the break.
        const search::Pattern pattern(Bytes(QStringLiteral("СТРОКА\nВТОРАЯ")), &Fold());
        QCOMPARE(
            search::FindIn(halves, pattern, 0, buffer.size(), Direction::Forward), std::int64_t(7));
        QCOMPARE(search::FindIn(halves, pattern, 0, buffer.size(), Direction::Backward),
            std::int64_t(7));
        // From 8 the only match, at 7, is out of range, and FindIn() does not wrap.
        QCOMPARE(search::FindIn(halves, pattern, 8, buffer.size(), Direction::Forward),
            std::int64_t(-1));
    }

    // The scan tests two bytes of the pattern first; a table under which
    // more than two bytes match one must still find every match.
    void aFoldOfManyBytes()
    {
        search::FoldTable digits {};
        // Every digit folds to '0', so ten bytes count as the same one.
        for (int b = 0; b < 256; ++b)
            digits[std::size_t(b)] = (b >= '0' && b <= '9') ? '0' : (unsigned char)(b);
        // "a7b" is at 200 and "a9b" at 303, 306 bytes in all. The split at 201 falls between the
        // 'a' and the '7'.
        const std::string text = std::string(200, 'x') + "a7b" + std::string(100, 'x') + "a9b";
        const search::Halves halves = Split(text, 201);
        const search::Pattern pattern("a0b", &digits);
        // The range may end past the text: 400 against 306 bytes.
        QCOMPARE(search::FindIn(halves, pattern, 0, 400, Direction::Forward), std::int64_t(200));
        QCOMPARE(search::FindIn(halves, pattern, 0, 400, Direction::Backward), std::int64_t(303));
        // A pattern of a single byte, which has no second one to test. From 202 the '7' at 201 is
        // behind, so the '9' at 304 is next.
        const search::Pattern allDigits("0", &digits);
        QCOMPARE(
            search::FindIn(halves, allDigits, 202, 400, Direction::Forward), std::int64_t(304));
    }

    void caseFoldTable_data()
    {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        // Each string is a capital and its small letter, cut in two below.
        for (const char16_t* pair : {u"Аа", u"Яя", u"Ёё", u"Ўў", u"Її", u"Єє", u"Іі", u"Ѓѓ", u"Ґґ",
                 u"Ђђ", u"Љљ", u"Њњ", u"Ќќ", u"Ћћ", u"Џџ", u"Јј", u"Ѕѕ", u"Aa", u"Zz"}) {
            const QString both = QString::fromUtf16(pair);
            QTest::addRow("%s", qPrintable(both)) << both.left(1) << both.mid(1) << true;
        }
        QTest::newRow("Е and Ё") << "Е"
                                 << "Ё" << false;
        QTest::newRow("Latin A and Cyrillic А") << "A"
                                                << "А" << false;
        QTest::newRow("Latin i and Ukrainian І") << "i"
                                                 << "І" << false;
        QTest::newRow("micro sign and М") << "µ"
                                          << "М" << false;
        QTest::newRow("№ and N") << "№"
                                 << "N" << false;
        // These differ by 0x20, just as 'A' and 'a' do, so a fold that only flipped that bit would
        // join them.
        QTest::newRow("@ and `") << "@"
                                 << "`" << false;
    }
    void caseFoldTable()
    {
        QFETCH(QString, one);
        QFETCH(QString, other);
        QFETCH(bool, same);
        const std::string a = Bytes(one);
        const std::string b = Bytes(other);
        // Only the first bytes are compared below, so each side must encode to exactly one.
        QCOMPARE(a.size(), std::size_t(1));
        QCOMPARE(b.size(), std::size_t(1));
        QCOMPARE(Fold()[(unsigned char)a[0]] == Fold()[(unsigned char)b[0]], same);
    }

    // Each byte folds to itself or to the byte of its own letter in the
    // other case, and a byte that folds is a letter.
    void caseFoldTableKeepsToLetters()
    {
        // An int, because an unsigned char would wrap from 255 to 0 and the loop would never end.
        for (int b = 0; b < 256; ++b) {
            const unsigned char to = Fold()[std::size_t(b)];
            if (to == b)
                continue;
            const QChar from(cp1251::ToUnicode((unsigned char)b));
            const QChar into(cp1251::ToUnicode(to));
            // The last condition asks that folding twice changes nothing. If 'a' went to 'A' and
            // 'A' to 'a', the letter checks would pass, yet the two would never compare equal.
            QVERIFY2(from.isLetter() && into.isLetter() && from.toLower() == into.toLower()
                    && Fold()[to] == to,
                qPrintable(QStringLiteral("byte %1").arg(b)));
        }
    }
};

// No application object is made, as nothing here needs widgets or an event loop.
QTEST_APPLESS_MAIN(SearchTest)
#include "tst_search.moc"
