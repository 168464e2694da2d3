// SPDX-License-Identifier: MIT
// Open and New, driven through the window's menu, its open dialog and its
// message boxes, on real files.

#include "childprocess.h"
#include "convert/convert.h"
#include "disk/readfile.h"
#include "files/commands.h"
#include "files/currentfilename.h"
#include "files/title.h"
#include "formfixture.h"
#include "lines.h"
#include "modalscript.h"
#include "services/errorreport.h"
#include "services/fileerror.h"
#include "testfiles.h"
#include "tests/reference/codes.h"
#include "typing.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Strings = std::vector<std::string>;
Q_DECLARE_METATYPE(Strings)

namespace {

// More than the memory of any machine the tests run on, and within what
// every common file system allows one file.
constexpr qint64 Huge = qint64(1) << 43;

const QString OpenFailed = QStringLiteral("Ошибка доступа к файлу ");

// Lines of a text whose lines end in LF, as the input pane splits it.
Strings LinesOf(const QByteArray& text)
{
    Strings lines;
    for (const QByteArray& line : text.split('\n'))
        lines.push_back(line.toStdString());
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

void WriteRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
        qFatal("cannot write %s", path.toHex().constData());
    ::close(fd);
}

std::string Bytes(const QByteArray& bytes)
{
    return bytes.toStdString();
}

}  // namespace

class OpenCommandTest : public QObject {
    Q_OBJECT
private slots:
    void init() { fixture.setUp(); }
    void cleanup() { fixture.tearDown(); }

    void openFillsBothPanes_data();
    void openFillsBothPanes();
    void lineBreaks_data();
    void lineBreaks();
    void zeroByteIsKept_data();
    void zeroByteIsKept();
    void binaryFileShowsAllOfIt();
    void reopeningUnchangedFileKeepsDecodedText();
    void cancelChangesNothing();
    void dialogRemembersPathAndFilter();
    void plainNames_data();
    void plainNames();
    void longPathIsUsedWhole();
    void unreadable_data();
    void unreadable();
    void tooLargeFileIsRefused();
    void unreadableWithoutPermission();
    void notARegularFile_data();
    void notARegularFile();
    void readsToTheEndWhateverTheSize_data();
    void readsToTheEndWhateverTheSize();
    void growingFileGivesWhatWasThere();
    void readsWhatTheFileHolds_data();
    void readsWhatTheFileHolds();
    void tooLargeForMemoryLeft();
    void nameThatIsNotUtf8();
    void nameWithControlCharacters();
    void newEmptiesPanesAndTitle();

private:
    TForm1& form() { return fixture.form(); }
    // Opens a first file, so that a failing command has something to leave alone.
    void openSomething();

    FormFixture fixture;
};

void OpenCommandTest::openSomething()
{
    const QString first = fixture.path("first.txt");
    WriteBytes(first, "first\r\n");
    QVERIFY(fixture.open(first));
}

void OpenCommandTest::openFillsBothPanes_data()
{
    QTest::addColumn<bool>("immediate");
    QTest::addColumn<int>("radix");
    QTest::newRow("immediate, Dec") << true << int(convert::Radix::Dec);
    QTest::newRow("immediate, Hex") << true << int(convert::Radix::Hex);
    QTest::newRow("immediate, Bin") << true << int(convert::Radix::Bin);
    QTest::newRow("immediate off") << false << int(convert::Radix::Dec);
}

void OpenCommandTest::openFillsBothPanes()
{
    QFETCH(bool, immediate);
    QFETCH(int, radix);
    if (!immediate)
        form().N10->trigger();
    QRadioButton* buttons[] = {form().RadioButton1, form().RadioButton2, form().RadioButton3};
    buttons[radix]->click();

    const QString path = fixture.path("notes.txt");
    // "Hi", "Ж b" and an empty line, in Windows-1251.
    WriteBytes(path, "Hi\r\n\xC6 b\r\n\r\n");
    QVERIFY(fixture.open(path));

    const Strings lines {"Hi", "\xC6 b", ""};
    QCOMPARE(ReadLines(form().Memo1->lines()), lines);
    QCOMPARE(form().windowTitle(), path);
    QCOMPARE(files::CurrentFileName.shown(), path);
    if (immediate)
        QCOMPARE(
            ReadLines(form().Memo2->lines()), ReferenceEncodeLines(lines, convert::Radix(radix)));
    else
        QCOMPARE(form().Memo2->lines().count(), 0);
}

void OpenCommandTest::lineBreaks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Strings>("lines");
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << Strings {"ab", "cd"};
    QTest::newRow("lone CR") << QByteArray("ab\rcd") << Strings {"ab", "cd"};
    QTest::newRow("lone LF") << QByteArray("ab\ncd\n") << Strings {"ab", "cd"};
    QTest::newRow("LF CR is two breaks") << QByteArray("ab\n\rcd") << Strings {"ab", "", "cd"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << Strings {"a", "b", "c", "d"};
    QTest::newRow("final break adds no line") << QByteArray("ab\r\n") << Strings {"ab"};
    QTest::newRow("two final breaks") << QByteArray("ab\r\n\r\n") << Strings {"ab", ""};
    QTest::newRow("no final break") << QByteArray("ab") << Strings {"ab"};
    QTest::newRow("empty file") << QByteArray() << Strings {};
}

void OpenCommandTest::lineBreaks()
{
    QFETCH(QByteArray, file);
    QFETCH(Strings, lines);
    const QString path = fixture.path("breaks.txt");
    WriteBytes(path, file);
    form().Memo1->lines().append("old");
    QVERIFY(fixture.open(path));
    QCOMPARE(ReadLines(form().Memo1->lines()), lines);
    QCOMPARE(ReadLines(form().Memo2->lines()), ReferenceEncodeLines(lines, convert::Radix::Dec));
}

void OpenCommandTest::zeroByteIsKept_data()
{
    QTest::addColumn<int>("radix");
    QTest::addColumn<QByteArray>("codes");
    QTest::newRow("Dec") << int(convert::Radix::Dec) << QByteArray(" 65 0 66");
    QTest::newRow("Hex") << int(convert::Radix::Hex) << QByteArray(" 41 00 42");
    QTest::newRow("Bin") << int(convert::Radix::Bin) << QByteArray(" 01000001 00000000 01000010");
}

void OpenCommandTest::zeroByteIsKept()
{
    QFETCH(int, radix);
    QFETCH(QByteArray, codes);
    QRadioButton* buttons[] = {form().RadioButton1, form().RadioButton2, form().RadioButton3};
    buttons[radix]->click();
    const QString path = fixture.path("zero.bin");
    WriteBytes(path, QByteArray("A\0B\r\nafter", 10));
    QVERIFY(fixture.open(path));
    QCOMPARE(ReadLines(form().Memo1->lines()), (Strings {std::string("A\0B", 3), "after"}));
    QCOMPARE(ReadLines(form().Memo2->lines()),
        (Strings {Bytes(codes), ReferenceEncodeLine("after", convert::Radix(radix))}));
}

void OpenCommandTest::binaryFileShowsAllOfIt()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    const QString path = fixture.path("all.bin");
    WriteBytes(path, all);
    QVERIFY(fixture.open(path));
    // Bytes 10 and 13 end lines; every other byte is one character.
    const Strings lines {Bytes(all.mid(0, 10)), Bytes(all.mid(11, 2)), Bytes(all.mid(14))};
    QCOMPARE(ReadLines(form().Memo1->lines()), lines);
    QCOMPARE(ReadLines(form().Memo2->lines()), ReferenceEncodeLines(lines, convert::Radix::Dec));
}

void OpenCommandTest::reopeningUnchangedFileKeepsDecodedText()
{
    const QString path = fixture.path("codes.ASCII");
    WriteBytes(path, " 72 105\r\n");
    QVERIFY(fixture.open(path));
    form().N7->trigger();
    QCOMPARE(ReadLines(form().Memo2->lines()), Strings {"Hi"});

    form().setWindowTitle(files::NoFileTitle);
    QSignalSpy changes(form().Memo1, &InputPane::changed);
    QVERIFY(fixture.open(path));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(ReadLines(form().Memo2->lines()), Strings {"Hi"});
    QCOMPARE(form().windowTitle(), path);
}

void OpenCommandTest::cancelChangesNothing()
{
    openSomething();
    const FormState before = FormState::of(form());
    ModalScript script(&form());
    script.cancelFile();
    form().N4->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(FormState::of(form()), before);
}

void OpenCommandTest::dialogRemembersPathAndFilter()
{
    const QString path = fixture.path("notes.txt");
    WriteBytes(path, "text\r\n");
    ModalScript script(&form());
    script.acceptFile(path, 1).cancelFile().acceptFile(path);
    form().N4->trigger();
    form().N4->trigger();
    form().N4->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.dialogs.size(), 3);

    const ModalScript::DialogSeen& first = script.dialogs[0];
    QVERIFY(!first.save);
    QCOMPARE(first.typedName, QString());
    QCOMPARE(first.nameFilters.size(), 2);
    QVERIFY2(
        first.nameFilters[0].contains("Файлы ASCII") && first.nameFilters[0].contains("*.ASCII"),
        qPrintable(first.nameFilters[0]));
    QVERIFY2(first.nameFilters[1].contains("Все файлы") && first.nameFilters[1].contains("*.*"),
        qPrintable(first.nameFilters[1]));
    QCOMPARE(first.selectedFilter, first.nameFilters[0]);
    // Later it opens where the user left it, also after a cancel.
    for (int i : {1, 2}) {
        const ModalScript::DialogSeen& later = script.dialogs[i];
        QCOMPARE(QFileInfo(QDir(later.directory), later.typedName).absoluteFilePath(), path);
        QCOMPARE(later.selectedFilter, first.nameFilters[1]);
    }
}

void OpenCommandTest::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << " my notes .txt";
    QTest::newRow("Cyrillic") << "Заметки.txt";
    QTest::newRow("leading dash") << "-rf";
    QTest::newRow("only a dash") << "-";
    QTest::newRow("shell characters") << "$(echo x); 'a' b* &.txt";
}

void OpenCommandTest::plainNames()
{
    QFETCH(QString, name);
    const QString path = fixture.path(name);
    WriteBytes(path, "plain\r\n");
    QVERIFY(fixture.open(path));
    QCOMPARE(ReadLines(form().Memo1->lines()), Strings {"plain"});
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {name});
}

void OpenCommandTest::longPathIsUsedWhole()
{
    QString folder = fixture.folder();
    for (int i = 0; i < 4; ++i) {
        folder += "/" + QString(60, QChar(u'a' + i));
        QVERIFY(QDir().mkdir(folder));
    }
    const QString path = folder + "/notes.txt";
    QVERIFY(path.size() > 250);
    WriteBytes(path, "long\r\n");
    QVERIFY(fixture.open(path));
    QCOMPARE(form().windowTitle(), path);
    QCOMPARE(files::CurrentFileName.shown(), path);
    QCOMPARE(ReadLines(form().Memo1->lines()), Strings {"long"});
}

void OpenCommandTest::unreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("throughDialog");
    QTest::newRow("missing") << "missing.txt" << true;
    QTest::newRow("in a missing folder") << "nowhere/notes.txt" << true;
    // 130 Cyrillic letters are 260 bytes: more than a name may hold.
    QTest::newRow("name too long for the file system") << QString(130, u'Ж') << true;
    // The dialog steps into a folder instead of returning it; a dropped
    // folder reaches the command all the same.
    QTest::newRow("folder") << "folder" << false;
}

void OpenCommandTest::unreadable()
{
    QFETCH(QString, name);
    QFETCH(bool, throughDialog);
    QVERIFY(QDir(fixture.folder()).mkdir("folder"));
    openSomething();
    const FormState before = FormState::of(form());
    const QStringList entries = FolderEntries(fixture.folder());

    const QString path = fixture.path(name);
    ModalScript script(&form());
    if (throughDialog)
        script.acceptFile(path);
    script.answerMessage();
    if (throughDialog)
        form().N4->trigger();
    else
        files::OpenPath(form().document(), path);

    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {"Ошибка доступа к файлу " + path});
    QCOMPARE(FormState::of(form()), before);
    QCOMPARE(FolderEntries(fixture.folder()), entries);
}

void OpenCommandTest::tooLargeFileIsRefused()
{
    openSomething();
    const FormState before = FormState::of(form());
    const QString path = fixture.path("huge.bin");
    {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(Huge));  // sparse: takes no room
    }
    ModalScript script(&form());
    script.acceptFile(path).answerMessage();
    form().N4->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(
        script.messageTexts(), QStringList {"Недостаточно памяти, чтобы открыть файл " + path});
    // The title still names the file in the pane, so Save cannot write over
    // the file that was refused.
    QCOMPARE(FormState::of(form()), before);
    QCOMPARE(QFileInfo(path).size(), Huge);
}

void OpenCommandTest::unreadableWithoutPermission()
{
    const QString path = fixture.path("secret.txt");
    WriteBytes(path, "secret\r\n");
    HandToChild(fixture.folder(), 0755);
    HandToChild(path, 0000);
    ChildCommand open;
    open.menu = "open";
    open.title = fixture.path("first.txt");
    open.inputLines = QStringList {"first"};
    open.dialogName = path;
    open.message = "Ошибка доступа к файлу " + path;
    QCOMPARE(RunCommandInChild(open, {}), 0);
    HandToChild(path, 0600);
    QCOMPARE(ReadBytes(path), QByteArray("secret\r\n"));
}

void OpenCommandTest::newEmptiesPanesAndTitle()
{
    const QString path = fixture.path("notes.txt");
    WriteBytes(path, "Hi\r\n");
    QVERIFY(fixture.open(path));
    QSignalSpy changes(form().Memo1, &InputPane::changed);
    form().N9->trigger();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(FormState::of(form()), (FormState {files::NoFileTitle, {}, {}}));
    QCOMPARE(files::CurrentFileName.shown(), path);

    // With no document, Save asks for a name.
    ModalScript script(&form());
    script.cancelFile();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.dialogs.size(), 1);
    QVERIFY(script.dialogs[0].save);
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {"notes.txt"});
}

void OpenCommandTest::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("menu");  // "open" through the dialog, "drop" as a dropped file
    QTest::newRow("FIFO, through the dialog") << "FIFO"
                                              << "open";
    QTest::newRow("FIFO, dropped") << "FIFO"
                                   << "drop";
    QTest::newRow("FIFO with a writer that never closes") << "FIFO with a writer"
                                                          << "drop";
    QTest::newRow("socket") << "socket"
                            << "drop";
    QTest::newRow("/dev/zero, through the dialog") << "/dev/zero"
                                                   << "open";
    QTest::newRow("/dev/zero, dropped") << "/dev/zero"
                                        << "drop";
    QTest::newRow("/dev/urandom") << "/dev/urandom"
                                  << "drop";
    QTest::newRow("/dev/null") << "/dev/null"
                               << "drop";
    QTest::newRow("device node") << "device"
                                 << "drop";
}

// Only regular files are opened; anything else is refused at once with the
// open failure, and the window stays as it was. In a child with a deadline,
// for a command that opened a FIFO or read /dev/zero would never end.
void OpenCommandTest::notARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, menu);
    if (kind == "device" && geteuid() != 0)
        QSKIP("making a device node takes root; the suite runs as root in CI");
    HandToChild(fixture.folder(), 0777);
    QString path = kind.startsWith("/dev/") ? kind : fixture.path("special");
    const QByteArray native = QFile::encodeName(path);
    int writer = -1;
    int socket = -1;
    if (kind.startsWith("FIFO")) {
        QCOMPARE(::mkfifo(native.constData(), 0666), 0);
        if (kind == "FIFO with a writer") {
            writer = ::open(native.constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(writer >= 0);
            QCOMPARE(::write(writer, "data\n", 5), ssize_t(5));
        }
    } else if (kind == "socket") {
        socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(native.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        QCOMPARE(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else if (kind == "device") {
        QCOMPARE(
            ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 5)), 0);  // a second /dev/zero
    }
    ChildCommand open;
    open.menu = menu;
    open.title = fixture.path("first.txt");
    open.inputLines = QStringList {"first"};
    open.dialogName = path;
    open.message = OpenFailed + path;
    ChildLimits limits;
    limits.seconds = 20;
    const int status = RunCommandInChild(open, limits);
    if (writer >= 0)
        ::close(writer);
    if (socket >= 0)
        ::close(socket);
    QCOMPARE(status, 0);
}

void OpenCommandTest::readsToTheEndWhateverTheSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stable");  // reads the same twice in a row
    QTest::addColumn<int>("mappings");  // made first, each a line of /proc/self/maps
    // Their size is 0 or a whole page, whatever they hold.
    QTest::newRow("/proc/version") << "/proc/version" << true << 0;
    QTest::newRow("/proc/self/status") << "/proc/self/status" << false << 0;
    QTest::newRow("/proc/cpuinfo") << "/proc/cpuinfo" << false << 0;
    QTest::newRow("/sys/devices/system/cpu/online")
        << "/sys/devices/system/cpu/online" << true << 0;
    // Far more than the first room a file of size 0 is read into.
    QTest::newRow("/proc/self/maps of 3000 more mappings") << "/proc/self/maps" << false << 3000;
}

void OpenCommandTest::readsToTheEndWhateverTheSize()
{
    QFETCH(QString, path);
    QFETCH(bool, stable);
    QFETCH(int, mappings);
    // Pages that differ in access from the next are mappings of their own.
    const long page = sysconf(_SC_PAGESIZE);
    char* region = nullptr;
    if (mappings > 0) {
        region = static_cast<char*>(::mmap(nullptr, std::size_t(2 * mappings * page), PROT_NONE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        QVERIFY(region != MAP_FAILED);
        for (int i = 0; i < mappings; ++i)
            QCOMPARE(::mprotect(region + 2 * i * page, std::size_t(page), PROT_READ), 0);
    }
    const auto unmap = qScopeGuard([&] {
        if (region)
            ::munmap(region, std::size_t(2 * mappings * page));
    });
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        QSKIP(qPrintable(path + " is not there to read"));
    const QByteArray expected = file.readAll();
    QVERIFY(!expected.isEmpty());
    QVERIFY(fixture.open(path));
    const Strings lines = ReadLines(form().Memo1->lines());
    if (mappings > 0) {
        // The window maps more of its own meanwhile; every mapping made here
        // and the last line show the whole file was read.
        QVERIFY(expected.size() > (qint64(64) << 10));
        std::string loaded;
        for (const std::string& line : lines)
            loaded += line + '\n';
        for (int i = 0; i < mappings; ++i) {
            const auto start = reinterpret_cast<quintptr>(region + 2 * i * page);
            const QByteArray range = QByteArray::number(start, 16) + '-'
                + QByteArray::number(start + quintptr(page), 16) + " r--p";
            QVERIFY2(loaded.find(range.toStdString()) != std::string::npos, range.constData());
        }
        QCOMPARE(lines.back(), LinesOf(expected).back());
    } else if (stable) {
        QCOMPARE(lines, LinesOf(expected));
    } else {
        // What changes between two reads is in the numbers, not the names.
        const Strings reference = LinesOf(expected);
        QCOMPARE(lines.size(), reference.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            QCOMPARE(QByteArray::fromStdString(lines[i]).split(':').value(0),
                QByteArray::fromStdString(reference[i]).split(':').value(0));
    }
    QCOMPARE(form().windowTitle(), path);
}

// A file that grows while it is read gives what was there when the read
// ended: all it held before, and never a byte it did not hold.
void OpenCommandTest::growingFileGivesWhatWasThere()
{
    const QString path = fixture.path("growing.log");
    const QByteArray native = QFile::encodeName(path);
    QByteArray chunk;
    for (int i = 0; chunk.size() < 4000; ++i)
        chunk += "entry " + QByteArray::number(i) + " of the log\n";
    WriteRaw(native, {});
    std::fflush(nullptr);
    const pid_t writer = fork();
    QVERIFY(writer >= 0);
    if (writer == 0) {
        const int fd = ::open(native.constData(), O_WRONLY | O_APPEND);
        for (int i = 0; fd >= 0 && i < 100000; ++i) {
            if (::write(fd, chunk.constData(), std::size_t(chunk.size())) != chunk.size())
                break;
            ::usleep(50);
        }
        _exit(0);
    }
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(path).size() > (qint64(4) << 20); }, 10000));
    const qint64 before = QFileInfo(path).size();
    files::OpenPath(form().document(), path);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    const QByteArray final = ReadBytes(path);

    const Strings lines = ReadLines(form().Memo1->lines());
    QByteArray loaded;
    for (const std::string& line : lines)
        loaded.append(line.data(), qsizetype(line.size())).append('\n');
    QVERIFY2(loaded.size() >= before,
        qPrintable(QStringLiteral("%1 of %2 bytes").arg(loaded.size()).arg(before)));
    QVERIFY(final.startsWith(loaded.left(loaded.size() - 1)));
    QCOMPARE(form().windowTitle(), path);
}

void OpenCommandTest::readsWhatTheFileHolds_data()
{
    QTest::addColumn<qint64>("holds");
    QTest::addColumn<qint64>("claims");  // the size the system would give
    QTest::addColumn<qint64>("read");
    const qint64 room = qint64(64) << 10;  // what a file of unknown size is first read into
    QTest::newRow("a size the file does not hold") << qint64(10) << (qint64(1) << 40) << qint64(10);
    QTest::newRow("a false size, more than the first room")
        << 3 * room << (qint64(1) << 30) << 3 * room;
    QTest::newRow("grown since its size was taken") << qint64(100) << qint64(40) << qint64(40);
    QTest::newRow("much grown since") << 5 * room << 2 * room << 2 * room;
    QTest::newRow("no size: to the end") << 5 * room + 1 << qint64(0) << 5 * room + 1;
    QTest::newRow("smaller than its size") << qint64(100) << qint64(300) << qint64(100);
}

// The size a file gives when the read starts bounds the read, so a file that
// keeps growing still ends; a size the file does not hold is not believed,
// and what is there is read.
void OpenCommandTest::readsWhatTheFileHolds()
{
    QFETCH(qint64, holds);
    QFETCH(qint64, claims);
    QFETCH(qint64, read);
    const QString path = fixture.path("file.bin");
    QByteArray bytes(holds, '\0');
    for (qint64 i = 0; i < holds; ++i)
        bytes[i] = char('a' + i % 26);
    WriteBytes(path, bytes);
    const disk::ReadableFile file(QFile::encodeName(path));
    QVERIFY(file.isOpen());
    const std::string got = disk::ReadFileBytes(file, path, claims);
    QCOMPARE(qint64(got.size()), read);
    QVERIFY(got == bytes.left(read).toStdString());
}

// A file that memory cannot hold, under a limit that leaves it too little
// room, gives a clear message instead of ending the program. The read runs in
// a forked child, for under such a limit Qt cannot even start its threads;
// how the message reaches the user is the case above.
void OpenCommandTest::tooLargeForMemoryLeft()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer maps more than any address-space limit leaves");
#elif defined(__SANITIZE_THREAD__)
    QSKIP("ThreadSanitizer's allocator ends the program where new would throw std::bad_alloc");
#endif
    const QString path = fixture.path("large.bin");
    {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(qint64(128) << 20));  // sparse: takes no room
    }
    long long used = 0;
    for (const QByteArray& line : ReadBytes("/proc/self/status").split('\n'))
        if (line.startsWith("VmSize:"))
            used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    QVERIFY(used > 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        alarm(20);
        // Less room than the file needs, while the whole limit is more than
        // the file, so no look at its size alone refuses it.
        const rlimit limit {rlim_t(used + (qint64(64) << 20)), rlim_t(used + (qint64(64) << 20))};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(3);
        try {
            disk::ReadFileBytes(path);
        } catch (const FileError& error) {
            _exit(error.message() == "Недостаточно памяти, чтобы открыть файл " + path ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
        _exit(4);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the child died");
    QCOMPARE(WEXITSTATUS(status), 0);
}

// A name that is not UTF-8 opens by its real bytes, shows readably, and
// saves back to the same file.
void OpenCommandTest::nameThatIsNotUtf8()
{
    const QByteArray folder = QFile::encodeName(fixture.folder());
    const QByteArray name = folder + "/\xff\xfe";
    const QByteArray codes = folder + "/\xff\xfe.ASCII";
    // QTemporaryDir cannot remove them: Qt does not list such names.
    struct RemoveAtEnd {
        QList<QByteArray> paths;
        ~RemoveAtEnd()
        {
            for (const QByteArray& path : paths)
                ::unlink(path.constData());
        }
    } removeAtEnd {{name, codes}};
    // Why the bytes are carried: Qt's text for them names another file.
    QVERIFY(QFile::encodeName(QFile::decodeName(name)) != name);
    WriteRaw(name, "Hi\r\n");
    files::OpenPath(form().document(), name);
    QCOMPARE(ReadLines(form().Memo1->lines()), Strings {"Hi"});
    QCOMPARE(form().windowTitle(), QFile::decodeName(folder) + u'/' + u'\xFFFD' + u'\xFFFD');
    QCOMPARE(files::CurrentFileName.local(), name);

    const FormState before = FormState::of(form());
    const QByteArray missing = folder + "/\xff\xfd";
    {
        ModalScript script(&form());
        script.answerMessage();
        files::OpenPath(form().document(), missing);
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        QCOMPARE(script.messageTexts(), QStringList {OpenFailed + QFile::decodeName(missing)});
        QCOMPARE(FormState::of(form()), before);
    }

    WriteRaw(codes, " 72 105\r\n");
    files::OpenPath(form().document(), codes);
    form().N7->trigger();
    QCOMPARE(ReadLines(form().Memo2->lines()), Strings {"Hi"});
    ModalScript script(&form());
    script.answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {"Cохранен Файл " + QFile::decodeName(codes)});
    const int fd = ::open(codes.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    char text[64];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    QCOMPARE(QByteArray(text, int(length)), QByteArray("Hi\r\n"));
    QCOMPARE(RawFolderEntries(folder), (QList<QByteArray> {"\xff\xfe", "\xff\xfe.ASCII"}));
}

// A line break, ESC or BEL in a name shows as the converter writes it, in
// the title and in each message, and the title still names the file.
void OpenCommandTest::nameWithControlCharacters()
{
    const QString folder = fixture.folder();
    const QString codes = folder
        + "/a\nb\x1b"
          "c\x07\u0085.ASCII";
    const QString shown = folder + "/a\\x0ab\\x1bc\\x07\\xc2\\x85.ASCII";
    WriteBytes(codes, " 72 105\r\n");
    files::OpenPath(form().document(), codes);
    QCOMPARE(form().windowTitle(), shown);
    form().N7->trigger();
    {
        ModalScript script(&form());
        script.answerMessage();
        form().N5->trigger();
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        QCOMPARE(script.messageTexts(), QStringList {"Cохранен Файл " + shown});
    }
    QCOMPARE(ReadBytes(codes), QByteArray("Hi\r\n"));
    QCOMPARE(form().windowTitle(), shown);

    const FormState before = FormState::of(form());
    ModalScript script(&form());
    script.answerMessage();
    files::OpenPath(form().document(), folder + "/gone\n");
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {OpenFailed + folder + "/gone\\x0a"});
    QCOMPARE(FormState::of(form()), before);
    QCOMPARE(FolderEntries(folder),
        QStringList {"a\nb\x1b"
                     "c\x07\u0085.ASCII"});
}

CHARCODES_TEST_MAIN_WITH_CHILD(OpenCommandTest, ChildFlag, ChildMain)
#include "tst_opencommand.moc"
