// SPDX-License-Identifier: MIT
// The command line: how it is read, a file named on it opened in the real
// window at start, and the program itself run without a display.

#include "lines.h"
#include "modalscript.h"
#include "testmain.h"

#include "cli/commandline.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "services/errorreport.h"
#include "window/Unit1.h"
#include "window/startup.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// The program run as from a terminal with no display at all: no X, no
// Wayland and no platform chosen for Qt.
struct Run {
    int status = -1;
    bool crashed = false;
    QString out;
    QString err;
};

Run RunProgram(const QStringList& arguments, const QString& display = QString())
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    if (display.contains(u'='))
        env.insert(display.section(u'=', 0, 0), display.section(u'=', 1));
    else if (!display.isEmpty())
        env.insert("DISPLAY", display);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CHARCODES_PROGRAM), arguments);
    Run run;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        run.err = "did not end within 30 s";
        return run;
    }
    run.crashed = program.exitStatus() != QProcess::NormalExit;
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// `text` starts with `start`, or both are empty.
bool Begins(const QString& text, const QString& start)
{
    return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Form1 = nullptr; }

    void parse_data();
    void parse();
    void givenBytesOfTheName();
    void convertJob();
    void deepRelativeNameOpensAtStart();
    void programNameFromItsPath_data();
    void programNameFromItsPath();
    void fileOpensAtStart_data();
    void fileOpensAtStart();
    void nameThatIsNotUtf8OpensAtStart();
    void withoutDisplay_data();
    void withoutDisplay();
    void fileSizeLimitDoesNotKill();
};

void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");  // after the program's path
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("says");  // a part of what is printed

    const int run = int(Action::Run), help = int(Action::ShowHelp),
              version = int(Action::ShowVersion), refuse = int(Action::Refuse),
              convert = int(Action::Convert);
    QTest::newRow("nothing") << QStringList {} << run << ""
                             << "";
    QTest::newRow("one file") << QStringList {"a.txt"} << run << "a.txt"
                              << "";
    QTest::newRow("several files: the first")
        << QStringList {"/x/a b.txt", "c.txt"} << run << "/x/a b.txt"
        << "";
    QTest::newRow("a Cyrillic name") << QStringList {"Привет.txt"} << run << "Привет.txt"
                                     << "";
    QTest::newRow("a name that starts with a dash, after --")
        << QStringList {"--", "-x.txt"} << run << "-x.txt"
        << "";
    QTest::newRow("a lone dash is a name") << QStringList {"-"} << run << "-"
                                           << "";
    QTest::newRow("Qt's own options go on to Qt")
        << QStringList {"-platform", "offscreen", "-style=Fusion", "-reverse", "a.txt"} << run
        << "a.txt"
        << "";
    QTest::newRow("--help") << QStringList {"--help"} << help << ""
                            << "--version";
    QTest::newRow("-h, beside a file") << QStringList {"a.txt", "-h"} << help << ""
                                       << "[ФАЙЛ]";
    QTest::newRow("--version") << QStringList {"--version"} << version << ""
                               << QStringLiteral("charcodes " CHARCODES_VERSION "\n");
    QTest::newRow("-v") << QStringList {"-v"} << version << "" << CHARCODES_VERSION;
    QTest::newRow("an unknown option") << QStringList {"--bogus", "a.txt"} << refuse << ""
                                       << "неизвестный параметр --bogus\n";
    QTest::newRow("an unknown short option: the usage follows")
        << QStringList {"-q"} << refuse << ""
        << "Использование: charcodes [ПАРАМЕТРЫ] [ФАЙЛ]";
    QTest::newRow("a value given to --version") << QStringList {"--version=2"} << refuse << ""
                                                << "charcodes: ";
    QTest::newRow("one of Qt's options without its value")
        << QStringList {"a.txt", "-platform"} << refuse << ""
        << "charcodes: ";
    QTest::newRow("short options run together are not read apart")
        << QStringList {"-hv"} << refuse << ""
        << "неизвестный параметр --hv\n";
    QTest::newRow("a value given to --help: said in Russian")
        << QStringList {"--help=x"} << refuse << ""
        << "charcodes: у параметра --help не бывает значения\n";
    QTest::newRow("an unknown option's escape shown escaped")
        << QStringList {"--a\x1b]0;x\x07\xc2\x9b"} << refuse << ""
        << "неизвестный параметр --a\\x1b]0;x\\x07\\xc2\\x9b\n";
    QTest::newRow("--encode runs the converter")
        << QStringList {"--encode=hex", "a.txt"} << convert << ""
        << "";
    QTest::newRow("--decode and its radix apart, -o")
        << QStringList {"--decode", "bin", "-o", "out"} << convert << ""
        << "";
    QTest::newRow("an unknown radix") << QStringList {"--encode=7"} << refuse << ""
                                      << "неизвестное основание \"7\"";
    QTest::newRow("--encode without its radix") << QStringList {"--encode"} << refuse << ""
                                                << "у параметра --encode нет значения";
    QTest::newRow("--lf without a conversion")
        << QStringList {"--lf", "a.txt"} << refuse << ""
        << "--lf действует только вместе с --encode или --decode";
    QTest::newRow("-o without a conversion")
        << QStringList {"-o", "x", "a.txt"} << refuse << ""
        << "-o действует только вместе с --encode или --decode";
    QTest::newRow("both conversions")
        << QStringList {"--encode=dec", "--decode=dec"} << refuse << ""
        << "--encode и --decode не указываются вместе";
    QTest::newRow("--help beside --encode") << QStringList {"--encode=dec", "--help"} << help << ""
                                            << "--encode=ОСНОВАНИЕ";
    QTest::newRow("an unknown short option, named with one dash")
        << QStringList {"-q"} << refuse << ""
        << "неизвестный параметр -q\n";
    QTest::newRow("two unknown options") << QStringList {"--bogus", "-q"} << refuse << ""
                                         << "неизвестные параметры --bogus, -q\n";
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(QString, says);
    QByteArrayList given {"/usr/bin/charcodes"};
    for (const QString& argument : arguments)
        given << argument.toUtf8();

    const CommandLine command = ParseCommandLine(given);
    QCOMPARE(int(command.action), action);
    QCOMPARE(command.file, file);
    QCOMPARE(command.localFile, file.toUtf8());
    QVERIFY2(command.message.contains(says), qPrintable(command.message));
    QCOMPARE(
        command.message.isEmpty(), action == int(Action::Run) || action == int(Action::Convert));
    // Every message is the program's own, none of Qt's English.
    QVERIFY2(!command.message.contains("Unexpected") && !command.message.contains("Missing"),
        qPrintable(command.message));
}

// What the converter is asked to do, the names kept as their bytes.
void CommandLineTest::convertJob()
{
    const QByteArray name("\xFF\xFE.txt");
    const CommandLine encode = ParseCommandLine(
        {"charcodes", "--encode=Bin", "--lf", "a", "-", "--output=o\xFF", "--", "-x", name});
    QCOMPARE(int(encode.action), int(Action::Convert));
    QCOMPARE(int(encode.job.direction), int(cli::Job::Direction::Encode));
    QCOMPARE(int(encode.job.radix), int(convert::Radix::Bin));
    QVERIFY(encode.job.lf);
    QCOMPARE(encode.job.inputs, (QByteArrayList {"a", "-", "-x", name}));
    QCOMPARE(encode.job.output, QByteArray("o\xFF"));

    const CommandLine decode = ParseCommandLine({"charcodes", "--decode", "hex", "-o", "-"});
    QCOMPARE(int(decode.action), int(Action::Convert));
    QCOMPARE(int(decode.job.direction), int(cli::Job::Direction::Decode));
    QCOMPARE(int(decode.job.radix), int(convert::Radix::Hex));
    QVERIFY(!decode.job.lf);
    QCOMPARE(decode.job.inputs, QByteArrayList {});
    QCOMPARE(decode.job.output, QByteArray());
}

void CommandLineTest::programNameFromItsPath_data()
{
    QTest::addColumn<QByteArray>("path");  // the program's, as the system gives it
    QTest::addColumn<QString>("name");
    QTest::newRow("installed") << QByteArray("/usr/bin/charcodes") << "charcodes";
    QTest::newRow("started by another name") << QByteArray("./build/codes") << "codes";
    QTest::newRow("no path at all") << QByteArray() << "charcodes";
}

// The messages name the program as it was started.
void CommandLineTest::programNameFromItsPath()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, name);
    const CommandLine refused = ParseCommandLine({path, "--bogus"});
    QVERIFY2(refused.message.startsWith(name + ": неизвестный параметр --bogus\n"),
        qPrintable(refused.message));
    QVERIFY2(
        refused.message.contains("Справка: " + name + " --help\n"), qPrintable(refused.message));
    QCOMPARE(ParseCommandLine({path, "--version"}).message,
        name + QStringLiteral(" " CHARCODES_VERSION "\n"));
    // Started with no arguments at all, not even its name, as execve allows:
    // the window opens, empty.
    if (path.isEmpty()) {
        const CommandLine none = ParseCommandLine(QByteArrayList {});
        QVERIFY(none.message.isEmpty());
        QVERIFY(none.localFile.isEmpty());
    }
}

// A name that is no valid UTF-8 keeps its bytes, which the file has; its
// text only stands in for it.
void CommandLineTest::givenBytesOfTheName()
{
    const QByteArray name("/tmp/\xCF\xF0\xE8.txt");  // Windows-1251 "При"
    const CommandLine command = ParseCommandLine({"charcodes", "-v", "--", name});
    QCOMPARE(int(command.action), int(Action::ShowVersion));
    const CommandLine run = ParseCommandLine({"charcodes", name, "/tmp/b.txt"});
    QCOMPARE(int(run.action), int(Action::Run));
    QCOMPARE(run.localFile, name);
    QCOMPARE(run.file, QString::fromLocal8Bit(name));
}

void CommandLineTest::fileOpensAtStart_data()
{
    QTest::addColumn<QString>("name");  // in the temporary folder
    QTest::addColumn<bool>("relative");  // given relative to it, the working folder
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("a file") << "two lines.txt" << false << "<path>" << QByteArray("Hi\r\n\xC6\r\n")
                            << QStringList {" 72 105", " 198"} << QStringList {};
    QTest::newRow("a name relative to the working folder: its full path")
        << "two lines.txt" << true << "<path>" << QByteArray("Hi\r\n\xC6\r\n")
        << QStringList {" 72 105", " 198"} << QStringList {};
    QTest::newRow("a missing file: Open's message, no file")
        << "gone.txt" << false << "Нет файла" << QByteArray() << QStringList {}
        << QStringList {"Ошибка доступа к файлу <path>"};
}

// Exactly as Open opens the path chosen in its dialog: the path in the title,
// the text in the input pane, its codes in the output pane; and the same
// message when it cannot.
void CommandLineTest::fileOpensAtStart()
{
    QFETCH(QString, name);
    QFETCH(bool, relative);
    QFETCH(QString, title);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, output);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    QFile file(dir.filePath("two lines.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Hi\n\xC6\r\n");
    file.close();
    const QString path = dir.filePath(name);
    const QString before = QDir::currentPath();
    if (relative)
        QVERIFY(QDir::setCurrent(dir.path()));
    ModalScript watcher;
    watcher.answerEveryMessage();

    const QString given = relative ? name : path;
    const auto window = StartMainWindow(ParseCommandLine({"charcodes", given.toLocal8Bit(), "x"}));
    QDir::setCurrent(before);

    QCOMPARE(Form1, window.get());
    QVERIFY(window->isVisible());
    QCOMPARE(watcher.messageTexts(), messages.replaceInStrings("<path>", path));
    QVERIFY2(watcher.finished(), qPrintable(watcher.problems()));
    QCOMPARE(window->windowTitle(), title.replace("<path>", path));
    QCOMPARE(window->Memo1->bytes(), input.toStdString());
    std::vector<std::string> expected;
    for (const QString& line : output)
        expected.push_back(line.toStdString());
    QCOMPARE(ReadLines(window->Memo2->lines()), expected);
    QCOMPARE(window->focusWidget(), static_cast<QWidget*>(window->Memo1));
}

// A name that is not UTF-8, given relative to the working folder: the file
// those very bytes name is the one opened, and the title shows it readably.
void CommandLineTest::nameThatIsNotUtf8OpensAtStart()
{
    QTemporaryDir dir;
    const QByteArray name("\xFF\xFE.txt");
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "Hi\n", 3), ssize_t(3));
    ::close(fd);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    ModalScript watcher;
    watcher.answerEveryMessage();
    const auto window = StartMainWindow(ParseCommandLine({"charcodes", name}));
    QDir::setCurrent(before);

    QCOMPARE(watcher.messageTexts(), QStringList {});
    QVERIFY2(watcher.finished(), qPrintable(watcher.problems()));
    QCOMPARE(window->Memo1->bytes(), std::string("Hi\r\n"));
    QCOMPARE(ReadLines(window->Memo2->lines()), std::vector<std::string> {" 72 105"});
    QVERIFY2(
        window->windowTitle().startsWith(dir.path() + u'/'), qPrintable(window->windowTitle()));
    // The folder listing cannot spell the name, so the folder's own clean-up
    // would leave the file behind.
    QCOMPARE(::unlink(path.constData()), 0);
}

// A name relative to a working folder so deep that its full path is longer
// than the system opens (PATH_MAX): the file is opened by the name as given,
// which the title shows.
void CommandLineTest::deepRelativeNameOpensAtStart()
{
    QTemporaryDir dir;
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    QVERIFY(back >= 0);
    QCOMPARE(::chdir(QFile::encodeName(dir.path()).constData()), 0);
    const std::string step(200, 'd');
    const int depth = 22;  // 4,422 bytes of folders
    for (int i = 0; i < depth; ++i) {
        QCOMPARE(::mkdir(step.c_str(), 0755), 0);
        QCOMPARE(::chdir(step.c_str()), 0);
    }
    const int fd = ::open("deep.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "Hi\n", 3), ssize_t(3));
    ::close(fd);

    ModalScript watcher;
    watcher.answerEveryMessage();
    const auto window = StartMainWindow(ParseCommandLine({"charcodes", "deep.txt"}));
    const QStringList messages = watcher.messageTexts();
    const std::string input = window->Memo1->bytes();
    const QString title = window->windowTitle();

    // The folders go the way they came, each by a short relative name.
    ::unlink("deep.txt");
    for (int i = 0; i < depth; ++i) {
        QCOMPARE(::chdir(".."), 0);
        QCOMPARE(::rmdir(step.c_str()), 0);
    }
    QCOMPARE(::fchdir(back), 0);
    ::close(back);
    QCOMPARE(messages, QStringList {});
    QCOMPARE(input, std::string("Hi\r\n"));
    QCOMPARE(title, QStringLiteral("deep.txt"));
}

void CommandLineTest::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");  // DISPLAY, if set at all, or NAME=value
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // the start of standard output
    QTest::addColumn<QString>("err");  // the start of standard error

    QTest::newRow("--help") << QStringList {"--help"} << "" << 0
                            << "Использование: charcodes [ПАРАМЕТРЫ] [ФАЙЛ]\n"
                            << "";
    QTest::newRow("--version") << QStringList {"--version"} << "" << 0
                               << QStringLiteral("charcodes " CHARCODES_VERSION "\n") << "";
    QTest::newRow("an unknown option") << QStringList {"--bogus"} << "" << 2 << ""
                                       << "charcodes: неизвестный параметр --bogus\n"
                                          "Использование: charcodes";
    QTest::newRow("no display") << QStringList {} << "" << 1 << ""
                                << "charcodes: нет дисплея, окно открыть негде";
    QTest::newRow("a display nobody answers on")
        << QStringList {"a.txt"} << ":4093" << 1 << ""
        << "charcodes: не удается открыть окно на дисплее :4093\n";
    QTest::newRow("a Wayland display nobody answers on")
        << QStringList {} << "WAYLAND_DISPLAY=charcodes-none" << 1 << ""
        << "charcodes: не удается открыть окно на дисплее charcodes-none\n";
}

// --help and --version print and end with status 0; an unknown option says
// so with the usage and ends with 2; with no display to open, the program
// says so in one line and ends with 1, never by Qt's abort.
void CommandLineTest::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const Run run = RunProgram(arguments, display);
    QVERIFY2(!run.crashed, qPrintable(run.err));
    QCOMPARE(run.status, status);
    QVERIFY2(Begins(run.out, out), qPrintable(run.out));
    QVERIFY2(Begins(run.err, err), qPrintable(run.err));
    if (status == 1)
        QCOMPARE(run.err.count(u'\n'), 1);
}

// Over a file-size limit a write must fail and be dealt with, not end the
// program by SIGXFSZ: --version, with its output appended to a file already
// past the limit. The limit leaves room for the half-megabyte temporary file
// ThreadSanitizer's runtime writes before main, which a limit of nothing
// would make the kernel end by SIGXFSZ before the program could ignore it.
void CommandLineTest::fileSizeLimitDoesNotKill()
{
    constexpr rlim_t Limit = 1 << 20;
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    {
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(Limit + 1, 'x')), qint64(Limit + 1));
    }
    QProcess program;
    program.setStandardOutputFile(out, QIODevice::Append);
    program.setChildProcessModifier([] {
        const rlimit limit {Limit, Limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QStringLiteral(CHARCODES_PROGRAM), {"--version"});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QFileInfo(out).size(), qint64(Limit + 1));
}

CHARCODES_TEST_MAIN(CommandLineTest)

#include "tst_commandline.moc"
