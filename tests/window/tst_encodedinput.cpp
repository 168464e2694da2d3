// SPDX-License-Identifier: MIT
// The codes of the input pane made on demand: every way of reading them, a
// whole line or any run of its bytes, gives the codes the reference rules
// give for the pane's lines, and the input pane's edits reach the output pane as
// replacements that keep the line count right.

#include "expectedcodes.h"
#include "lines.h"
#include "testmain.h"
#include "typing.h"
#include "window.h"

#include "panes/inputpane.h"
#include "tests/reference/codes.h"
#include "window/encodedinput.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include <random>

namespace {

constexpr convert::Radix Radixes[] = {
    convert::Radix::Dec, convert::Radix::Hex, convert::Radix::Bin};

const char* RadixName(convert::Radix radix)
{
    return radix == convert::Radix::Dec ? "Dec" : radix == convert::Radix::Hex ? "Hex" : "Bin";
}

// The codes of bytes [from, from + count) of `line`, cut out of the codes of
// the whole line by the length of each byte's code.
std::string CodesOfRun(
    const std::string& line, std::size_t from, std::size_t count, convert::Radix radix)
{
    const std::string whole = ReferenceEncodeLine(line, radix);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < from && i < line.size(); ++i)
        begin += ReferenceEncodeLine(line.substr(i, 1), radix).size();
    std::size_t length = 0;
    for (std::size_t i = from; i < from + count && i < line.size(); ++i)
        length += ReferenceEncodeLine(line.substr(i, 1), radix).size();
    return begin >= whole.size() ? std::string() : whole.substr(begin, length);
}

// Follows the replacements a source reports, as the output pane does.
class Mirror : public LineSource::Observer {
public:
    explicit Mirror(const EncodedInput& codes)
        : codes_(codes)
    {
        reset();
        codes.setObserver(this);
    }
    ~Mirror() { codes_.setObserver(nullptr); }
    void linesReplaced(int first, int removed, int added, std::int64_t) override
    {
        QVERIFY(first >= 0 && removed >= 0 && added >= 0);
        QVERIFY(first + removed <= int(lines.size()));
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        for (int i = 0; i < added; ++i)
            lines.insert(lines.begin() + first + i, codes_.text(first + i));
    }
    void linesReset() override { reset(); }
    void sourceGone() override { }

    std::vector<std::string> lines;

private:
    void reset()
    {
        lines.clear();
        for (int i = 0; i < codes_.lineCount(); ++i)
            lines.push_back(codes_.text(i));
    }
    const EncodedInput& codes_;
};

}  // namespace

class EncodedInputTest : public QObject {
    Q_OBJECT

private slots:
    void readsAgreeWithTheReference_data()
    {
        QTest::addColumn<QByteArrayList>("input");
        QTest::addColumn<int>("radix");
        const QByteArrayList mixed {"Hi", "", QByteArray("\xC6\xF3\xEA \xA0\x98", 6),
            QByteArray("tab\there\x01\x7F", 10), "last"};
        QTest::newRow("empty pane, Dec") << QByteArrayList {} << int(convert::Radix::Dec);
        QTest::newRow("one empty line, Hex") << QByteArrayList {""} << int(convert::Radix::Hex);
        for (convert::Radix radix : Radixes) {
            QTest::addRow("Cyrillic, no-break space, control bytes, %s", RadixName(radix))
                << mixed << int(radix);
        }
    }
    void readsAgreeWithTheReference()
    {
        QFETCH(QByteArrayList, input);
        QFETCH(int, radix);
        InputPane pane;
        std::vector<std::string> bytes;
        for (const QByteArray& line : input) {
            pane.lines().append(line.toStdString());
            bytes.push_back(line.toStdString());
        }
        QCOMPARE(pane.lines().count(), int(input.size()));
        const EncodedInput codes(pane.document(), convert::Radix(radix));
        const auto expected = ReferenceEncodeLines(bytes, convert::Radix(radix));

        std::vector<std::string> byIndex;
        std::int64_t longest = 0;
        for (int i = 0; i < codes.lineCount(); ++i) {
            byIndex.push_back(codes.text(i));
            QCOMPARE(codes.unitCount(i), std::int64_t(bytes[std::size_t(i)].size()));
            longest = std::max(longest, codes.unitCount(i));
        }
        std::vector<std::string> walked;
        codes.forEachText([&](std::string_view line) { walked.emplace_back(line); });
        QCOMPARE(Shown(byIndex), Shown(expected));
        QCOMPARE(Shown(walked), Shown(expected));
        QCOMPARE(codes.maxUnitCount(), longest);
    }

    // Every byte's unit text is its code, and a run of units anywhere in a
    // line, clipped at its end, reads as that part of the whole line's codes.
    void runsAreSlicesOfTheWholeLine_data()
    {
        QTest::addColumn<int>("radix");
        for (convert::Radix radix : Radixes)
            QTest::newRow(RadixName(radix)) << int(radix);
    }
    void runsAreSlicesOfTheWholeLine()
    {
        QFETCH(int, radix);
        const auto r = convert::Radix(radix);
        std::string every;  // all 256 bytes but the breaks, then a long tail
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n')
                every += char(b);
        std::mt19937 random(radix);
        std::uniform_int_distribution<int> byte(14, 255);
        for (int i = 0; i < 20000; ++i)
            every += char(byte(random));
        InputPane pane;
        pane.lines().append("short");
        pane.lines().append(every);
        const EncodedInput codes(pane.document(), r);

        for (int b = 0; b < 256; ++b) {
            QCOMPARE(std::string(codes.unitText((unsigned char)b)),
                ReferenceEncodeLine(std::string(1, char(b)), r));
        }
        struct Run {
            std::int64_t from, count;
        };
        const Run runs[] = {{0, 0}, {0, 1}, {0, 254}, {7, 100}, {253, 3}, {4095, 2}, {10000, 4096},
            {20000, 300}, {20250, 100}, {30000, 5}, {0, 1 << 20}};
        for (const Run run : runs) {
            std::string got = "kept";
            codes.appendText(1, run.from, run.count, got);
            const std::string want =
                "kept" + CodesOfRun(every, std::size_t(run.from), std::size_t(run.count), r);
            QVERIFY2(
                got == want, qPrintable(QString("from %1, %2 units").arg(run.from).arg(run.count)));
            std::string units;
            codes.readUnits(1, run.from, run.count, units);
            QCOMPARE(units,
                every.substr(std::min<std::size_t>(std::size_t(run.from), every.size()),
                    std::size_t(run.count)));
        }
        std::string got;
        codes.appendText(0, 1, 3, got);
        QCOMPARE(got, CodesOfRun("short", 1, 3, r));
    }

    // Typing, breaks, deleting and a new radix, each followed by a follower of
    // the replacements: it holds the codes of every line, never off by the
    // empty block after a final break.
    void replacementsFollowEdits()
    {
        auto form = MakeForm();
        InputPane* input = form->Memo1;
        EncodedInput codes(input->document(), convert::Radix::Hex);
        Mirror mirror(codes);
        input->setFocus();
        std::mt19937 random(7);
        const Qt::Key keys[] = {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_Return,
            Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Up, Qt::Key_End, Qt::Key_Home};
        std::uniform_int_distribution<int> pick(0, int(std::size(keys)) - 1);
        for (int step = 0; step < 300; ++step) {
            QTest::keyClick(input, keys[pick(random)]);
            if (step == 150)
                codes.setRadix(convert::Radix::Dec);
            std::vector<std::string> lines;
            for (int i = 0; i < input->lines().count(); ++i)
                lines.push_back(input->lines().line(i));
            QCOMPARE(Shown(mirror.lines), Shown(ReferenceEncodeLines(lines, codes.radix())));
        }
    }

    // Save takes the codes many lines at a time: whatever the radix, the
    // lines' lengths, the room asked for and where the store's gap lies,
    // the pieces joined are every line's codes, each followed by CR LF.
    void savedLinesComeInPieces_data()
    {
        QTest::addColumn<int>("radix");
        QTest::addColumn<int>("atLeast");
        for (convert::Radix radix : Radixes)
            for (int atLeast : {1, 7, 100, 1 << 20})
                QTest::addRow("%s, pieces of %d bytes", RadixName(radix), atLeast)
                    << int(radix) << atLeast;
    }
    void savedLinesComeInPieces()
    {
        QFETCH(int, radix);
        QFETCH(int, atLeast);
        std::mt19937 random(std::uint32_t(radix * 131 + atLeast));
        TextDocument document;
        const EncodedInput codes(document, convert::Radix(radix));
        for (int round = 0; round < 40; ++round) {
            // Short lines, empty ones and a long one, edited so the gap lies
            // anywhere, a line across it too.
            std::string text;
            const int lines = int(random() % 300);
            for (int i = 0; i < lines; ++i) {
                const std::size_t length = random() % 7 == 0 ? 0 : random() % (i == 7 ? 3000 : 40);
                for (std::size_t k = 0; k < length; ++k)
                    text += char(random() % 256 == '\n' ? 'x' : random() % 256);
                text += '\n';
            }
            if (random() % 2)
                text += "tail";
            document.LoadFromFile(TextBuffer::fromFileBytes(std::string(text)));
            const Position at = text.empty() ? 0 : Position(random() % text.size());
            document.replace(at, 0, "\x7F");
            document.replace(at, 1, {});
            std::string saved;
            int calls = 0;
            for (int line = 0; line < codes.lineCount(); ++calls) {
                const int next =
                    codes.appendSavedLines(line, saved, saved.size() + std::size_t(atLeast));
                QVERIFY(next > line);
                line = next;
            }
            std::vector<std::string> bytes;
            document.forEachLine([&](std::string_view l) { bytes.emplace_back(l); });
            std::string expected;
            for (const std::string& line : ReferenceEncodeLines(bytes, codes.radix()))
                expected += line + "\r\n";
            QVERIFY2(saved == expected, qPrintable(QString("round %1").arg(round)));
            if (atLeast >= (1 << 20))
                QVERIFY(calls <= 1);
        }
    }

    // The window's text is a document with several readers: an edit made to
    // it by another (as a replace command would make one) shows in both
    // panes, moves the input caret with the text and counts as a change of
    // the input, as typing does.
    void anEditOfTheDocumentReachesEveryView()
    {
        auto form = MakeForm();
        form->Memo1->lines().append("ab");
        form->Memo1->setSelection(2, 2);
        QSignalSpy changed(form->Memo1, &InputPane::changed);
        QSignalSpy caret(form->Memo1, &InputPane::caretMoved);
        form->inputText().replace(0, 0, "Z\n");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(caret.count(), 1);
        QCOMPARE(form->Memo1->caretPosition(), std::int64_t(4));
        QCOMPARE(form->Memo1->lines().count(), 2);
        QCOMPARE(Shown(ReadLines(form->Memo2->lines())), Shown(ExpectedCodes(*form)));
        QCOMPARE(form->Memo2->lines().line(0), std::string(" 90"));
        form->Memo1->lines().append(std::string(200, '\n'));
        QVERIFY(form->Memo2->verticalScrollBar()->maximum() > 0);
        form->inputText().clear();
        QCOMPARE(form->Memo1->caretPosition(), std::int64_t(0));
        QCOMPARE(form->Memo2->lines().count(), 0);
        // Emptied without a change event: the codes themselves tell the
        // output pane that their lines went.
        QCOMPARE(form->Memo2->verticalScrollBar()->maximum(), 0);
    }

    void longLineEndMovesByTheNewCode_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("at");  // where "!" is typed; -1 at the end
        QTest::newRow("short line, at the end") << 30000 << -1;
        // Long enough for the output pane to index the line: the edit must
        // move every mark after it, and none before it.
        QTest::newRow("indexed line, at the end") << 300000 << -1;
        QTest::newRow("indexed line, in the middle") << 300000 << 150001;
        QTest::newRow("indexed line, at the start") << 300000 << 0;
    }

    // A long input line on the real window: End takes the output pane to its
    // last code, and a keystroke in the input line moves that end by exactly
    // the new code's width.
    void longLineEndMovesByTheNewCode()
    {
        QFETCH(int, length);
        QFETCH(int, at);
        auto form = MakeForm();
        form->Memo1->lines().append(std::string(std::size_t(length), 'z'));
        OutputPane* output = form->Memo2;
        QTest::keyClick(output, Qt::Key_End, Qt::ControlModifier);
        const std::int64_t before = output->horizontalOffset();
        QVERIFY(before > std::int64_t(length) * 10);

        form->Memo1->setFocus();
        QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
        if (at < 0)
            QTest::keyClick(form->Memo1, Qt::Key_End);
        else
            form->Memo1->setSelection(at, at);
        Type(form->Memo1, QStringLiteral("!"));
        QCOMPARE(Shown(ReadLines(output->lines())), Shown(ExpectedCodes(*form)));
        QTest::keyClick(output, Qt::Key_End, Qt::ControlModifier);
        QFont font = output->font();
        font.setKerning(false);
        const double code = QFontMetricsF(font).horizontalAdvance(QStringLiteral(" 33"));
        QVERIFY2(std::abs(double(output->horizontalOffset() - before) - code) <= 1.5,
            qPrintable(
                QString("moved %1, code %2").arg(output->horizontalOffset() - before).arg(code)));
    }
};

int RunEncodedInputTest(int argc, char** argv)
{
    return RunTest<EncodedInputTest>(argc, argv);
}

#include "tst_encodedinput.moc"
