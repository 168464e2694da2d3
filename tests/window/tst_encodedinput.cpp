// The codes of the input pane made on demand: every way of reading them
// gives what EncodeLines gives for the pane's lines.

#include "formfixture.h"

#include "platform/inputpane.h"
#include "window/encodedinput.h"

#include <QTest>

class EncodedInputTests : public QObject {
    Q_OBJECT

private slots:
    void readsAgreeWithEncodeLines_data()
    {
        QTest::addColumn<QByteArrayList>("input");
        QTest::addColumn<int>("radix");
        const QByteArrayList mixed{"Hi", "", QByteArray("\xC6\xF3\xEA \xA0\x98", 6),
                                   QByteArray("tab\there\x01\x7F", 10), "last"};
        QTest::newRow("empty pane, Dec") << QByteArrayList{} << int(convert::Radix::Dec);
        QTest::newRow("one empty line, Hex") << QByteArrayList{""} << int(convert::Radix::Hex);
        for (auto [name, radix] : {std::pair{"Dec", convert::Radix::Dec},
                                   std::pair{"Hex", convert::Radix::Hex},
                                   std::pair{"Bin", convert::Radix::Bin}}) {
            QTest::addRow("Cyrillic, no-break space, control bytes, %s", name)
                << mixed << int(radix);
        }
    }
    void readsAgreeWithEncodeLines()
    {
        QFETCH(QByteArrayList, input);
        QFETCH(int, radix);
        InputPane pane;
        for (const QByteArray& line : input)
            pane.lines().append(line.toStdString());
        QCOMPARE(pane.lines().count(), int(input.size()));
        const EncodedInput codes(pane, convert::Radix(radix));
        std::vector<std::string> bytes;
        for (const QByteArray& line : input)
            bytes.push_back(line.toStdString());
        const auto expected = convert::EncodeLines(bytes, convert::Radix(radix));

        std::vector<std::string> byIndex;
        for (int i = 0; i < codes.lineCount(); ++i)
            byIndex.push_back(codes.line(i));
        std::vector<std::string> walked;
        codes.forEachLine([&](std::string_view line) { walked.emplace_back(line); });
        QCOMPARE(Shown(byIndex), Shown(expected));
        QCOMPARE(Shown(walked), Shown(expected));
        for (const std::string& line : expected)
            QVERIFY(line.size() <= codes.maxLineLength());
    }
};

int RunEncodedInputTests(int argc, char** argv)
{
    EncodedInputTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_encodedinput.moc"
