// SPDX-License-Identifier: MIT
// The text store's edits against a plain string: a paste several times the
// size of the text already there, at its start, middle and end, with the gap
// elsewhere beforehand, so that both the bytes and the line starts must grow
// by more than their own growth step at once.
#include "text/textbuffer.h"

#include <QTest>

#include <string>
#include <vector>

class TextBufferTest : public QObject {
    Q_OBJECT
private slots:
    void largeInsertIntoText_data();
    void largeInsertIntoText();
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
    QTest::addColumn<int>("textLines");
    QTest::addColumn<int>("pasteLines");
    QTest::addColumn<double>("where");  // share of the text before the paste
    QTest::addColumn<double>("gapAt");  // where an edit leaves the gap first
    for (const auto& [name, where] :
        {std::pair("start", 0.0), std::pair("middle", 0.5), std::pair("end", 1.0)}) {
        QTest::addRow("%s, 5 times the text", name) << 40 << 200 << where << 0.25;
        QTest::addRow("%s, 50 times the text", name) << 20 << 1000 << where << 0.75;
        QTest::addRow("%s, one long line into a short text", name) << 3 << 0 << where << 0.5;
    }
}

void TextBufferTest::largeInsertIntoText()
{
    QFETCH(int, textLines);
    QFETCH(int, pasteLines);
    QFETCH(double, where);
    QFETCH(double, gapAt);
    std::string model = Lines(textLines, 30, 'a');
    TextBuffer text = TextBuffer::fromFileBytes(std::string(model));
    // A small edit first, so that the gap is inside the text and the bytes
    // after it must move as the storage grows.
    const auto first = Position(double(model.size()) * gapAt);
    text.replace(first, 0, "x\n");
    model.insert(std::size_t(first), "x\n");

    const std::string paste =
        pasteLines > 0 ? Lines(pasteLines, 50, 'A') : std::string(model.size() * 7, 'Q');
    const auto pos = Position(double(model.size()) * where);
    text.replace(pos, 0, paste);
    model.insert(std::size_t(pos), paste);

    QCOMPARE(text.size(), Position(model.size()));
    QVERIFY(text.text() == model);
    const std::vector<Position> starts = StartsOf(model);
    QCOMPARE(text.lineCount(), Line(starts.size()));
    for (std::size_t i = 0; i < starts.size(); ++i)
        QCOMPARE(text.lineStart(Line(i)), starts[i]);

    // And once more at the other end, on the grown storage.
    const Position again = where < 0.5 ? text.size() : 0;
    text.replace(again, 0, paste);
    model.insert(std::size_t(again), paste);
    QVERIFY(text.text() == model);
    QCOMPARE(text.lineCount(), Line(StartsOf(model).size()));
}

QTEST_APPLESS_MAIN(TextBufferTest)
#include "tst_textbuffer.moc"
