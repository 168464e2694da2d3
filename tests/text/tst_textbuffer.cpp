// SPDX-License-Identifier: MIT
// The text store's edits against a plain string: pastes larger than the
// text already there, at its start, middle and end, with the gap there or
// elsewhere beforehand, so that the bytes and the line starts must grow by
// more than their own growth step at once.
#include "text/textbuffer.h"

#include <QTest>

#include <random>
#include <string>
#include <vector>

class TextBufferTest : public QObject {
    Q_OBJECT
private slots:
    void largeInsertIntoText_data();
    void largeInsertIntoText();
    void longestLineThroughEdits();
    void longestLineMovedWithTheIndexGap();
};

namespace {

// `lines` lines of `width` letters, each ended by '\n' (the last one too).
std::string Lines(int lines, int width, char first)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        for (int k = 0; k < width; ++k)
            text += char(first + (i + k) % 26);
        text += '\n';
    }
    return text;
}

std::vector<Position> StartsOf(const std::string& text)
{
    std::vector<Position> starts {0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(Position(i + 1));
    return starts;
}

}  // namespace

void TextBufferTest::largeInsertIntoText_data()
{
    QTest::addColumn<double>("where");  // share of the text before the paste
    QTest::addColumn<bool>("gapInside");  // an edit elsewhere first
    QTest::newRow("at the start") << 0.0 << false;
    QTest::newRow("in the middle") << 0.5 << false;
    QTest::newRow("at the end") << 1.0 << false;
    QTest::newRow("at the start, gap at the end") << 0.0 << true;
    QTest::newRow("in the middle, gap at the start") << 0.5 << true;
    QTest::newRow("at the end, gap at the start") << 1.0 << true;
}

// A paste three times the text (of 100 KB, past the room a load leaves to
// type into), then one of 1.3 to 2 times what the text has become: the
// storage must then grow by more than its own step of a half, and a growth to the size of the paste
// alone, not the text and the paste, is short by a fraction of it (which the sanitizer run sees).
// Each case on a fresh text; each result against a plain string.
void TextBufferTest::largeInsertIntoText()
{
    QFETCH(double, where);
    QFETCH(bool, gapInside);
    for (int tenths = 13; tenths <= 20; ++tenths) {
        std::string model = Lines(3300, 30, 'a');
        TextBuffer text = TextBuffer::fromFileBytes(std::string(model));
        if (gapInside) {
            const Position at = where > 0 ? 0 : Position(model.size());
            text.replace(at, 0, "x\n");
            model.insert(std::size_t(at), "x\n");
        }
        for (const std::string& paste :
            {Lines(int(model.size()) * 3 / 51, 50, 'A'), std::string()}) {
            const std::string& inserted =
                paste.empty() ? Lines(int(model.size()) * tenths / 10 / 51, 50, 'a') : paste;
            const auto pos = Position(double(model.size()) * where);
            text.replace(pos, 0, inserted);
            model.insert(std::size_t(pos), inserted);
            QCOMPARE(text.size(), Position(model.size()));
            QVERIFY2(text.text() == model, qPrintable(QString::number(tenths)));
        }
        const std::vector<Position> starts = StartsOf(model);
        QCOMPARE(text.lineCount(), Line(starts.size()));
        for (std::size_t i = 0; i < starts.size(); ++i)
            QCOMPARE(text.lineStart(Line(i)), starts[i]);
    }
}

// The longest line's length through random edits all over a text of some
// blocks of lines: the gap of the line index goes back and forth over the
// blocks, long lines come and go, and the longest one is shortened, so that
// every block's own longest must follow its lines wherever they move.
void TextBufferTest::longestLineThroughEdits()
{
    std::mt19937 random(29);
    std::string model = Lines(12000, 8, 'a');
    TextBuffer text = TextBuffer::fromFileBytes(std::string(model));
    const auto longest = [](const std::string& t) {
        Column best = 0, at = 0;
        for (const char c : t) {
            at = c == '\n' ? 0 : at + 1;
            best = std::max(best, at);
        }
        return best;
    };
    const std::string Pieces[] = {"\n", "xy\nz", ""};
    for (int edit = 0; edit < 1500; ++edit) {
        const auto pos = Position(random() % (model.size() + 1));
        const auto removed = Position(std::min<std::size_t>(
            random() % 3 == 0 ? random() % 400 : random() % 4, model.size() - std::size_t(pos)));
        const std::size_t kind = random() % 4;
        const std::string inserted =
            kind == 0 ? std::string(std::size_t(20 + random() % 300), 'L') : Pieces[kind - 1];
        text.replace(pos, removed, inserted);
        model.replace(std::size_t(pos), std::size_t(removed), inserted);
        if (edit % 5 == 0)
            QCOMPARE(text.maxLineLength(), longest(model));
    }
    QVERIFY(text.text() == model);
}

// Lines that the line index's gap carries from one block of slots to another
// still count for their new block: many lines removed make the gap wide, an
// edit near the start then moves the lines before it across the gap, and
// the longest of those must still be found once the longer ones are cut.
void TextBufferTest::longestLineMovedWithTheIndexGap()
{
    std::string model = Lines(12000, 8, 'a');
    TextBuffer text = TextBuffer::fromFileBytes(std::string(model));
    const auto startOf = [&](int line) {
        std::size_t at = 0;
        for (int i = 0; i < line; ++i)
            at = model.find('\n', at) + 1;
        return Position(at);
    };
    const auto edit = [&](Position pos, Position removed, const std::string& inserted) {
        text.replace(pos, removed, inserted);
        model.replace(std::size_t(pos), std::size_t(removed), inserted);
    };
    // Three long lines: 500 near the start, 300 further on, 600 near the end.
    edit(startOf(11000), 0, std::string(600, 'L'));
    edit(startOf(1500), 0, std::string(300, 'M'));
    edit(startOf(5), 0, std::string(500, 'L'));
    QCOMPARE(text.maxLineLength(), Column(608));
    // 7000 lines go: the index's gap is as wide.
    edit(startOf(2000), startOf(9000) - startOf(2000), "");
    // The longest, after the gap, is cut: every block is looked at again,
    // and all are clean.
    edit(startOf(4000), 600, "");
    QCOMPARE(text.maxLineLength(), Column(508));
    // An edit near the start moves the lines after it, the line of 300
    // among them, across the wide gap into other blocks.
    edit(startOf(10), 0, "x");
    // The next longest is cut: the line of 300 is the longest, in its new
    // block.
    edit(startOf(5), 500, "");
    QCOMPARE(text.maxLineLength(), Column(308));
    QVERIFY(text.text() == model);
}

QTEST_APPLESS_MAIN(TextBufferTest)
#include "tst_textbuffer.moc"
