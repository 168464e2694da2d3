// SPDX-License-Identifier: MIT
// A file read straight into the text's storage and turned in place gives the
// very text that loading its bytes gives: the same bytes, lines and longest
// line, whatever its breaks, its size against the parts it is indexed in, a
// file that held less than it said, or how the reader told of the bytes as
// they landed.
#include "tests/reference/linebreaks.h"
#include "text/textbuffer.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lines of random lengths (some empty, some long) joined by `breaks` in turn.
std::string Text(std::size_t size, const std::vector<std::string>& breaks, unsigned seed)
{
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 64);
    std::size_t b = 0;
    while (text.size() < size) {
        const std::size_t length =
            random() % 8 == 0 ? 0 : random() % (random() % 50 == 0 ? 5000 : 90);
        for (std::size_t i = 0; i < length && text.size() < size; ++i)
            text += char('a' + random() % 26);
        text += breaks[b++ % breaks.size()];
    }
    text.resize(size);
    return text;
}

TextBuffer LoadInPlace(const std::string& bytes, std::size_t claimed)
{
    return TextBuffer::fromFile(claimed, [&](char* dest, std::size_t size) {
        const std::size_t n = std::min(size, bytes.size());
        std::memcpy(dest, bytes.data(), n);
        return n;
    });
}

// How a reader tells the load's tally of the breaks what landed.
enum class Telling { InOrder, Shuffled, AtEveryEdge, NotAll };

// The same, the reader telling of runs as they land: in order, in runs of
// odd sizes in any order (across the parts the text is counted in), in runs
// of a byte around every place a part could end, or of all but one run,
// which leaves the count to the load.
TextBuffer LoadTelling(const std::string& bytes, std::size_t claimed, Telling telling)
{
    const TextBuffer::TallyingReader read = [&](char* dest, std::size_t size,
                                                TextBuffer::BreakTally& tally) {
        const std::size_t n = std::min(size, bytes.size());
        std::vector<std::size_t> cuts;
        std::mt19937 random(n);
        for (std::size_t at = 0; at < n;) {
            cuts.push_back(at);
            at += telling == Telling::InOrder ? std::size_t(1) << 20
                                              : 1 + random() % (std::size_t(3) << 20);
        }
        if (telling == Telling::AtEveryEdge) {
            // However many parts the machine's cores make (up to 8), and
            // wherever each ends.
            for (std::size_t parts = 1; parts <= 8; ++parts)
                for (std::size_t p = 1; p < parts; ++p)
                    for (std::size_t k = 0; k < 32; ++k)
                        cuts.push_back(
                            n / parts * p + k - std::min<std::size_t>(16, n / parts * p));
        }
        cuts.push_back(n);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            if (cuts[i] < n)
                runs.emplace_back(cuts[i], std::min(cuts[i + 1], n) - cuts[i]);
        if (telling != Telling::InOrder)
            std::shuffle(runs.begin(), runs.end(), random);
        if (telling == Telling::NotAll && !runs.empty())
            runs.pop_back();
        std::memcpy(dest, bytes.data(), n);
        for (const auto& [at, length] : runs)
            tally.landed(at, length);
        return n;
    };
    return TextBuffer::fromFile(claimed, read);
}

}  // namespace

class LoadInPlaceTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsLoadingTheBytes_data();
    void sameAsLoadingTheBytes();
    void tooManyLinesRefused();
    void failedReadGoesOn();
};

void LoadInPlaceTest::sameAsLoadingTheBytes_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<qulonglong>("claimed");  // the size the file said it had
    const std::vector<std::string> lf {"\n"};
    const std::vector<std::string> mixed {"\n", "\r\n", "\r", "\n\r"};
    QTest::newRow("empty") << std::string() << qulonglong(0);
    QTest::newRow("one line, no break") << std::string("abc") << qulonglong(3);
    QTest::newRow("only LFs") << std::string("\n\n\n") << qulonglong(3);
    QTest::newRow("ends in a lone CR") << std::string("a\rb\r") << qulonglong(4);
    QTest::newRow("CR LF and lone CR") << std::string("a\r\nb\rc\n\rd") << qulonglong(10);
    QTest::newRow("LF text, on one thread") << Text(1 << 20, lf, 1) << qulonglong(1 << 20);
    QTest::newRow("LF text, in parts") << Text(70 << 20, lf, 2) << qulonglong(70 << 20);
    QTest::newRow("only LFs, in parts") << std::string(40 << 20, '\n') << qulonglong(40 << 20);
    QTest::newRow("one long line, in parts") << std::string(40 << 20, 'x') << qulonglong(40 << 20);
    QTest::newRow("mixed breaks, large") << Text(40 << 20, mixed, 3) << qulonglong(40 << 20);
    // Groups of starts and blocks of lines that the parts' seams cut: lines
    // too long for 16-bit offsets among empty ones, and breaks so far apart
    // that some parts hold none.
    std::string longAndEmpty;
    for (std::size_t i = 0; longAndEmpty.size() < (std::size_t(40) << 20); ++i)
        longAndEmpty += i % 97 == 0 ? std::string(70000, 'y') + '\n' : std::string("\n");
    QTest::newRow("long lines among empty ones, in parts")
        << longAndEmpty << qulonglong(longAndEmpty.size());
    std::string sparse(std::size_t(48) << 20, 'z');
    for (std::size_t at = 3; at < sparse.size(); at += std::size_t(13) << 20)
        sparse[at] = '\n';
    QTest::newRow("breaks far apart, in parts") << sparse << qulonglong(sparse.size());
    const std::string cut = Text(1000, mixed, 4);
    QTest::newRow("the file held less than it said") << cut << qulonglong(5000);
}

void LoadInPlaceTest::sameAsLoadingTheBytes()
{
    QFETCH(std::string, bytes);
    QFETCH(qulonglong, claimed);
    const TextBuffer expected = TextBuffer::fromFileBytes(std::string(bytes));
    // Read with the breaks counted as the bytes landed, however they were
    // told of.
    for (const Telling telling :
        {Telling::InOrder, Telling::Shuffled, Telling::AtEveryEdge, Telling::NotAll}) {
        const TextBuffer told = LoadTelling(bytes, claimed, telling);
        QVERIFY(told.equals(expected));
        QCOMPARE(told.lineCount(), expected.lineCount());
        for (Line line = 0; line < expected.lineCount(); ++line) {
            if (told.lineStart(line) != expected.lineStart(line))
                QFAIL(qPrintable(QStringLiteral("told %1: line %2 starts at %3, not %4")
                                     .arg(int(telling))
                                     .arg(line)
                                     .arg(told.lineStart(line))
                                     .arg(expected.lineStart(line))));
        }
        QCOMPARE(told.maxLineLength(), expected.maxLineLength());
    }
    const TextBuffer loaded = LoadInPlace(bytes, claimed);
    QCOMPARE(loaded.size(), expected.size());
    QVERIFY(loaded.equals(expected));
    QCOMPARE(loaded.lineCount(), expected.lineCount());
    for (Line line = 0; line < expected.lineCount(); ++line) {
        if (loaded.lineStart(line) != expected.lineStart(line))
            QFAIL(qPrintable(QStringLiteral("line %1 starts at %2, not %3")
                                 .arg(line)
                                 .arg(loaded.lineStart(line))
                                 .arg(expected.lineStart(line))));
    }
    QCOMPARE(loaded.maxLineLength(), expected.maxLineLength());
    // Both are indexed alike; the starts against the breaks of the text.
    const std::string text = loaded.text();
    Line line = 0;
    Column longest = 0;
    Position start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n')
            continue;
        if (loaded.lineStart(line) != start)
            QFAIL(qPrintable(QStringLiteral("line %1 is not at %2").arg(line).arg(start)));
        longest = std::max(longest, Column(i) - start);
        start = Position(i) + 1;
        ++line;
    }
    QCOMPARE(line, loaded.lineCount());
    QCOMPARE(loaded.maxLineLength(), longest);
    // And against the plain rule, for the small ones: each line's bytes.
    if (bytes.size() < 100000) {
        const std::vector<std::string> lines = ReferenceSplit(bytes);
        QVERIFY(std::size_t(loaded.lineCount()) >= lines.size());
        std::string line;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            loaded.read(loaded.lineStart(Line(i)), loaded.lineLength(Line(i)), line);
            QCOMPARE(line, lines[i]);
        }
    }
    // The text edits as any other: the gap was left where it belongs.
    TextBuffer edited = LoadInPlace(bytes, claimed);
    edited.replace(edited.size(), 0, "\nend");
    QCOMPARE(edited.size(), expected.size() + 4);
}

void LoadInPlaceTest::tooManyLinesRefused()
{
    for (const std::string& bytes : {std::string(100, '\n'), std::string(100, '\r')}) {
        bool refused = false;
        try {
            TextBuffer::fromFile(
                bytes.size(),
                [&](char* dest, std::size_t size) {
                    std::memcpy(dest, bytes.data(), size);
                    return size;
                },
                50);
        } catch (const TextBuffer::TooManyLines&) {
            refused = true;
        }
        QVERIFY(refused);
    }
}

void LoadInPlaceTest::failedReadGoesOn()
{
    bool thrown = false;
    try {
        TextBuffer::fromFile(10,
            [](char*, std::size_t) -> std::size_t { throw std::runtime_error("the read failed"); });
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    QVERIFY(thrown);
}

QTEST_APPLESS_MAIN(LoadInPlaceTest)
#include "tst_loadinplace.moc"
