// SPDX-License-Identifier: MIT
// `charcodes --encode` and `--decode`: the real program run in a child
// process with no display, its output checked against the conversion and
// line-break rules read plainly, and against what the window's Save writes.

#include "childprocess.h"
#include "cli/linestream.h"
#include "modalscript.h"
#include "testmain.h"
#include "tests/reference/codes.h"
#include "tests/reference/linebreaks.h"
#include "window.h"

#include "panes/inputpane.h"
#include "window/Unit1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using convert::Radix;

Q_DECLARE_METATYPE(convert::Radix)

namespace {

constexpr std::size_t Piece = cli::LineStream::PieceSize;

// What the child is started with besides its arguments and its input.
struct Setup {
    bool asUser = false;  // as nobody when the test runs as root
    long long maxFileSize = 0;  // RLIMIT_FSIZE when not 0
    bool brokenPipe = false;  // standard output a pipe nobody reads
    QString outputFile;  // standard output to this file
    QString workingDirectory;
};

struct Result {
    int status = -1;  // the exit status, or the signal that ended it
    bool signalled = false;
    QByteArray out;
    QByteArray err;
};

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The program as from a terminal with no display at all: no X, no Wayland
// and no platform chosen for Qt, so that anything that wanted a window fails.
Result RunCli(
    const QStringList& arguments, const QByteArray& input = QByteArray(), const Setup& setup = {})
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    program.setProcessEnvironment(env);
    if (!setup.outputFile.isEmpty())
        program.setStandardOutputFile(setup.outputFile);
    if (!setup.workingDirectory.isEmpty())
        program.setWorkingDirectory(setup.workingDirectory);
    program.setChildProcessModifier([setup] {
        if (setup.brokenPipe) {
            int ends[2];
            if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0)
                _exit(120);
            ::close(ends[0]);
            ::close(ends[1]);
        }
        if (setup.maxFileSize > 0) {
            const rlimit limit {rlim_t(setup.maxFileSize), rlim_t(setup.maxFileSize)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(121);
        }
        if (setup.asUser && ::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(122);
    });
    // Nobody may not reach the build tree; a copy of the program is run then.
    program.start(setup.asUser ? ReachableByChildUser(QStringLiteral(CHARCODES_PROGRAM))
                               : QStringLiteral(CHARCODES_PROGRAM),
        arguments);
    Result result;
    if (!program.waitForStarted(30000))
        return result;
    program.write(input);
    program.closeWriteChannel();
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        result.err = "did not end within 120 s";
        return result;
    }
    result.signalled = program.exitStatus() == QProcess::CrashExit;
    result.status = program.exitCode();
    result.out = program.readAllStandardOutput();
    result.err = program.readAllStandardError();
    return result;
}

QString RadixOption(Radix radix)
{
    return radix == Radix::Dec ? "dec" : radix == Radix::Hex ? "hex" : "bin";
}

QByteArray Break(bool lf)
{
    return lf ? "\n" : "\r\n";
}

// What Save writes for these lines: each followed by its break.
QByteArray Joined(const std::vector<std::string>& lines, bool lf)
{
    QByteArray text;
    for (const std::string& line : lines)
        text += QByteArray::fromStdString(line) + Break(lf);
    return text;
}

QByteArray ReferenceEncode(const QByteArray& text, Radix radix, bool lf)
{
    std::vector<std::string> lines;
    for (const std::string& line : ReferenceSplit(text.toStdString()))
        lines.push_back(ReferenceEncodeLine(line, radix));
    return Joined(lines, lf);
}

QByteArray ReferenceDecode(const QByteArray& text, Radix radix, bool lf)
{
    std::vector<std::string> lines;
    for (const std::string& line : ReferenceSplit(text.toStdString()))
        lines.push_back(ReferenceDecodeLine(line, radix));
    return Joined(lines, lf);
}

// What the line decoder reads no code from, by its rule read plainly: every
// byte but spaces and line breaks that no look after a space collects.
struct Passed {
    qint64 count = 0;
    qint64 line = 0;
    qint64 column = 0;
    char first = 0;
};

Passed ReferencePassed(const QByteArray& text, Radix radix)
{
    const std::size_t look = radix == Radix::Dec ? 3 : radix == Radix::Hex ? 2 : 8;
    const auto qualifies = [radix](char c) {
        const bool decimal = c >= '0' && c <= '9';
        return radix == Radix::Dec ? decimal
            : radix == Radix::Hex  ? decimal || (c >= 'A' && c <= 'F')
                                   : c == '0' || c == '1';
    };
    Passed passed;
    qint64 number = 0;
    for (const std::string& line : ReferenceSplit(text.toStdString())) {
        ++number;
        std::vector<bool> read(line.size());
        for (std::size_t p = 0; p < line.size(); ++p) {
            if (line[p] != ' ')
                continue;
            for (std::size_t q = p + 1; q <= p + look && q < line.size(); ++q) {
                if (radix == Radix::Dec && line[q] == ' ')
                    break;
                if (qualifies(line[q]))
                    read[q] = true;
            }
        }
        for (std::size_t q = 0; q < line.size(); ++q) {
            if (line[q] == ' ' || read[q])
                continue;
            if (passed.count++ == 0) {
                passed.line = number;
                passed.column = qint64(q) + 1;
                passed.first = line[q];
            }
        }
    }
    return passed;
}

// A byte as the messages show it: a control byte or one that is no UTF-8 as
// \xHH.
QString ShownByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value >= 0x7F)
        return QStringLiteral("\\x%1").arg(uint(value), 2, 16, QChar(u'0'));
    return QString(QChar(value));
}

// The line a decode ends with when it passed over something.
QString PassedLine(
    qint64 count, const QString& first, const QString& where, qint64 line, qint64 column)
{
    return QStringLiteral("charcodes: пропущено символов, не прочитанных как коды: %1 (первый - "
                          "\"%2\": %3, строка %4, позиция %5)\n")
        .arg(count)
        .arg(first, where)
        .arg(line)
        .arg(column);
}

QByteArray RandomBytes(qsizetype size, quint32 seed, bool breaks = true)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        byte = char(random.bounded(256));
        if (!breaks && (byte == '\n' || byte == '\r'))
            byte = 'x';
    }
    return bytes;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A short account of two byte strings that differ, for a failure message.
QByteArray Differ(const QByteArray& got, const QByteArray& expected)
{
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return "got " + QByteArray::number(got.size()) + " bytes, expected "
        + QByteArray::number(expected.size()) + "; first difference at " + QByteArray::number(at)
        + ": got \"" + got.mid(at, 24).toPercentEncoding(" ") + "\", expected \""
        + expected.mid(at, 24).toPercentEncoding(" ") + "\"";
}

#define COMPARE_BYTES(got, expected)                                                               \
    QVERIFY2((got) == (expected), Differ(got, expected).constData())

// Texts that every conversion must carry through, whatever their bytes.
void AddTexts(const std::function<void(const char* name, const QByteArray& text)>& add)
{
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    add("empty", QByteArray());
    add("no final break", "Hi\nthere");
    add("lone CRs", "a\rb\r\rc\r");
    add("CR LF", "a\r\nb\r\n\r\nc");
    add("LF CR is two breaks", "a\n\rb\n\r");
    add("zero bytes", QByteArray("\0a\0\n\0\0", 6));
    add("all 256 bytes", all);
    add("one long line", RandomBytes(qsizetype(Piece) * 2 + 1000, 7, false));
    add("only breaks",
        QByteArray(70000, '\n') + QByteArray("\r\n").repeated(40000) + QByteArray(30000, '\r')
            + QByteArray("\n\r").repeated(20000));
    add("CR LF across the read size", QByteArray(qsizetype(Piece) - 1, 'x') + "\r\ny\r");
    add("random bytes and breaks", RandomBytes(qsizetype(Piece) + 5000, 11));
}

const Radix Radixes[] = {Radix::Dec, Radix::Hex, Radix::Bin};

}  // namespace

class CliTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        dir_.reset();
        Form1 = nullptr;
    }

    void encode_data();
    void encode();
    void fromUtf8_data();
    void fromUtf8();
    void decode_data();
    void decode();
    void roundTrip_data();
    void roundTrip();
    void sameAsWindowSave_data();
    void sameAsWindowSave();
    void severalFiles();
    void eachInputStartsAfresh();
    void skipOfAFileThatSaysItIsEmpty();
    void skipCountsFromWhereStandardInputIs();
    void answersBeforeInputEnds();
    void fifoAndDevice();
    void saveToFile();
    void newOutputModeFollowsUmask_data();
    void newOutputModeFollowsUmask();
    void errors_data();
    void errors();
    void failedSaveLeavesOldFile_data();
    void failedSaveLeavesOldFile();
    void brokenPipeIsQuiet();
    void notations_data();
    void notations();
    void cArrayAsXxd_data();
    void cArrayAsXxd();
    void rawDecode_data();
    void rawDecode();
    void rawRoundTrip_data();
    void rawRoundTrip();
    void rawInPieces();
    void badValues_data();
    void badValues();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void CliTest::encode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<bool>("lf");
    AddTexts([](const char* name, const QByteArray& text) {
        for (Radix radix : Radixes)
            for (bool lf : {false, true})
                QTest::addRow("%s, %s%s", name, qPrintable(RadixOption(radix)), lf ? ", --lf" : "")
                    << text << radix << lf;
    });
}

// From a file and from standard input alike: one code line per line of the
// text, as Open splits it, each followed by its break.
void CliTest::encode()
{
    QFETCH(QByteArray, text);
    QFETCH(Radix, radix);
    QFETCH(bool, lf);
    const QByteArray expected = ReferenceEncode(text, radix, lf);
    QVERIFY(WriteBytes(path("in"), text));
    QStringList arguments {"--encode=" + RadixOption(radix)};
    if (lf)
        arguments << "--lf";

    const Result fromFile = RunCli(arguments + QStringList {path("in")});
    QCOMPARE(fromFile.err, QByteArray());
    QCOMPARE(fromFile.status, 0);
    COMPARE_BYTES(fromFile.out, expected);

    const Result fromInput = RunCli(arguments, text);
    QCOMPARE(fromInput.status, 0);
    COMPARE_BYTES(fromInput.out, expected);
}

void CliTest::fromUtf8_data()
{
    // UTF-8 in, and the Windows-1251 bytes the window's UTF-8 bar makes of it.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("singleByte");
    const QByteArray privet("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    const QByteArray privet1251("\xCF\xF0\xE8\xE2\xE5\xF2");
    QTest::newRow("Cyrillic") << privet + "\n" << privet1251 + "\n";
    QTest::newRow("a mark at the start is dropped") << "\xEF\xBB\xBF" + privet << privet1251;
    QTest::newRow("a mark further on is a character without a code") << QByteArray("a\xEF\xBB\xBF"
                                                                                   "b")
                                                                     << QByteArray("a?b");
    QTest::newRow("the euro sign and one past 16 bits")
        << QByteArray("\xE2\x82\xAC \xF0\x9F\x98\x80") << QByteArray("\x88 ?");
    QTest::newRow("a byte that is no UTF-8") << QByteArray("a\xFF"
                                                           "b")
                                             << QByteArray("a?b");
    QTest::newRow("cut off at the end") << QByteArray("a\xD0") << QByteArray("a?");
    // The reads are 128 KiB: a letter cut in two by one of them.
    const QByteArray before((128 << 10) - 1, 'a');
    QTest::newRow("a letter across a read") << before + privet << QByteArray(before) + privet1251;
}

void CliTest::fromUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, singleByte);
    const QByteArray expected = ReferenceEncode(singleByte, Radix::Dec, false);
    QVERIFY(WriteBytes(path("in"), text));
    const Result fromFile = RunCli({"--encode=dec", "--from-utf8", path("in")});
    QCOMPARE(fromFile.err, QByteArray());
    QCOMPARE(fromFile.status, 0);
    COMPARE_BYTES(fromFile.out, expected);
    // Two files: each starts afresh, its mark dropped too.
    const Result twice = RunCli({"--encode=dec", "--from-utf8", path("in"), path("in")});
    QCOMPARE(twice.status, 0);
    COMPARE_BYTES(twice.out, expected + expected);
}

void CliTest::decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<bool>("lf");
    const auto add = [](const QString& name, const QByteArray& text, Radix radix) {
        for (bool lf : {false, true})
            QTest::addRow(
                "%s, %s%s", qPrintable(name), qPrintable(RadixOption(radix)), lf ? ", --lf" : "")
                << text << radix << lf;
    };
    for (Radix radix : Radixes) {
        add("empty", QByteArray(), radix);
        add("codes of Hello, no final break",
            radix == Radix::Dec       ? " 72 101 108 108 111\r\n 72"
                : radix == Radix::Hex ? " 48 65 6C 6C 6F\r\n 48"
                                      : " 01001000 01100101\n 01001000",
            radix);
        add("codes that are read oddly", "  72 7x2 1234 300 5a x4 0100 1000\r 1 101\n\n", radix);
        add("only breaks", QByteArray(5000, '\n') + QByteArray("\r\n").repeated(5000), radix);
        // The look after a space goes on past the read size: a code cut at
        // every place, and a line of codes longer than a piece.
        for (int cut = 1; cut <= 9; ++cut)
            add(QStringLiteral("a code %1 bytes before the read size").arg(cut),
                QByteArray(qsizetype(Piece) - cut, 'x') + " 01001000 9 97\r\n", radix);
        add("one long line of one-digit codes",
            QByteArray(" 1").repeated(qsizetype(Piece) / 2 + 77) + "\n", radix);
        QByteArray codes;
        for (const std::string& line : ReferenceSplit(RandomBytes(150000, 5).toStdString()))
            codes += QByteArray::fromStdString(ReferenceEncodeLine(line, radix)) + "\r\n";
        add("the codes of random bytes", codes, radix);
        // What was passed over is counted and its first byte placed, however
        // far in: past reads and lines, in the middle of 64 bytes.
        QByteArray stray = codes;
        stray.insert(stray.size() / 2 + 37, 'x');
        add("the codes of random bytes, one stray byte far in", stray, radix);
        add("random bytes read as codes", RandomBytes(qsizetype(Piece) + 3000, 13), radix);
        // The place of the first is counted 64 bytes at a time: a break just
        // before it, one in the 64 bytes before, a CR LF across two of them.
        add("a stray byte just after breaks", " 1\r\n 1\n\r  x", radix);
        add("a stray byte a line of spaces on", " 1\n" + QByteArray(100, ' ') + "x", radix);
        add("a CR LF across 64 bytes", QByteArray(63, ' ') + "\r\nx", radix);
        add("a lower-case letter, a tab, a code at the start of a line", " 1 1\t5a 0 \r\n101 1\n\n",
            radix);
    }
    // A one-digit Dec code keeps to itself: the space after it ends its look.
    add("a tab between letters", " 97 9 98", Radix::Dec);
}

// As "Перевести в символы" reads code lines, and as Save writes the text;
// what no code was read from is counted, the first of it placed, and the
// status says so.
void CliTest::decode()
{
    QFETCH(QByteArray, text);
    QFETCH(Radix, radix);
    QFETCH(bool, lf);
    const QByteArray expected = ReferenceDecode(text, radix, lf);
    const Passed passed = ReferencePassed(text, radix);
    const auto said = [&](const QString& where) {
        return passed.count == 0
            ? QString()
            : PassedLine(passed.count, ShownByte(passed.first), where, passed.line, passed.column);
    };
    QVERIFY(WriteBytes(path("in"), text));
    QStringList arguments {"--decode=" + RadixOption(radix)};
    if (lf)
        arguments << "--lf";

    const Result fromFile = RunCli(arguments + QStringList {path("in")});
    QCOMPARE(QString::fromUtf8(fromFile.err), said(path("in")));
    QCOMPARE(fromFile.status, passed.count == 0 ? 0 : 4);
    COMPARE_BYTES(fromFile.out, expected);

    const Result fromInput = RunCli(arguments, text);
    QCOMPARE(QString::fromUtf8(fromInput.err), said(QStringLiteral("стандартный ввод")));
    QCOMPARE(fromInput.status, passed.count == 0 ? 0 : 4);
    COMPARE_BYTES(fromInput.out, expected);
}

void CliTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Radix>("radix");
    QTest::addColumn<bool>("lf");
    AddTexts([](const char* name, const QByteArray& text) {
        for (Radix radix : Radixes)
            for (bool lf : {false, true})
                QTest::addRow("%s, %s%s", name, qPrintable(RadixOption(radix)), lf ? ", --lf" : "")
                    << text << radix << lf;
    });
}

// Encoding and then decoding gives the text back, every line with the one
// break asked for.
void CliTest::roundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(Radix, radix);
    QFETCH(bool, lf);
    const QString option = RadixOption(radix);
    const Result codes = RunCli({"--encode=" + option}, text);
    QCOMPARE(codes.status, 0);
    const Result back = RunCli(lf ? QStringList {"--decode=" + option, "--lf", "-"}
                                  : QStringList {"--decode=" + option, "-"},
        codes.out);
    QCOMPARE(back.status, 0);
    COMPARE_BYTES(back.out, Joined(ReferenceSplit(text.toStdString()), lf));
}

void CliTest::sameAsWindowSave_data()
{
    QTest::addColumn<bool>("decode");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Radix>("radix");
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    for (Radix radix : Radixes) {
        const QString option = RadixOption(radix);
        QTest::addRow("encode, empty, %s", qPrintable(option)) << false << QByteArray() << radix;
        QTest::addRow("encode, all 256 bytes, %s", qPrintable(option)) << false << all << radix;
        QTest::addRow("encode, breaks of every kind, %s", qPrintable(option))
            << false << QByteArray("Hi\r\n\r\nthere\rx\n\rlast") << radix;
        QByteArray codes;
        for (int code = 0; code < 256; ++code)
            codes +=
                QByteArray::fromStdString(ReferenceEncodeLine(std::string(1, char(code)), radix))
                + (code % 16 == 15 ? "\r\n" : "");
        QTest::addRow("decode, codes of all 256 bytes, %s", qPrintable(option))
            << true << codes << radix;
        QTest::addRow("decode, codes read oddly, %s", qPrintable(option))
            << true << QByteArray("  72 7x2\r\n\n 1 9 98 5a") << radix;
    }
}

// The real window, offscreen: the file opened, the radix checked, decoded
// when asked, then saved by "Сохранить" over an ".ASCII" file; the converter
// writes the very same bytes.
void CliTest::sameAsWindowSave()
{
    QFETCH(bool, decode);
    QFETCH(QByteArray, text);
    QFETCH(Radix, radix);
    QVERIFY(WriteBytes(path("in.txt"), text));
    const QString saved = path("saved.ASCII");
    QVERIFY(WriteBytes(saved, "old"));

    const Form form = MakeForm();
    QRadioButton* button = radix == Radix::Dec ? form->RadioButton1
        : radix == Radix::Hex                  ? form->RadioButton2
                                               : form->RadioButton3;
    button->click();
    ModalScript watcher;
    watcher.answerEveryMessage();
    form->OpenFile(Native(path("in.txt")));
    if (decode)
        form->N7Click();
    form->setWindowTitle(saved);
    form->N5Click();
    QVERIFY2(watcher.finished(), qPrintable(watcher.problems()));
    QCOMPARE(watcher.messageTexts(), QStringList {QStringLiteral("Cохранен Файл ") + saved});

    const QString option = (decode ? "--decode=" : "--encode=") + RadixOption(radix);
    const Result run = RunCli({option, path("in.txt")});
    QCOMPARE(run.status, decode && ReferencePassed(text, radix).count > 0 ? 4 : 0);
    COMPARE_BYTES(run.out, ReadBytes(saved));
}

// Each file is a text of its own, as if each were opened and saved: a last
// line without its break, or a CR at the very end, ends with its file and
// never joins the first line of the next. "-" is standard input, in its
// place among the files.
void CliTest::severalFiles()
{
    QVERIFY(WriteBytes(path("a"), "a"));
    QVERIFY(WriteBytes(path("b"), "b\r"));
    QVERIFY(WriteBytes(path("c"), "\nc"));
    const Result run = RunCli({"--encode=dec", path("a"), "-", path("b"), path("c")}, "s");
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray(" 97\r\n 115\r\n 98\r\n\r\n 99\r\n"));

    // What is passed over is counted over all files, and the first of it
    // named with its file.
    const Result decoded = RunCli({"--decode=hex", path("a"), path("c"), "-"}, " 41 c");
    QCOMPARE(decoded.status, 4);
    QCOMPARE(decoded.out, QByteArray("\r\n\r\n\r\nA\r\n"));
    QCOMPARE(QString::fromUtf8(decoded.err), PassedLine(3, "a", path("a"), 1, 1));
}

// Each input is a text of its own in every form: a C array counts its own
// bytes, places of what a decode passes over are counted from the start of
// its own file, and the first of it named is the first of the whole run.
void CliTest::eachInputStartsAfresh()
{
    QVERIFY(WriteBytes(path("a"), "ab"));
    QVERIFY(WriteBytes(path("b"), "c"));
    Setup here;
    here.workingDirectory = dir_->path();
    const Result arrays = RunCli({"--encode=hex", "--c-array", "--lf", "a", "b"}, {}, here);
    QCOMPARE(arrays.status, 0);
    QVERIFY2(arrays.out.contains("unsigned int a_len = 2;\n"), arrays.out.constData());
    QVERIFY2(arrays.out.contains("unsigned int b_len = 1;\n"), arrays.out.constData());

    QVERIFY(WriteBytes(path("codes"), "41 42\n43"));
    QVERIFY(WriteBytes(path("x"), "x"));
    QVERIFY(WriteBytes(path("y"), "44 y"));
    const Result raw = RunCli({"--decode=hex", "--raw", path("codes"), path("y")});
    QCOMPARE(raw.out, QByteArray("ABCD"));
    QCOMPARE(QString::fromUtf8(raw.err), PassedLine(1, "y", path("y"), 1, 4));
    QCOMPARE(raw.status, 4);

    const Result both = RunCli({"--decode=hex", "--raw", path("x"), path("y")});
    QCOMPARE(both.out, QByteArray("D"));
    QCOMPARE(QString::fromUtf8(both.err), PassedLine(2, "x", path("x"), 1, 1));
    QCOMPARE(both.status, 4);
}

// A file of /proc says it is empty and is not: a --skip into it is taken, not
// refused before it is read.
void CliTest::skipOfAFileThatSaysItIsEmpty()
{
    QFile version(QStringLiteral("/proc/version"));
    if (!version.open(QIODevice::ReadOnly))
        QSKIP("no /proc/version");
    const QByteArray text = version.readAll();
    QVERIFY(text.size() > 13);
    const Result run = RunCli({"--encode=hex", "--raw", "--skip=6", "--length=7", "/proc/version"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QByteArray expected;
    for (const char c : text.mid(6, 7))
        expected += (expected.isEmpty() ? "" : " ") + QByteArray(1, c).toHex().toUpper();
    QCOMPARE(run.out, expected + "\r\n");
}

// Standard input a file already read part of the way: --skip counts from
// there, and one past its end is refused before anything is written, the
// codes of a file named before it too.
void CliTest::skipCountsFromWhereStandardInputIs()
{
    QVERIFY(WriteBytes(path("in"), "abcdefgh"));
    QVERIFY(WriteBytes(path("long"), "0123456789"));
    const auto run = [&](const QString& skip) {
        QProcess shell;
        shell.setStandardInputFile(path("in"));
        // dd reads exactly three bytes and leaves the rest.
        shell.start(QStringLiteral("/bin/sh"),
            {"-c",
                QStringLiteral("dd bs=1 count=3 of=/dev/null 2>/dev/null; exec \"$0\" "
                               "--encode=hex --raw --skip=%1 \"$1\" -")
                    .arg(skip),
                QStringLiteral(CHARCODES_PROGRAM), path("long")});
        if (!shell.waitForFinished(30000))
            return Result {};
        return Result {
            shell.exitCode(), false, shell.readAllStandardOutput(), shell.readAllStandardError()};
    };
    const Result fits = run("4");
    QCOMPARE(fits.err, QByteArray());
    QCOMPARE(fits.status, 0);
    QCOMPARE(fits.out, QByteArray("34 35 36 37 38 39\r\n68\r\n"));
    const Result past = run("6");
    QCOMPARE(past.status, 2);
    QCOMPARE(past.out, QByteArray());
    QCOMPARE(QString::fromUtf8(past.err),
        QStringLiteral("charcodes: стандартный ввод: --skip=6 дальше конца: в нем всего 5 байт\n"));
}

// Reading a pipe, the codes of a line come out while the writer still holds
// the pipe open.
void CliTest::answersBeforeInputEnds()
{
    QProcess program;
    program.start(QStringLiteral(CHARCODES_PROGRAM), {"--encode=dec"});
    QVERIFY(program.waitForStarted(30000));
    program.write("Hi\n");
    QByteArray out;
    for (int i = 0; i < 100 && out.size() < 9; ++i)
        if (program.waitForReadyRead(300))
            out += program.readAllStandardOutput();
    QCOMPARE(out, QByteArray(" 72 105\r\n"));
    QCOMPARE(program.state(), QProcess::Running);
    program.write("\xC6");
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray(" 198\r\n"));
}

// Unlike Open, the converter reads what is no regular file: a FIFO, read as
// its writer writes, and a device.
void CliTest::fifoAndDevice()
{
    const QByteArray fifo = Native(path("fifo"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QProcess program;
    program.start(QStringLiteral(CHARCODES_PROGRAM), {"--encode=hex", path("fifo"), "/dev/null"});
    QVERIFY(program.waitForStarted(30000));
    // Opening blocks until the program has opened the other end.
    const int fd = ::open(fifo.constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "Hi\r", 3), ssize_t(3));
    QCOMPARE(::write(fd, "\n\xFF", 2), ssize_t(2));
    ::close(fd);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray(" 48 69\r\n FF\r\n"));
}

// -o saves as the window saves, to the name as given (no ".ASCII" added):
// a new file, an old one, one with a second hard link (which sees the new
// text), and the input file itself, read whole before it is replaced.
void CliTest::saveToFile()
{
    QVERIFY(WriteBytes(path("in"), "Hi\n"));
    const Result created = RunCli({"--encode=hex", "-o", path("new"), path("in")});
    QCOMPARE(created.err, QByteArray());
    QCOMPARE(created.status, 0);
    QCOMPARE(created.out, QByteArray());
    QCOMPARE(ReadBytes(path("new")), QByteArray(" 48 69\r\n"));
    QVERIFY(!QFileInfo::exists(path("new.ASCII")));

    QVERIFY(WriteBytes(path("old"), QByteArray(100, 'o')));
    QCOMPARE(::link(Native(path("old")).constData(), Native(path("link")).constData()), 0);
    const Result replaced = RunCli({"--decode=dec", "--lf", "--output=" + path("old")}, " 72 105");
    QCOMPARE(replaced.status, 0);
    QCOMPARE(ReadBytes(path("old")), QByteArray("Hi\n"));
    QCOMPARE(ReadBytes(path("link")), QByteArray("Hi\n"));

    const Result itself = RunCli({"--encode=dec", path("in"), "-o", path("in")});
    QCOMPARE(itself.status, 0);
    QCOMPARE(ReadBytes(path("in")), QByteArray(" 72 105\r\n"));
    // Nothing of ours is left beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

void CliTest::newOutputModeFollowsUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
    QTest::newRow("077") << 077 << 0600;
}

// A new -o output is made as any new file is, 0666 less what the umask takes
// away: the group and others may read it where the user lets them.
void CliTest::newOutputModeFollowsUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    QVERIFY(WriteBytes(path("in"), "Hi\n"));
    const mode_t before = ::umask(mode_t(umask));
    const Result run = RunCli({"--encode=hex", "-o", path("new"), path("in")});
    ::umask(before);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    struct stat status { };
    QCOMPARE(::stat(Native(path("new")).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
}

void CliTest::errors_data()
{
    QTest::addColumn<QStringList>("arguments");  // <dir> is the test's folder
    QTest::addColumn<QString>("setup");  // "user", "full", "nobody reads"
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");  // all of it, or its start when it ends in "..."

    QTest::newRow("a missing file")
        << QStringList {"--encode=hex", "<dir>/missing"} << "" << 1 << QByteArray()
        << "charcodes: <dir>/missing: не удается открыть: нет такого файла или папки\n";
    QTest::newRow("a folder") << QStringList {"--decode=hex", "<dir>"} << "" << 1 << QByteArray()
                              << "charcodes: <dir>: не удается открыть: это папка\n";
    QTest::newRow("a file nobody may read")
        << QStringList {"--encode=dec", "<dir>/secret"} << "user" << 1 << QByteArray()
        << "charcodes: <dir>/secret: не удается открыть: нет доступа\n";
    QTest::newRow("a file that fails while read")
        << QStringList {"--encode=dec", "/proc/self/mem"} << "" << 1 << QByteArray()
        << "charcodes: /proc/self/mem: ошибка чтения: ошибка ввода-вывода\n";
    QTest::newRow("a name with an escape, shown escaped")
        << QStringList {"--encode=dec", "<dir>/\x1b[2Jx"} << "" << 1 << QByteArray()
        << "charcodes: <dir>/\\x1b[2Jx: не удается открыть: нет такого файла или папки\n";
    QTest::newRow("a missing file among good ones: the others are converted")
        << QStringList {"--encode=dec", "<dir>/good", "<dir>/missing", "<dir>/good"} << "" << 1
        << QByteArray(" 97\r\n 97\r\n")
        << "charcodes: <dir>/missing: не удается открыть: нет такого файла или папки\n";
    QTest::newRow("standard output a full disk")
        << QStringList {"--encode=bin", "<dir>/good"} << "full" << 1 << QByteArray()
        << "charcodes: стандартный вывод: ошибка записи: нет места на устройстве\n";
    QTest::newRow("-o a device") << QStringList {"--encode=bin", "-o", "/dev/full", "<dir>/good"}
                                 << "" << 1 << QByteArray()
                                 << "charcodes: /dev/full: не сохранен: это не обычный файл\n";
    QTest::newRow("-o a folder") << QStringList {"--encode=bin", "-o", "<dir>", "<dir>/good"} << ""
                                 << 1 << QByteArray()
                                 << "charcodes: <dir>: не сохранен: это папка\n";
    QTest::newRow("-o in a folder that is not there")
        << QStringList {"--encode=bin", "-o", "<dir>/none/x", "<dir>/good"} << "" << 1
        << QByteArray() << "charcodes: <dir>/none/x: не сохранен: нет такого файла или папки\n";
    QTest::newRow("an unknown radix")
        << QStringList {"--encode=7", "<dir>/good"} << "" << 2 << QByteArray()
        << "charcodes: неизвестное основание \"7\": нужно dec, hex, oct или bin\n";
    QTest::newRow("no radix") << QStringList {"--decode"} << "" << 2 << QByteArray()
                              << "charcodes: у параметра --decode нет значения\n...";
    QTest::newRow("an unknown option beside --encode") << QStringList {"--encode=hex",
        "--crlf"} << "" << 2 << QByteArray() << "charcodes: неизвестный параметр --crlf\n...";
    QTest::newRow("--lf alone") << QStringList {"--lf", "<dir>/good"} << "" << 2 << QByteArray()
                                << "charcodes: --lf действует только вместе с --encode или "
                                   "--decode\n...";
    QTest::newRow("--width without --raw")
        << QStringList {"--encode=hex", "--width=8"} << "" << 2 << QByteArray()
        << "charcodes: --width действует только вместе с --raw или --c-array\n...";
    QTest::newRow("a notation with --decode")
        << QStringList {"-d", "hex", "--lower"} << "" << 2 << QByteArray()
        << "charcodes: --lower действует только вместе с --encode\n...";
    QTest::newRow("oct by the window's rule")
        << QStringList {"--decode=oct"} << "" << 2 << QByteArray()
        << "charcodes: основание oct читается только с "
           "--raw\n...";
    QTest::newRow("--lf with --decode --raw")
        << QStringList {"--decode=hex", "--raw", "--lf"} << "" << 2 << QByteArray()
        << "charcodes: --lf не действует вместе с --decode --raw: выводятся только байты "
           "кодов\n...";
    QTest::newRow("--array-name without --c-array")
        << QStringList {"--encode=hex", "--raw", "--array-name=x"} << "" << 2 << QByteArray()
        << "charcodes: --array-name действует только вместе с --c-array\n...";
    QTest::newRow("--from-utf8 with --decode")
        << QStringList {"--decode=hex", "--from-utf8"} << "" << 2 << QByteArray()
        << "charcodes: --from-utf8 действует только вместе с --encode\n...";
    QTest::newRow("an empty name after -o")
        << QStringList {"--encode=hex", "-o", "", "<dir>/good"} << "" << 2 << QByteArray()
        << "charcodes: пустое имя файла у параметра -o\n...";
    QTest::newRow("-o - is standard output")
        << QStringList {"--encode=dec", "-o", "-", "<dir>/good"} << "" << 0 << QByteArray(" 97\r\n")
        << "";
    QTest::newRow("both ways") << QStringList {"--encode=hex", "--decode=hex"} << "" << 2
                               << QByteArray()
                               << "charcodes: --encode и --decode не указываются вместе\n...";
}

// Each failure says in one line which file and why, and the status is not 0;
// what could be converted still is.
void CliTest::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QVERIFY(WriteBytes(path("good"), "a"));
    QVERIFY(WriteBytes(path("secret"), "s"));
    QCOMPARE(::chmod(Native(path("secret")).constData(), 0), 0);
    QCOMPARE(::chmod(Native(dir_->path()).constData(), 0755), 0);
    Setup how;
    how.asUser = setup == "user";
    if (setup == "full")
        how.outputFile = "/dev/full";
    arguments.replaceInStrings("<dir>", dir_->path());
    err.replace("<dir>", dir_->path());

    const Result run = RunCli(arguments, QByteArray(), how);
    QVERIFY2(!run.signalled, run.err.constData());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    const QString said = QString::fromUtf8(run.err);
    if (err.endsWith("...")) {
        err.chop(3);
        QVERIFY2(said.startsWith(err), qPrintable(said));
    } else {
        QCOMPARE(said, err);
    }
}

void CliTest::failedSaveLeavesOldFile_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("err");
    QTest::newRow("an input that cannot be read")
        << "input"
        << "charcodes: <out>: не сохранен, файл остался прежним\n";
    QTest::newRow("a file nobody may write") << "read-only"
                                             << "charcodes: <out>: не сохранен: нет доступа\n";
    QTest::newRow("over the file-size limit")
        << "limit"
        << "charcodes: <out>: не сохранен: файл слишком велик\n";
}

// A save that cannot be whole leaves the old file byte for byte, and says
// so: nothing unwritten is reported as written.
void CliTest::failedSaveLeavesOldFile()
{
    QFETCH(QString, why);
    QFETCH(QString, err);
    QVERIFY(WriteBytes(path("in"), RandomBytes(20000, 3)));
    const QByteArray old = "the old text\r\n";
    const QString out = path("out");
    QVERIFY(WriteBytes(out, old));
    QCOMPARE(::chmod(Native(dir_->path()).constData(), 0777), 0);
    Setup how;
    how.asUser = true;
    QStringList arguments {"--encode=bin", "-o", out, path("in")};
    if (why == "input")
        arguments << path("missing");
    if (why == "read-only")
        QCOMPARE(::chmod(Native(out).constData(), 0444), 0);
    else if (::geteuid() == 0)
        QCOMPARE(::chown(Native(out).constData(), 65534, 65534), 0);
    if (why == "limit")
        how.maxFileSize = 50000;

    const Result run = RunCli(arguments, QByteArray(), how);
    QVERIFY2(!run.signalled, run.err.constData());
    QCOMPARE(run.status, 1);
    const QString said = QString::fromUtf8(run.err);
    QVERIFY2(said.endsWith(err.replace("<out>", out)), qPrintable(said));
    QCOMPARE(ReadBytes(out), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Whoever read the output went away: the program ends at once and says
// nothing, as cat does; by SIGPIPE, a status that is not 0.
void CliTest::brokenPipeIsQuiet()
{
    QVERIFY(WriteBytes(path("in"), RandomBytes(qsizetype(Piece) * 4, 9)));
    Setup how;
    how.brokenPipe = true;
    const Result run = RunCli({"--encode=hex", path("in")}, QByteArray(), how);
    QCOMPARE(run.err, QByteArray());
    QVERIFY(run.signalled);
    QCOMPARE(run.status, SIGPIPE);
}

void CliTest::notations_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QByteArray seventeen;
    for (int code = 0; code < 17; ++code)
        seventeen += char(code);

    QTest::newRow("--raw: CR and LF are codes too") << QStringList {"--encode=hex",
        "--raw"} << QByteArray("Hi\r\n") << QByteArray("48 69 0D 0A\r\n");
    QTest::newRow("--raw: 16 codes to a line") << QStringList {"--encode=hex", "--raw",
        "--lf"} << seventeen << QByteArray("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10\n");
    QTest::newRow("--width=2") << QStringList {"--encode=hex", "--raw", "--width=2"}
                               << QByteArray("Hi\r\n") << QByteArray("48 69\r\n0D 0A\r\n");
    QTest::newRow("--width=0: one line") << QStringList {"--encode=hex", "--raw", "--width=0",
        "--lf"} << seventeen << QByteArray("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\n");
    QTest::newRow("--raw, empty") << QStringList {"--encode=hex", "--raw"} << QByteArray()
                                  << QByteArray();
    QTest::newRow("--raw dec") << QStringList {"--encode=dec", "--raw"} << QByteArray("\0\xFF\n", 3)
                               << QByteArray("0 255 10\r\n");
    QTest::newRow("--raw bin") << QStringList {"--encode=bin", "--raw", "--lf"}
                               << QByteArray("\x01\x80") << QByteArray("00000001 10000000\n");
    QTest::newRow("--raw oct") << QStringList {"--encode=oct", "--raw"} << QByteArray("Hi\0", 3)
                               << QByteArray("110 151 000\r\n");
    QTest::newRow("the radix as a number")
        << QStringList {"--encode=8", "--raw"} << QByteArray("\xFF") << QByteArray("377\r\n");
    QTest::newRow("--lower") << QStringList {"--encode=hex", "--raw", "--lower"}
                             << QByteArray("\xAB\xCD") << QByteArray("ab cd\r\n");
    QTest::newRow("--prefix and --separator")
        << QStringList {"--encode=hex", "--raw", "--prefix=0x", "--separator=, "}
        << QByteArray("Hi") << QByteArray("0x48, 0x69\r\n");
    QTest::newRow("a line ends with the separator's comma, not its space")
        << QStringList {"--encode=dec", "--raw", "--separator=, ", "--width=2", "--lf"}
        << QByteArray("Hi!") << QByteArray("72, 105,\n33\n");
    QTest::newRow("packed, as xxd -p writes")
        << QStringList {"--encode=hex", "--raw", "--lower", "--separator=", "--width=4", "--lf"}
        << QByteArray("Hello") << QByteArray("48656c6c\n6f\n");
    QTest::newRow("all the notations at once")
        << QStringList {"--encode=bin", "--raw", "--prefix=0b", "--separator=;", "--width=0"}
        << QByteArray("\x05\xF0") << QByteArray("0b00000101;0b11110000\r\n");
    QTest::newRow("--skip and --length")
        << QStringList {"--encode=hex", "--raw", "--skip=1", "--length=3"} << QByteArray("Hello")
        << QByteArray("65 6C 6C\r\n");
    QTest::newRow("--length past the end") << QStringList {"--encode=hex", "--raw", "--length=9"}
                                           << QByteArray("Hi") << QByteArray("48 69\r\n");
    QTest::newRow("--skip to the very end")
        << QStringList {"--encode=hex", "--raw", "--skip=2"} << QByteArray("Hi") << QByteArray();
    QTest::newRow("--length=0") << QStringList {"--encode=dec", "--length=0"} << QByteArray("Hi")
                                << QByteArray();
    QTest::newRow("-e and its radix")
        << QStringList {"-e", "hex", "--raw"} << QByteArray("Hi") << QByteArray("48 69\r\n");
    QTest::newRow("-e=") << QStringList {"-e=dec"} << QByteArray("Hi") << QByteArray(" 72 105\r\n");
    // Without --raw the codes stay one line for each line of text, each
    // after a space.
    QTest::newRow("lines, --lower and --prefix") << QStringList {"--encode=hex", "--lower",
        "--prefix=0x"} << QByteArray("Hi\n\xAB") << QByteArray(" 0x48 0x69\r\n 0xab\r\n");
    QTest::newRow("lines, oct") << QStringList {"--encode=oct", "--lf"} << QByteArray("Hi\r\n\r\n!")
                                << QByteArray(" 110 151\n\n 041\n");
    QTest::newRow("lines, --skip counts bytes, breaks too") << QStringList {
        "--encode=dec", "--skip=2"} << QByteArray("ab\ncd") << QByteArray("\r\n 99 100\r\n");
    QTest::newRow("--c-array in dec, from standard input")
        << QStringList {"--encode=dec", "--c-array"} << QByteArray("Hi")
        << QByteArray("unsigned char stdin[] = {\r\n  72, 105\r\n};\r\nunsigned int "
                      "stdin_len = 2;\r\n");
    QTest::newRow("--c-array in oct, named, four to a line")
        << QStringList {"--encode=oct", "--c-array", "--array-name=codes", "--width=4", "--lf"}
        << QByteArray("Hello")
        << QByteArray("unsigned char codes[] = {\n  0110, 0145, 0154, 0154,\n  0157\n};\n"
                      "unsigned int codes_len = 5;\n");
    QTest::newRow("--c-array in bin, upper-case prefix given")
        << QStringList {"--encode=bin", "--c-array", "--prefix=0B", "--lf"} << QByteArray("\x81")
        << QByteArray("unsigned char stdin[] = {\n  0B10000001\n};\nunsigned int stdin_len = "
                      "1;\n");
    QTest::newRow("--c-array, --skip and --length")
        << QStringList {"--encode=hex", "--c-array", "--skip=1", "--length=1", "--lf"}
        << QByteArray("Hi!")
        << QByteArray("unsigned char stdin[] = {\n  0x69\n};\nunsigned int "
                      "stdin_len = 1;\n");
}

// Each notation against the very bytes it writes, from standard input; and
// from two files, each of which ends its own last line.
void CliTest::notations()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const Result run = RunCli(arguments, text);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    COMPARE_BYTES(run.out, expected);

    if (arguments.contains("--c-array"))
        return;
    QVERIFY(WriteBytes(path("in"), text));
    const Result twice = RunCli(arguments + QStringList {path("in"), path("in")});
    QCOMPARE(twice.status, 0);
    COMPARE_BYTES(twice.out, expected + expected);
}

void CliTest::cArrayAsXxd_data()
{
    QTest::addColumn<QString>("name");  // as given, in the test's folder
    QTest::addColumn<QByteArray>("text");
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    QTest::newRow("empty") << "in" << QByteArray();
    QTest::newRow("one byte") << "in" << QByteArray("\n");
    QTest::newRow("a full line of 12") << "in" << QByteArray("Hello, world");
    QTest::newRow("13 bytes") << "in" << QByteArray("Hello, world!");
    QTest::newRow("all 256 bytes") << "in" << all;
    QTest::newRow("random bytes") << "in" << RandomBytes(5000, 17);
    QTest::newRow("a name with a leading digit and dots") << "9x-y.z" << QByteArray("ab");
    QTest::newRow("a name with a leading 0") << "0in" << QByteArray("ab");
    QTest::newRow("a path in a folder, with a space") << "sub/a b" << QByteArray("ab");
}

// The C array form is what xxd -i writes for the same file, byte for byte.
void CliTest::cArrayAsXxd()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    const QString xxd = QStandardPaths::findExecutable("xxd");
    if (xxd.isEmpty())
        QSKIP("xxd is not installed");
    QVERIFY(QDir(dir_->path()).mkpath("sub"));
    QVERIFY(WriteBytes(path(name), text));
    QProcess reference;
    reference.setWorkingDirectory(dir_->path());
    reference.start(xxd, {"-i", name});
    QVERIFY(reference.waitForFinished(30000));
    QCOMPARE(reference.exitCode(), 0);
    const QByteArray expected = reference.readAllStandardOutput();
    QVERIFY(expected.startsWith("unsigned char "));

    Setup here;
    here.workingDirectory = dir_->path();
    const Result run = RunCli({"--encode=hex", "--c-array", "--lf", name}, QByteArray(), here);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    COMPARE_BYTES(run.out, expected);
}

void CliTest::rawDecode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("err");  // <in> is standard input

    QTest::newRow("packed, as xxd -p writes")
        << QStringList {"--decode=hex", "--raw"} << QByteArray("4869\n0d0a\n")
        << QByteArray("Hi\r\n") << "";
    QTest::newRow("at the start of a line, any separators, either case")
        << QStringList {"--decode=hex", "--raw"} << QByteArray("48 69,,\t6c\r\n  6C  ,0a")
        << QByteArray("Hill\n") << "";
    QTest::newRow("a prefix, or none") << QStringList {"--decode=hex", "--raw"}
                                       << QByteArray("0x48, 0X69,0b") << QByteArray("Hi\x0B") << "";
    QTest::newRow("a short code is a whole one")
        << QStringList {"--decode=hex", "--raw"} << QByteArray("A 0x7 0") << QByteArray("\n\a\0", 3)
        << "";
    QTest::newRow("dec, leading zeros")
        << QStringList {"--decode=dec", "--raw"} << QByteArray("72 105 007 0 255")
        << QByteArray("Hi\a\0\xFF", 5) << "";
    QTest::newRow("bin, packed and with a prefix")
        << QStringList {"-d", "bin", "--raw"} << QByteArray("0100100001101001 0b1 1")
        << QByteArray("Hi\x01\x01") << "";
    QTest::newRow("oct, as od -b and C write it")
        << QStringList {"--decode=oct", "--raw"} << QByteArray("110 0151 0o41 377")
        << QByteArray("Hi!\xFF") << "";
    QTest::newRow("the C array form read back: its words passed over")
        << QStringList {"--decode=hex", "--raw"}
        << QByteArray("unsigned char in[] = {\n  0x48, 0x69\n};\n") << QByteArray("Hi")
        << PassedLine(20, "u", "<in>", 1, 1);
    QTest::newRow("a value over 255")
        << QStringList {"--decode=dec", "--raw"} << QByteArray("72 256 105") << QByteArray("Hi")
        << PassedLine(3, "2", "<in>", 1, 4);
    QTest::newRow("octal over 255") << QStringList {"--decode=oct", "--raw"} << QByteArray("400")
                                    << QByteArray() << PassedLine(3, "4", "<in>", 1, 1);
    QTest::newRow("a digit left after packed codes")
        << QStringList {"--decode=hex", "--raw"} << QByteArray("48\n486") << QByteArray("HH")
        << PassedLine(1, "6", "<in>", 2, 3);
    QTest::newRow("a word that is no code, all of it")
        << QStringList {"--decode=hex", "--raw"} << QByteArray("48 4g8 69") << QByteArray("Hi")
        << PassedLine(3, "4", "<in>", 1, 4);
    QTest::newRow("codes before a stray letter stay")
        << QStringList {"--decode=hex", "--raw"} << QByteArray("4869zz 21") << QByteArray("Hi!")
        << PassedLine(2, "z", "<in>", 1, 5);
    QTest::newRow("a prefix alone") << QStringList {"--decode=hex", "--raw"} << QByteArray("0x")
                                    << QByteArray() << PassedLine(2, "0", "<in>", 1, 1);
    QTest::newRow("the wrong radix: hex read as dec")
        << QStringList {"--decode=dec", "--raw"} << QByteArray("48 6C\r\n4F") << QByteArray("0")
        << PassedLine(4, "6", "<in>", 1, 4);
    QTest::newRow("lines counted for every kind of break")
        << QStringList {"--decode=hex", "--raw"} << QByteArray("41\r\n41\r41\n\n  q")
        << QByteArray("AAA") << PassedLine(1, "q", "<in>", 5, 3);
    QTest::newRow("the window's rule: a lower-case letter and the start of a line")
        << QStringList {"--decode=hex"} << QByteArray(" 48 5a\r\nHi") << QByteArray("HP\r\n\r\n")
        << PassedLine(3, "a", "<in>", 1, 6);
}

// Codes read anywhere: whatever is not read is counted, and the first of it
// placed, in one line at the end, with a status of its own.
void CliTest::rawDecode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QFETCH(QString, err);
    const Result run = RunCli(arguments, text);
    COMPARE_BYTES(run.out, expected);
    QCOMPARE(QString::fromUtf8(run.err), err.replace("<in>", "стандартный ввод"));
    QCOMPARE(run.status, err.isEmpty() ? 0 : 4);

    // Saved all the same, and said the same way.
    const Result saved = RunCli(arguments + QStringList {"-o", path("out")}, text);
    QCOMPARE(saved.out, QByteArray());
    QCOMPARE(QString::fromUtf8(saved.err), err);
    QCOMPARE(saved.status, err.isEmpty() ? 0 : 4);
    COMPARE_BYTES(ReadBytes(path("out")), expected);
}

void CliTest::rawRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    const auto add = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text; };
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    add("empty", QByteArray());
    add("only CR", QByteArray(5000, '\r'));
    add("only LF", QByteArray(5000, '\n'));
    add("only CR LF", QByteArray("\r\n").repeated(3000));
    add("one byte", "x");
    add("all 256 bytes", all);
    // More than one read of the encoder, and its codes more than one read of
    // the decoder, cut anywhere.
    add("random bytes", RandomBytes(qsizetype(Piece) + 777, 23));
}

// Byte for byte back, by ourselves and beside xxd either way: every byte a
// code, the breaks too; through pipes, in every radix and notation.
void CliTest::rawRoundTrip()
{
    QFETCH(QByteArray, text);
    const QList<QStringList> notations {
        {"hex"},
        {"dec"},
        {"bin"},
        {"oct"},
        {"hex", "--lower", "--prefix=0x", "--separator=, ", "--width=0"},
        {"hex", "--separator=", "--width=30"},
        {"bin", "--prefix=0b", "--separator=,", "--width=7", "--lf"},
        {"dec", "--separator=\t", "--width=1"},
    };
    for (const QStringList& notation : notations) {
        const QString radix = notation.front();
        const Result codes = RunCli(QStringList {"-e", radix, "--raw"} + notation.mid(1), text);
        QCOMPARE(codes.status, 0);
        const Result back = RunCli({"-d", radix, "--raw"}, codes.out);
        QCOMPARE(back.err, QByteArray());
        QCOMPARE(back.status, 0);
        COMPARE_BYTES(back.out, text);
    }

    const QString xxd = QStandardPaths::findExecutable("xxd");
    if (xxd.isEmpty())
        QSKIP("xxd is not installed");
    QVERIFY(WriteBytes(path("in"), text));
    const Result ours = RunCli({"--encode=hex", "--raw", path("in")});
    QCOMPARE(ours.status, 0);
    QProcess reverse;
    reverse.start(xxd, {"-r", "-p"});
    QVERIFY(reverse.waitForStarted(30000));
    reverse.write(ours.out);
    reverse.closeWriteChannel();
    QVERIFY(reverse.waitForFinished(60000));
    COMPARE_BYTES(reverse.readAllStandardOutput(), text);

    QProcess plain;
    plain.start(xxd, {"-p", path("in")});
    QVERIFY(plain.waitForFinished(60000));
    const QByteArray xxdCodes = plain.readAllStandardOutput();
    const Result read = RunCli({"--decode=hex", "--raw"}, xxdCodes);
    QCOMPARE(read.err, QByteArray());
    QCOMPARE(read.status, 0);
    COMPARE_BYTES(read.out, text);

    // And xxd -p's own layout, as --help says, byte for byte.
    const Result asXxd =
        RunCli({"-e", "hex", "--raw", "--lower", "--separator=", "--width=30", "--lf", path("in")});
    QCOMPARE(asXxd.status, 0);
    COMPARE_BYTES(asXxd.out, xxdCodes);
}

// A pipe that brings the codes in pieces, a code cut between two of them:
// each byte comes out once its code is whole, and the cut code still reads
// as one. Each piece is written only once the output shows the one before
// was read.
void CliTest::rawInPieces()
{
    struct Step {
        QByteArray write;
        QByteArray output;  // what has come out once it is read
    };
    const QList<std::pair<QStringList, QList<Step>>> runs {
        {{"--decode=hex", "--raw"}, {{"48 6", "H"}, {"9 0", "Hi"}, {"x4", "Hi"}, {"1\n", "HiA"}}},
        {{"--decode=dec", "--raw"}, {{"72 1", "H"}, {"0", "H"}, {"5 3", "Hi"}, {"3", "Hi"}}},
        {{"--decode=bin", "--raw"}, {{"0100", ""}, {"1000 1", "H"}}},
        {{"--encode=hex", "--raw", "--width=2", "--lf"},
            {{"H", "48"}, {"i", "48 69"}, {"!", "48 69\n21"}}},
    };
    for (const auto& [arguments, steps] : runs) {
        QProcess program;
        program.start(QStringLiteral(CHARCODES_PROGRAM), arguments);
        QVERIFY(program.waitForStarted(30000));
        QByteArray out;
        for (const Step& step : steps) {
            program.write(step.write);
            QVERIFY(program.waitForBytesWritten(10000));
            for (int i = 0; i < 50 && out.size() < step.output.size(); ++i)
                if (program.waitForReadyRead(200))
                    out += program.readAllStandardOutput();
            QCOMPARE(out, step.output);
        }
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(30000));
        out += program.readAllStandardOutput();
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardError(), QByteArray());
        const QByteArray whole = arguments.contains("--decode=hex") ? "HiA"
            : arguments.contains("--decode=dec")                    ? "Hi!"
            : arguments.contains("--decode=bin")                    ? "H\x01"
                                                                    : "48 69\n21\n";
        QCOMPARE(out, whole);
    }
}

void CliTest::badValues_data()
{
    QTest::addColumn<QStringList>("arguments");  // <dir> is the test's folder
    QTest::addColumn<bool>("throughPipe");  // the input on standard input, not named
    QTest::addColumn<QString>("err");  // all of it, one line

    QTest::newRow("a width of -1")
        << QStringList {"--encode=hex", "--raw", "--width=-1"} << false
        << "charcodes: неверное значение --width: \"-1\": нужно целое число, 0 или больше\n";
    QTest::newRow("a radix of 7") << QStringList {"-e", "7", "--raw"} << false
                                  << "charcodes: неизвестное основание \"7\": нужно dec, hex, "
                                     "oct или bin\n";
    QTest::newRow("a skip that is no number") << QStringList {"--encode=hex", "--skip=1k"} << false
                                              << "charcodes: неверное значение --skip: \"1k\": "
                                                 "нужно целое число, 0 или больше\n";
    QTest::newRow("a skip too large to count")
        << QStringList {"--encode=hex", "--skip=99999999999999999999"} << false
        << "charcodes: слишком большое значение --skip: \"99999999999999999999\"\n";
    QTest::newRow("an empty length") << QStringList {"--encode=hex", "--length="} << false
                                     << "charcodes: неверное значение --length: \"\": нужно "
                                        "целое число, 0 или больше\n";
    QTest::newRow("a prefix too long")
        << QStringList {"--encode=hex", "--raw", "--prefix=0123456789abcdefg"} << false
        << "charcodes: слишком длинное значение --prefix: не "
           "больше 16 байт\n";
    QTest::newRow("a skip past the end of a file") << QStringList {"--encode=hex", "--raw",
        "--skip=6"} << false << "charcodes: <in>: --skip=6 дальше конца: в нем всего 5 байт\n";
    QTest::newRow("a skip past the end of a pipe")
        << QStringList {"--encode=hex", "--c-array", "--skip=1001"} << true
        << "charcodes: стандартный ввод: --skip=1001 дальше конца: в нем всего 5 байт\n";
}

// A value no option can take: one line, status 2, and the file -o names is
// neither made nor changed.
void CliTest::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, throughPipe);
    QFETCH(QString, err);
    QVERIFY(WriteBytes(path("in"), "Hello"));
    err.replace("<in>", path("in"));
    const QStringList input = throughPipe ? QStringList {} : QStringList {path("in")};
    const QByteArray piped = throughPipe ? "Hello" : "";

    const Result run = RunCli(arguments + input, piped);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), err);
    QCOMPARE(run.status, 2);

    const Result created = RunCli(arguments + QStringList {"-o", path("new")} + input, piped);
    QCOMPARE(QString::fromUtf8(created.err), err);
    QCOMPARE(created.status, 2);
    QVERIFY(!QFileInfo::exists(path("new")));

    QVERIFY(WriteBytes(path("old"), "old"));
    const Result kept = RunCli(arguments + QStringList {"-o", path("old")} + input, piped);
    QCOMPARE(kept.status, 2);
    QCOMPARE(ReadBytes(path("old")), QByteArray("old"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

CHARCODES_TEST_MAIN(CliTest)

#include "tst_cli.moc"
