// SPDX-License-Identifier: MIT
// The real program, started as a shell would start it: with standard
// descriptors closed, and the converter's -o under faults the preloaded
// shim (saveshim.cpp) makes. What it says must be what happened to the file.

#include "testfiles.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QString Program = QStringLiteral(CHARCODES_PROGRAM);
const QString BackupInfix = QStringLiteral(".charcodes-backup-");

using Settings = QList<QPair<QByteArray, QByteArray>>;

// The program started with `arguments`, the descriptors in `closed` closed
// and, when `errors` is set, standard error going to that file; `settings`
// added to its environment.
pid_t Start(const QStringList& arguments, const QList<int>& closed, const QString& errors = {},
    const Settings& settings = {})
{
    // Everything the child needs is made before the fork.
    QList<QByteArray> argumentBytes {QFile::encodeName(Program)};
    for (const QString& argument : arguments)
        argumentBytes.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Settings all = settings;
    all.append(qMakePair(QByteArray("QT_QPA_PLATFORM"), QByteArray("offscreen")));
    QList<QByteArray> environmentBytes;
    for (char** entry = environ; *entry; ++entry) {
        // The first of two settings of one name is the one that counts.
        const QByteArray setting(*entry);
        const QByteArray name = setting.left(setting.indexOf('='));
        if (std::none_of(all.begin(), all.end(), [&](const auto& s) { return s.first == name; }))
            environmentBytes.append(setting);
    }
    for (const auto& [name, value] : all)
        environmentBytes.append(name + '=' + value);
    std::vector<char*> envp;
    for (QByteArray& entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray errorPath = QFile::encodeName(errors);

    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (!errorPath.isEmpty()) {
        const int fd = ::open(errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) != 2)
            ::_exit(126);
        ::close(fd);
    }
    for (int fd : closed)
        ::close(fd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// Its exit status, or -1 when it died or did not end within `seconds`.
int Wait(pid_t pid, int seconds = 60)
{
    int status = 0;
    for (int i = 0; i < seconds * 100; ++i) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0)
            return -1;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// What descriptor `fd` of process `pid` is, as /proc names it; empty while
// it is not open.
QString DescriptorOf(pid_t pid, int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
}

// What descriptors 0-2 of `pid` are once it runs the program and each of
// `closed` is /dev/null, or when `ms` went by. While the program starts,
// what it loads may hold a free descriptor for a moment, so a look at one
// moment would not do.
QStringList StandardDescriptorsOf(pid_t pid, const QList<int>& closed, int ms = 10000)
{
    QStringList found;
    [[maybe_unused]] const bool all = QTest::qWaitFor(
        [&] {
            // Until the program runs, the child holds what the fork gave it.
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))
                != QFileInfo(Program).canonicalFilePath())
                return false;
            found = {DescriptorOf(pid, 0), DescriptorOf(pid, 1), DescriptorOf(pid, 2)};
            return std::all_of(closed.begin(), closed.end(),
                [&](int fd) { return found.value(fd) == QStringLiteral("/dev/null"); });
        },
        ms);
    return found;
}

// The names in `folder` that start with `start`.
}  // namespace

class RealProgramTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(folder_.emplace().isValid()); }
    void cleanup() { folder_.reset(); }

    void closedDescriptorsAtStart_data();
    void closedDescriptorsAtStart();
    void converterSaveSaysWhatHappened_data();
    void converterSaveSaysWhatHappened();

private:
    QString path(const QString& name) const { return folder_->filePath(name); }

    std::optional<QTemporaryDir> folder_;
};

void RealProgramTest::closedDescriptorsAtStart_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QList<int>>("closed");
    QTest::newRow("the window, 2>&-") << true << QList<int> {2};
    QTest::newRow("the window, <&- >&- 2>&-") << true << QList<int> {0, 1, 2};
    QTest::newRow("the converter, 2>&-") << false << QList<int> {2};
    QTest::newRow("the converter, <&- >&- 2>&-") << false << QList<int> {0, 1, 2};
}

// A descriptor the shell closed is held by /dev/null from the start, so
// that neither the display's connection nor a file the program opens takes
// its place, and the program works as it would with all three open.
void RealProgramTest::closedDescriptorsAtStart()
{
    QFETCH(bool, window);
    QFETCH(QList<int>, closed);
    const QString null = QStringLiteral("/dev/null");
    if (window) {
        const QString text = path("text.txt");
        WriteBytes(text, "Hi\r\n");
        const pid_t pid = Start({text}, closed);
        QVERIFY(pid > 0);
        const QStringList descriptors = StandardDescriptorsOf(pid, closed);
        const bool running = ::waitpid(pid, nullptr, WNOHANG) == 0;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        QVERIFY2(running, "the window ended by itself");
        for (int fd : closed)
            QCOMPARE(descriptors.value(fd), null);
        return;
    }
    // The converter waits for the writer of a FIFO meanwhile.
    const QString fifo = path("in");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString out = path("out.ASCII");
    const pid_t pid = Start({"--encode=dec", "-o", out, fifo}, closed);
    QVERIFY(pid > 0);
    const QStringList descriptors = StandardDescriptorsOf(pid, closed, 5000);
    {
        QFile writer(fifo);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        QCOMPARE(writer.write("Hi\n"), 3);
    }
    QCOMPARE(Wait(pid), 0);
    QCOMPARE(ReadBytes(out), QByteArray(" 72 105\r\n"));
    for (int fd : closed)
        QCOMPARE(descriptors.value(fd), null);
}

void RealProgramTest::converterSaveSaysWhatHappened_data()
{
    QTest::addColumn<QString>("way");  // "new file", "replace" or "in place"
    QTest::addColumn<QString>("fault");  // "folder sync", "file sync" or "disk full"
    QTest::addColumn<int>("status");
    QTest::newRow("folder sync fails after a new file") << "new file"
                                                        << "folder sync" << 3;
    QTest::newRow("folder sync fails after the rename") << "replace"
                                                        << "folder sync" << 3;
    QTest::newRow("file sync fails in place") << "in place"
                                              << "file sync" << 3;
    QTest::newRow("the disk fills in place and the old text cannot be put back")
        << "in place"
        << "disk full" << 1;
}

// The converter's -o tells the same truth as the window: a file that holds
// the new text but may not be on disk is not "не сохранен", and a file
// written half-way names the copy of its old text.
void RealProgramTest::converterSaveSaysWhatHappened()
{
    QFETCH(QString, way);
    QFETCH(QString, fault);
    QFETCH(int, status);
    const QString input = path("in.txt");
    QByteArray text;
    for (int i = 0; i < (fault == "disk full" ? 100000 : 1); ++i)
        text += "abcde\n";  // about 2 MB of codes for the full disk
    WriteBytes(input, text);
    QByteArray codes;
    for (int i = 0; i < (fault == "disk full" ? 100000 : 1); ++i)
        codes += " 97 98 99 100 101\r\n";
    const QString out = path("f.ASCII");
    QByteArray old;
    for (int i = 0; i < (fault == "disk full" ? 200000 : 1); ++i)
        old += " 111 108 100 111 108 100\r\n";  // larger than the new text
    QStringList entries {"f.ASCII", "in.txt"};
    if (way != "new file")
        WriteBytes(out, old);
    if (way == "in place") {
        QCOMPARE(::link(QFile::encodeName(out).constData(),
                     QFile::encodeName(path("other")).constData()),
            0);
        entries.append("other");
    }
    Settings settings {{"LD_PRELOAD", QFile::encodeName(QStringLiteral(CHARCODES_SAVESHIM))},
        // A sanitized program wants its runtime first; the shim comes first.
        {"ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":verify_asan_link_order=0"},
        {"CHARCODES_SHIM_FILE", QFile::encodeName(out)}};
    if (fault == "folder sync")
        settings.append(qMakePair(QByteArray("CHARCODES_SHIM_FSYNC"), QByteArray("folder")));
    else if (fault == "file sync")
        settings.append(qMakePair(QByteArray("CHARCODES_SHIM_FSYNC"), QByteArray("file")));
    else
        settings += Settings {{"CHARCODES_SHIM_NO_FALLOCATE", "1"},
            {"CHARCODES_SHIM_WRITE_LIMIT", QByteArray::number(1 << 20)}};
    const QString errors = QDir::temp().filePath(
        QStringLiteral("tst_realprogram-errors-%1").arg(QCoreApplication::applicationPid()));
    const pid_t pid = Start({"--encode=dec", "-o", out, input}, {}, errors, settings);
    QVERIFY(pid > 0);
    QCOMPARE(Wait(pid), status);
    const QString said = QString::fromUtf8(ReadBytes(errors)).trimmed();
    QFile::remove(errors);

    const QStringList backups = EntriesStarting(folder_->path(), "f.ASCII" + BackupInfix);
    QString kept;
    if (way == "in place") {
        // The old text stays beside the file until the user knows where it is.
        QCOMPARE(backups.size(), 1);
        QCOMPARE(ReadBytes(path(backups[0])), old);
        kept = QStringLiteral("; прежний текст остался в файле ") + path(backups[0]);
        entries.append(backups[0]);
        entries.sort();
    } else {
        QCOMPARE(backups, QStringList {});
    }
    QCOMPARE(FolderEntries(folder_->path()), entries);
    if (fault == "disk full") {
        QVERIFY2(said.startsWith("charcodes: " + out + ": не сохранен, файл частично перезаписан: ")
                && said.endsWith(kept) && !said.contains('\n'),
            qPrintable(said));
        QVERIFY(ReadBytes(out) != old);
        return;
    }
    QCOMPARE(said,
        "charcodes: " + out + ": записан, но может быть еще не на диске: ошибка ввода-вывода"
            + kept);
    QCOMPARE(ReadBytes(out), codes);
}

CHARCODES_TEST_MAIN(RealProgramTest)
#include "tst_realprogram.moc"
