// SPDX-License-Identifier: MIT
// Random files, binary ones included, on the whole road through the real
// window: Open puts every byte into the input pane's lines, the output pane
// shows their codes, the saved ".ASCII" file holds exactly those code lines
// each ended by CR LF, and opening that file and decoding it gives back the
// very lines of the first file. Nothing is lost or changed on the way.

#include "lines.h"
#include "window.h"

#include "convert/convert.h"
#include "disk/asciiformat.h"
#include "disk/writefile.h"
#include "tests/reference/codes.h"
#include "tests/reference/linebreaks.h"
#include "window/Unit1.h"

#include <QAction>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <random>
#include <string>
#include <vector>

using convert::Radix;

namespace {

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

std::string ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot read " + path.toStdString() + ")";
    return file.readAll().toStdString();
}

// Random bytes with line breaks, zero bytes and spaces far more often than
// chance would put them; or now and then one line far longer than a screen.
std::string RandomFile(std::mt19937& random)
{
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    static const char frequent[] = {'\r', '\n', '\0', ' ', '\t', '9'};
    std::string bytes;
    if (pick(4) == 0) {
        const int size = 5000 + pick(20000);
        while (int(bytes.size()) < size)
            if (const char c = char(pick(256)); c != '\r' && c != '\n')
                bytes += c;
        return bytes;
    }
    const int size = pick(3000);
    for (int i = 0; i < size; ++i)
        bytes += pick(8) == 0 ? frequent[pick(int(sizeof frequent))] : char(pick(256));
    return bytes;
}

}  // namespace

class FileRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();

private:
    Form form_;
};

void FileRoundTripTest::init()
{
    form_ = MakeForm();
}

void FileRoundTripTest::cleanup()
{
    form_.reset();
}

void FileRoundTripTest::roundTrip_data()
{
    QTest::addColumn<int>("radix");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("Dec") << int(Radix::Dec) << 11u;
    QTest::newRow("Hex") << int(Radix::Hex) << 12u;
    QTest::newRow("Bin") << int(Radix::Bin) << 13u;
}

void FileRoundTripTest::roundTrip()
{
    QFETCH(int, radix);
    QFETCH(unsigned, seed);
    const Radix r = Radix(radix);
    QRadioButton* button = r == Radix::Dec ? form_->RadioButton1
        : r == Radix::Hex                  ? form_->RadioButton2
                                           : form_->RadioButton3;
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::mt19937 random(seed);
    const files::Document document = form_->document();
    for (int round = 0; round < 12; ++round) {
        const QString source = dir.filePath(QString("input%1.bin").arg(round));
        const QString saved = dir.filePath(QString("input%1.ASCII").arg(round));
        const std::string bytes = RandomFile(random);
        WriteFile(source, bytes);
        const std::vector<std::string> lines = ReferenceSplit(bytes);

        files::OpenPath(document, source);
        QVERIFY2(
            ReadLines(form_->Memo1->lines()) == lines, qPrintable(QString("round %1").arg(round)));
        const std::vector<std::string> codes = ReferenceEncodeLines(lines, r);
        QVERIFY2(
            ReadLines(form_->Memo2->lines()) == codes, qPrintable(QString("round %1").arg(round)));

        QVERIFY(disk::WriteFile(QFile::encodeName(saved),
            [&](QIODevice& d) { disk::SaveToFile(form_->Memo2->shownLines(), d); }));
        std::string expected;
        for (const std::string& line : codes)
            expected += line + "\r\n";
        QVERIFY2(ReadFile(saved) == expected, qPrintable(QString("round %1").arg(round)));

        files::OpenPath(document, saved);
        form_->N7->trigger();
        QVERIFY2(
            ReadLines(form_->Memo2->lines()) == lines, qPrintable(QString("round %1").arg(round)));
    }
}

QTEST_MAIN(FileRoundTripTest)
#include "tst_fileroundtrip.moc"
