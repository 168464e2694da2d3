// SPDX-License-Identifier: MIT
// Save and Save as, driven through the window's menu, its save dialog and its
// message boxes, on real files; and the round trip through a saved file.

#include "childprocess.h"
#include "convert/convert.h"
#include "files/currentfilename.h"
#include "files/messages.h"
#include "files/title.h"
#include "formfixture.h"
#include "lines.h"
#include "modalscript.h"
#include "services/errorreport.h"
#include "testfiles.h"
#include "tests/reference/codes.h"
#include "typing.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using Strings = std::vector<std::string>;

namespace {

const QString Created = QStringLiteral("Cоздан Файл ");
const QString Saved = QStringLiteral("Cохранен Файл ");
const QString NotCreated = QStringLiteral("Не может быть создан Файл ");
const QString NotSaved = QStringLiteral("Не может быть сохранен Файл ");

// A folder the child may write, inside the test's own one.
QString SharedFolder(const FormFixture& fixture, int mode = 0777)
{
    const QString folder = fixture.path("shared");
    if (!QDir().mkdir(folder))
        qFatal("cannot make %s", qPrintable(folder));
    HandToChild(fixture.folder(), 0755);
    HandToChild(folder, mode);
    return folder;
}

// A socket bound at `path`, until it goes.
class BoundSocket {
public:
    explicit BoundSocket(const QString& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = Native(path);
        if (fd_ < 0 || native.size() >= qsizetype(sizeof address.sun_path))
            qFatal("cannot make a socket at %s", native.constData());
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            qFatal("cannot bind a socket at %s", native.constData());
    }
    ~BoundSocket() { ::close(fd_); }

private:
    int fd_;
};

// A small file system of its own at `folder`, while it lives.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& folder)
        : folder_(Native(folder))
    {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=64k,mode=0777")
            == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

QString LinkTarget(const QString& path)
{
    char text[4096];
    const ssize_t length = ::readlink(Native(path).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, length));
}

// The old file that a failed save must leave as it was, made at `path` the
// way a row names: "hard link" gives it a second name, "read-only folder"
// takes the folder's write permission away. `entries` becomes what the folder
// must hold afterwards; false when the second name cannot be made.
bool MakeOldFile(const QString& folder, const QString& path, const QByteArray& old,
    const QString& way, QStringList& entries)
{
    WriteBytes(path, old);
    HandToChild(path, 0666);
    entries = {"doc.ASCII"};
    if (way == "hard link") {
        if (::link(Native(path).constData(), Native(folder + "/other").constData()) != 0)
            return false;
        entries.append("other");
    }
    if (way == "read-only folder")
        HandToChild(folder, 0555);
    return true;
}

}  // namespace

class SaveCommandTest : public QObject {
    Q_OBJECT
private slots:
    void init() { fixture.setUp(); }
    void cleanup() { fixture.tearDown(); }

    void saveAfterStartCreatesThenSavesInPlace();
    void successTextStartsWithLatinC();
    void chosenExtensionIsAppendedAgain();
    void titleWithoutAsciiExtensionAsks_data();
    void titleWithoutAsciiExtensionAsks();
    void saveAsAlwaysAsks();
    void saveDialogRemembersNameWithoutExtension();
    void emptyPaneGivesEmptyFile();
    void newFileModeFollowsUmask_data();
    void newFileModeFollowsUmask();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void plainNames_data();
    void plainNames();
    void longPathIsUsedWhole();
    void inPlaceKeepsLinkAndPermissions();
    void refusedName_data();
    void refusedName();
    void withoutPermission_data();
    void withoutPermission();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void refusedTargets_data();
    void refusedTargets();
    void keepsWhatTheFileIs_data();
    void keepsWhatTheFileIs();
    void otherUsersFile_data();
    void otherUsersFile();
    void longestNames_data();
    void longestNames();
    void killedSaveLeavesOldFile();
    void roundTrip_data();
    void roundTrip();
    void savedTextReplacesAllOfTheOld_data();
    void savedTextReplacesAllOfTheOld();
    void savesThroughLinks_data();
    void savesThroughLinks();
    void refusedRenameIsReported();
    void folderDefaultAclIsNotTakenOn();

private:
    TForm1& form() { return fixture.form(); }
    // Saves through the dialog under `name`; true when it went as it should.
    bool saveAs(const QString& name);

    FormFixture fixture;
};

bool SaveCommandTest::saveAs(const QString& name)
{
    ModalScript script(&form());
    script.acceptFile(fixture.path(name)).answerMessage();
    form().N6->trigger();
    const QString path = fixture.path(name) + ".ASCII";
    return script.finished() && script.messageTexts() == QStringList {Saved + path}
    && form().windowTitle() == path;
}

void SaveCommandTest::saveAfterStartCreatesThenSavesInPlace()
{
    Type(form().Memo1, "H\ni");
    const QString path = fixture.path("doc.ASCII");
    {
        ModalScript script(&form());
        script.acceptFile(fixture.path("doc")).answerMessage().watch(path);
        form().N5->trigger();
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        QCOMPARE(script.dialogs.size(), 1);
        QVERIFY(script.dialogs[0].save);
        QCOMPARE(script.messageTexts(), QStringList {Created + path});
        // The box reports what has happened: the file is complete while it is
        // up, and the title follows only once it is closed.
        QCOMPARE(script.messages[0].watchedBytes, QByteArray(" 72\r\n 105\r\n"));
        QCOMPARE(script.messages[0].windowTitle, files::NoFileTitle);
    }
    QCOMPARE(form().windowTitle(), path);
    const char golden[] = {32, 55, 50, 13, 10, 32, 49, 48, 53, 13, 10};
    QCOMPARE(ReadBytes(path), QByteArray(golden, sizeof golden));
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {"doc.ASCII"});

    Type(form().Memo1, "!");
    ModalScript script(&form());
    script.answerMessage().watch(path);
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QVERIFY(script.dialogs.isEmpty());
    QCOMPARE(script.messageTexts(), QStringList {Saved + path});
    QCOMPARE(script.messages[0].watchedBytes, QByteArray(" 72\r\n 105 33\r\n"));
    QCOMPARE(form().windowTitle(), path);
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {"doc.ASCII"});
}

void SaveCommandTest::successTextStartsWithLatinC()
{
    ModalScript script(&form());
    script.acceptFile(fixture.path("doc")).answerMessage().answerMessage();
    form().N5->trigger();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messages.size(), 2);
    for (const ModalScript::MessageSeen& seen : script.messages) {
        QCOMPARE(seen.text.at(0).unicode(), char16_t(0x0043));
        QVERIFY2(seen.text.at(1).unicode() == 0x043E, qPrintable(seen.text));
    }
}

void SaveCommandTest::chosenExtensionIsAppendedAgain()
{
    form().Memo1->lines().append("x");
    ModalScript script(&form());
    script.acceptFile(fixture.path("x.ASCII")).answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const QString path = fixture.path("x.ASCII.ASCII");
    QCOMPARE(script.messageTexts(), QStringList {Created + path});
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {"x.ASCII.ASCII"});
    QCOMPARE(ReadBytes(path), QByteArray(" 120\r\n"));
}

void SaveCommandTest::titleWithoutAsciiExtensionAsks_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");  // set instead of opening when not empty
    QTest::newRow("opened notes.txt") << "notes.txt"
                                      << "";
    QTest::newRow("opened lower-case .ascii") << "notes.ascii"
                                              << "";
    QTest::newRow("opened .ASCII followed by more") << "notes.ASCII.txt"
                                                    << "";
    QTest::newRow("six-character title") << ""
                                         << ".ASCII";
}

void SaveCommandTest::titleWithoutAsciiExtensionAsks()
{
    QFETCH(QString, opened);
    QFETCH(QString, title);
    if (!opened.isEmpty()) {
        WriteBytes(fixture.path(opened), "A\r\n");
        QVERIFY(fixture.open(fixture.path(opened)));
    } else {
        form().setWindowTitle(title);
    }
    ModalScript script(&form());
    script.acceptFile(fixture.path("out")).answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.dialogs.size(), 1);
    const QString path = fixture.path("out.ASCII");
    QCOMPARE(script.messageTexts(), QStringList {Created + path});
    QCOMPARE(form().windowTitle(), path);
    if (!opened.isEmpty()) {
        QCOMPARE(ReadBytes(fixture.path(opened)), QByteArray("A\r\n"));
        QCOMPARE(ReadBytes(path), QByteArray(" 65\r\n"));
    }
}

void SaveCommandTest::saveAsAlwaysAsks()
{
    form().Memo1->lines().append("a");
    QVERIFY(saveAs("doc"));
    QVERIFY(saveAs("other"));
    QCOMPARE(FolderEntries(fixture.folder()), (QStringList {"doc.ASCII", "other.ASCII"}));
    QCOMPARE(ReadBytes(fixture.path("other.ASCII")), QByteArray(" 97\r\n"));
}

void SaveCommandTest::saveDialogRemembersNameWithoutExtension()
{
    ModalScript script(&form());
    // Save through the dialog and Save as share it.
    script.acceptFile(fixture.path("doc"), 1).answerMessage().cancelFile().cancelFile();
    form().N5->trigger();
    form().N6->trigger();
    form().N6->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.dialogs.size(), 3);
    QCOMPARE(script.dialogs[0].typedName, QString());
    QCOMPARE(script.dialogs[0].selectedFilter, script.dialogs[0].nameFilters.value(0));
    for (int i : {1, 2}) {
        const ModalScript::DialogSeen& later = script.dialogs[i];
        QVERIFY(later.save);
        QCOMPARE(QFileInfo(QDir(later.directory), later.typedName).absoluteFilePath(),
            fixture.path("doc"));
        QCOMPARE(later.selectedFilter, later.nameFilters.value(1));
    }
}

void SaveCommandTest::emptyPaneGivesEmptyFile()
{
    ModalScript script(&form());
    script.acceptFile(fixture.path("empty")).answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const QFileInfo saved(fixture.path("empty.ASCII"));
    QVERIFY(saved.isFile());
    QCOMPARE(saved.size(), 0);
}

void SaveCommandTest::newFileModeFollowsUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
    QTest::newRow("077") << 077 << 0600;
}

// A new ".ASCII" file is made as any new file is, 0666 less what the umask
// takes away: the group and others may read it where the user lets them.
void SaveCommandTest::newFileModeFollowsUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    form().Memo1->lines().append("a");
    ModalScript script(&form());
    script.acceptFile(fixture.path("new")).answerMessage();
    const mode_t before = ::umask(mode_t(umask));
    form().N5->trigger();
    ::umask(before);
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(FileFacts::of(fixture.path("new.ASCII")).mode, mode);
}

void SaveCommandTest::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("Save") << false;
    QTest::newRow("Save as") << true;
}

void SaveCommandTest::cancelChangesNothing()
{
    QFETCH(bool, saveAs);
    form().Memo1->lines().append("a");
    const FormState before = FormState::of(form());
    ModalScript script(&form());
    script.cancelFile();
    (saveAs ? form().N6 : form().N5)->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(FormState::of(form()), before);
    QVERIFY(FolderEntries(fixture.folder()).isEmpty());
}

void SaveCommandTest::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << " my codes ";
    QTest::newRow("Cyrillic") << "Коды";
    QTest::newRow("leading dash") << "-rf";
    QTest::newRow("only a dash") << "-";
    QTest::newRow("shell characters") << "$(touch x); 'a' b* &";
}

void SaveCommandTest::plainNames()
{
    QFETCH(QString, name);
    form().Memo1->lines().append("Hi");
    QVERIFY(saveAs(name));
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {name + ".ASCII"});
    QCOMPARE(ReadBytes(fixture.path(name + ".ASCII")), QByteArray(" 72 105\r\n"));
}

void SaveCommandTest::longPathIsUsedWhole()
{
    QString folder = fixture.folder();
    for (int i = 0; i < 4; ++i) {
        folder += "/" + QString(60, QChar(u'a' + i));
        QVERIFY(QDir().mkdir(folder));
    }
    form().Memo1->lines().append("Hi");
    const QString path = folder + "/codes.ASCII";
    QVERIFY(path.size() > 250);
    ModalScript script(&form());
    script.acceptFile(folder + "/codes").answerMessage().answerMessage();
    form().N5->trigger();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), (QStringList {Created + path, Saved + path}));
    QCOMPARE(form().windowTitle(), path);
    QCOMPARE(files::CurrentFileName.shown(), path);
    QCOMPARE(FolderEntries(folder), QStringList {"codes.ASCII"});
    QCOMPARE(ReadBytes(path), QByteArray(" 72 105\r\n"));
}

void SaveCommandTest::inPlaceKeepsLinkAndPermissions()
{
    const QString target = fixture.path("target.ASCII");
    const QString link = fixture.path("link.ASCII");
    WriteBytes(target, "A\r\n");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(target, link));
    QVERIFY(fixture.open(link));

    ModalScript script(&form());
    script.answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {Saved + link});
    QCOMPARE(form().windowTitle(), link);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(ReadBytes(target), QByteArray(" 65\r\n"));
    // Owner, group and others bits as before (the owner ones repeat as "user").
    QCOMPARE(QFileInfo(target).permissions() & 0x0FFF,
        QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    QCOMPARE(FolderEntries(fixture.folder()), (QStringList {"link.ASCII", "target.ASCII"}));
}

void SaveCommandTest::refusedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved");
    // With the extension the name holds 258 bytes, more than the file system allows.
    QTest::newRow("name too long for the file system")
        << QString(252, u'x') << QString(252, u'x') + ".ASCII";
    QTest::newRow("in a missing folder") << "nowhere/doc"
                                         << "nowhere/doc.ASCII";
    QTest::newRow("name of a folder") << "folder"
                                      << "folder.ASCII";
}

void SaveCommandTest::refusedName()
{
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QVERIFY(QDir(fixture.folder()).mkdir("folder.ASCII"));
    form().Memo1->lines().append("a");
    const FormState before = FormState::of(form());
    ModalScript script(&form());
    script.acceptFile(fixture.path(name)).answerMessage();
    form().N6->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {NotCreated + fixture.path(saved)});
    QCOMPARE(FormState::of(form()), before);
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {"folder.ASCII"});
    QVERIFY(QFileInfo(fixture.path("folder.ASCII")).isDir());
}

void SaveCommandTest::withoutPermission_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("targetMode");  // 0: no file there yet
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only file, in place") << true << 0444 << 0755 << NotSaved;
    QTest::newRow("read-only file, through the dialog") << false << 0444 << 0755 << NotCreated;
    QTest::newRow("read-only folder, new file") << false << 0 << 0555 << NotCreated;
    // A writable file in a read-only folder is written in place after a
    // question: see tst_saveattack.
    // Writing is all a save needs; it never reads the old text.
    QTest::newRow("write-only file, in place") << true << 0200 << 0755 << Saved;
}

void SaveCommandTest::withoutPermission()
{
    QFETCH(bool, inPlace);
    QFETCH(int, targetMode);
    QFETCH(int, folderMode);
    QFETCH(QString, message);
    const QString folder = fixture.path("shared");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/doc.ASCII";
    if (targetMode != 0) {
        WriteBytes(path, "old\r\n");
        HandToChild(path, targetMode);
    }
    HandToChild(fixture.folder(), 0755);
    HandToChild(folder, folderMode);
    ChildCommand save;
    save.menu = "save";
    save.inputLines = QStringList {"new"};
    if (inPlace)
        save.title = path;
    else
        save.dialogName = folder + "/doc";
    save.message = message + path;
    QCOMPARE(RunCommandInChild(save, {}), 0);
    if (targetMode != 0) {
        QCOMPARE(ReadBytes(path), QByteArray(message == Saved ? " 110 101 119\r\n" : "old\r\n"));
        QCOMPARE(FolderEntries(folder), QStringList {"doc.ASCII"});
    } else {
        QVERIFY(FolderEntries(folder).isEmpty());
    }
}

void SaveCommandTest::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("way");  // "replace", "read-only folder" or "hard link"
    QTest::addColumn<int>("lineLength");  // of each of 20 input lines
    QTest::addColumn<long long>("limit");  // the child's file-size limit
    // Qt's own file buffer held 16 KiB and the output pane's holds 4 MiB: a
    // failure must show whether the output fits in a buffer or not.
    for (const char* way : {"replace", "read-only folder", "hard link"}) {
        QTest::addRow("%s, 6 KB of codes", way) << QString(way) << 100 << 1024LL;
        QTest::addRow("%s, 6 MB of codes", way) << QString(way) << 100000 << 5LL * 1024 * 1024;
        // 1,060 bytes of codes: past the limit by less than a page.
        QTest::addRow("%s, just past the limit", way) << QString(way) << 17 << 1024LL;
    }
}

// A write that fails past a file-size limit, as it would on a full disk,
// shows the failure message and leaves the old file byte for byte.
void SaveCommandTest::failedWriteKeepsOldFile()
{
    QFETCH(QString, way);
    QFETCH(int, lineLength);
    QFETCH(long long, limit);
    const QString folder = SharedFolder(fixture);
    const QString path = folder + "/doc.ASCII";
    const QByteArray old(" 111 108 100\r\n");
    QStringList entries;
    QVERIFY(MakeOldFile(folder, path, old, way, entries));
    const FileFacts before = FileFacts::of(path);

    ChildCommand save;
    save.menu = "save";
    save.title = path;
    save.inputLines = QStringList {QString(lineLength, u'a')};
    save.repeat = 20;
    save.message = NotSaved + path;
    ChildLimits limits;
    limits.maxFileSize = limit;
    QCOMPARE(RunCommandInChild(save, limits), 0);
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(FileFacts::of(path), before);
    QCOMPARE(FolderEntries(folder), entries);
}

void SaveCommandTest::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<QString>("way");  // "replace", "read-only folder" or "hard link"
    for (const char* way : {"replace", "read-only folder", "hard link"})
        QTest::newRow(way) << QString(way);
}

// A disk too full for the new text: the old file stays byte for byte,
// whichever way the save goes; in place the room is reserved before any old
// byte is overwritten.
void SaveCommandTest::fullDiskKeepsOldFile()
{
    QFETCH(QString, way);
    if (geteuid() != 0)
        QSKIP("a small file system takes root to mount; the suite runs as root in CI");
    const QString folder = fixture.path("small");
    QVERIFY(QDir().mkdir(folder));
    HandToChild(fixture.folder(), 0755);
    SmallFileSystem disk(folder);
    if (!disk.mounted())
        QSKIP(qPrintable(
            QStringLiteral("cannot mount a small file system here: ") + std::strerror(errno)));
    const QString path = folder + "/doc.ASCII";
    const QByteArray old(" 111 108 100\r\n");
    QStringList entries;
    QVERIFY(MakeOldFile(folder, path, old, way, entries));
    const FileFacts before = FileFacts::of(path);

    ChildCommand save;
    save.menu = "save";
    save.title = path;
    save.inputLines = QStringList {QString(10000, u'f')};  // 600 KB of codes for 64 KB
    save.repeat = 20;
    save.message = NotSaved + path;
    QCOMPARE(RunCommandInChild(save, {}), 0);
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(FileFacts::of(path), before);
    QCOMPARE(FolderEntries(folder), entries);
}

void SaveCommandTest::refusedTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughDialog");
    QTest::newRow("FIFO") << "FIFO" << false;
    QTest::newRow("FIFO, through the dialog") << "FIFO" << true;
    QTest::newRow("socket") << "socket" << false;
    QTest::newRow("character device") << "device" << false;
    QTest::newRow("link to a FIFO") << "link to a FIFO" << false;
    QTest::newRow("link to /dev/null") << "link to /dev/null" << false;
    QTest::newRow("link to itself") << "link loop" << false;
    QTest::newRow("loop of two links") << "two-link loop" << false;
    QTest::newRow("folder") << "folder" << false;
}

// What a save finds must be a regular file or nothing; anything else is left
// as it is, and the save fails at once. In a child, as an ordinary user, with
// a deadline: a save that opened a FIFO would wait for ever.
void SaveCommandTest::refusedTargets()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughDialog);
    if (kind == "device" && geteuid() != 0)
        QSKIP("making a device node takes root; the suite runs as root in CI");
    const QString folder = SharedFolder(fixture);
    const QString path = folder + "/doc.ASCII";
    const QByteArray native = Native(path);
    std::unique_ptr<BoundSocket> socket;
    if (kind == "FIFO") {
        QCOMPARE(::mkfifo(native.constData(), 0666), 0);
    } else if (kind == "socket") {
        socket = std::make_unique<BoundSocket>(path);
    } else if (kind == "device") {
        QCOMPARE(::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    } else if (kind == "link to a FIFO") {
        QCOMPARE(::mkfifo(Native(folder + "/pipe").constData(), 0666), 0);
        QVERIFY(QFile::link("pipe", path));
    } else if (kind == "link to /dev/null") {
        QVERIFY(QFile::link("/dev/null", path));
    } else if (kind == "link loop") {
        QVERIFY(QFile::link("doc.ASCII", path));
    } else if (kind == "two-link loop") {
        QVERIFY(QFile::link("other", path));
        QVERIFY(QFile::link("doc.ASCII", folder + "/other"));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    }
    const FileFacts before = FileFacts::of(path);
    const QString linkBefore = LinkTarget(path);
    const QStringList entries = FolderEntries(folder);
    const FileFacts devNull = FileFacts::of("/dev/null");

    ChildCommand save;
    save.menu = "save";
    save.inputLines = QStringList {"new"};
    if (throughDialog) {
        save.dialogName = folder + "/doc";
        save.message = NotCreated + path;
    } else {
        save.title = path;
        save.message = NotSaved + path;
    }
    ChildLimits limits;
    limits.seconds = 20;
    QCOMPARE(RunCommandInChild(save, limits), 0);
    QCOMPARE(FileFacts::of(path), before);
    QCOMPARE(LinkTarget(path), linkBefore);
    QCOMPARE(FolderEntries(folder), entries);
    QCOMPARE(FileFacts::of("/dev/null"), devNull);
}

void SaveCommandTest::keepsWhatTheFileIs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("attribute");  // a user extended attribute
    QTest::addColumn<bool>("hardLink");  // a second name for the file
    QTest::addColumn<bool>("otherOwner");  // the file belongs to the child's user; needs root
    QTest::newRow("owner-only bits 0600") << 0600 << false << false << false;
    QTest::newRow("odd bits 0604") << 0604 << false << false << false;
    QTest::newRow("executable 0750") << 0750 << false << false << false;
    QTest::newRow("set-group-ID 02664") << 02664 << false << false << false;
    QTest::newRow("extended attribute") << 0644 << true << false << false;
    QTest::newRow("two hard links") << 0644 << false << true << false;
    QTest::newRow("another user's file, saved by root") << 0640 << true << false << true;
}

// The saved file is the same file with a new text: the same permission bits,
// owner, group and extended attributes, and every hard link sees the text.
void SaveCommandTest::keepsWhatTheFileIs()
{
    QFETCH(int, mode);
    QFETCH(bool, attribute);
    QFETCH(bool, hardLink);
    QFETCH(bool, otherOwner);
    if (otherOwner && geteuid() != 0)
        QSKIP("giving a file to another user takes root; the suite runs as root in CI");
    const QString path = fixture.path("doc.ASCII");
    const QByteArray native = Native(path);
    WriteBytes(path, "old\r\n");
    if (otherOwner)
        QCOMPARE(::chown(native.constData(), ChildUser, ChildGroup), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
    const QByteArray value("kept \x01\x02", 7);
    if (attribute
        && ::setxattr(native.constData(), "user.charcodes", value.constData(),
               std::size_t(value.size()), 0)
            != 0)
        QSKIP(qPrintable(
            QStringLiteral("no user extended attributes here: ") + std::strerror(errno)));
    QStringList entries {"doc.ASCII"};
    const QString other = fixture.path("other name");
    if (hardLink) {
        QCOMPARE(::link(native.constData(), Native(other).constData()), 0);
        entries.prepend("other name");
        entries.sort();
    }
    const FileFacts before = FileFacts::of(path);
    QCOMPARE(before.mode, mode);

    form().setWindowTitle(path);
    form().Memo1->lines().append("new");
    ModalScript script(&form());
    script.answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {Saved + path});

    const QByteArray saved(" 110 101 119\r\n");
    QCOMPARE(ReadBytes(path), saved);
    FileFacts after = FileFacts::of(path);
    if (!hardLink)
        after.inode = before.inode;  // a new file took the name, as it may
    QVERIFY2(
        after == before, qPrintable(after.describe() + " after, " + before.describe() + " before"));
    if (hardLink)
        QCOMPARE(ReadBytes(other), saved);
    if (attribute) {
        char got[64];
        const ssize_t length = ::getxattr(native.constData(), "user.charcodes", got, sizeof got);
        QCOMPARE(QByteArray(got, int(std::max<ssize_t>(length, 0))), value);
    }
    QCOMPARE(FolderEntries(fixture.folder()), entries);
}

void SaveCommandTest::otherUsersFile_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<unsigned>("owner");  // of the file; the child is ChildUser
    QTest::addColumn<unsigned>("group");
    // The child may write the file but neither replace it (the sticky bit
    // keeps others' files) nor give a new file root's name.
    QTest::newRow("root's file in a sticky folder") << 01777 << 0u << 0u;
    // A new file of the child's could not have that group.
    QTest::newRow("own file of a group the user is not in") << 0777 << unsigned(ChildUser) << 0u;
}

// Cases that take a second user: the file is written in place and keeps
// its owner and group.
void SaveCommandTest::otherUsersFile()
{
    QFETCH(int, folderMode);
    QFETCH(unsigned, owner);
    QFETCH(unsigned, group);
    if (geteuid() != 0)
        QSKIP("a file of another user takes root to make; the suite runs as root in CI");
    const QString folder = SharedFolder(fixture, folderMode);
    const QString path = folder + "/doc.ASCII";
    WriteBytes(path, "old\r\n");
    QCOMPARE(::chown(Native(path).constData(), owner, group), 0);
    QCOMPARE(::chmod(Native(path).constData(), 0666), 0);
    const FileFacts before = FileFacts::of(path);

    ChildCommand save;
    save.menu = "save";
    save.title = path;
    save.inputLines = QStringList {"new"};
    save.message = Saved + path;
    QCOMPARE(RunCommandInChild(save, {}), 0);
    QCOMPARE(ReadBytes(path), QByteArray(" 110 101 119\r\n"));
    const FileFacts after = FileFacts::of(path);
    QVERIFY2(
        after == before, qPrintable(after.describe() + " after, " + before.describe() + " before"));
    QCOMPARE(FolderEntries(folder), QStringList {"doc.ASCII"});
}

void SaveCommandTest::longestNames_data()
{
    QTest::addColumn<int>("length");  // bytes of the name, ".ASCII" included
    QTest::addColumn<bool>("inPlace");
    for (int length : {249, 254, 255}) {
        QTest::addRow("%d bytes, in place", length) << length << true;
        QTest::addRow("%d bytes, through the dialog", length) << length << false;
    }
}

// Any name the file system takes can be saved again: the temporary file's
// own name is short.
void SaveCommandTest::longestNames()
{
    QFETCH(int, length);
    QFETCH(bool, inPlace);
    const QString name = QString(length - 6, u'n') + ".ASCII";
    const QString path = fixture.path(name);
    ModalScript script(&form());
    if (inPlace) {
        WriteBytes(path, "old\r\n");
        form().setWindowTitle(path);
    } else {
        script.acceptFile(fixture.path(QString(length - 6, u'n')));
    }
    form().Memo1->lines().append("new");
    script.answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {(inPlace ? Saved : Created) + path});
    QCOMPARE(ReadBytes(path), QByteArray(" 110 101 119\r\n"));
    QCOMPARE(FolderEntries(fixture.folder()), QStringList {name});
}

// A save killed half-way leaves the old file whole, and at most one file of
// its own whose name says what it is.
void SaveCommandTest::killedSaveLeavesOldFile()
{
    const QString folder = SharedFolder(fixture);
    const QString path = folder + "/doc.ASCII";
    const QByteArray old(" 111 108 100\r\n");
    WriteBytes(path, old);
    HandToChild(path, 0666);
    ChildCommand save;
    save.menu = "save";
    save.title = path;
    save.inputLines = QStringList {QString(100000, u'k')};  // 60 MB of codes
    save.repeat = 200;
    save.message = Saved + path;
    const pid_t child = StartCommandInChild(save, {});
    QVERIFY(child > 0);
    bool killed = false;
    for (int i = 0; i < 20000 && !killed; ++i) {
        for (const QString& entry : FolderEntries(folder)) {
            if (entry != "doc.ASCII" && QFileInfo(folder + "/" + entry).size() > 0) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        }
        if (!killed)
            ::usleep(1000);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(killed, "the save ended before it was seen under way");
    QCOMPARE(ReadBytes(path), old);
    QStringList entries = FolderEntries(folder);
    entries.removeOne("doc.ASCII");
    QCOMPARE(entries.size(), 1);
    QVERIFY2(entries[0].startsWith(".charcodes-saving-"), qPrintable(entries[0]));
}

void SaveCommandTest::roundTrip_data()
{
    QTest::addColumn<int>("radix");
    QTest::newRow("Dec") << int(convert::Radix::Dec);
    QTest::newRow("Hex") << int(convert::Radix::Hex);
    QTest::newRow("Bin") << int(convert::Radix::Bin);
}

// Codes saved, opened again and decoded give back every byte a line can hold.
void SaveCommandTest::roundTrip()
{
    QFETCH(int, radix);
    QRadioButton* buttons[] = {form().RadioButton1, form().RadioButton2, form().RadioButton3};
    buttons[radix]->click();
    std::string controls, high;
    for (int byte = 0; byte < 128; ++byte)
        if (byte != '\n' && byte != '\r')
            controls += char(byte);
    for (int byte = 128; byte < 256; ++byte)
        high += char(byte);
    Type(form().Memo1, "Привет, Hi!\n");
    for (const std::string& line : {controls, std::string(), high, std::string("\tend ")})
        form().Memo1->lines().append(line);
    const Strings text = ReadLines(form().Memo1->lines());
    QCOMPARE(text.size(), std::size_t(5));
    QCOMPARE(text[0], std::string("\xCF\xF0\xE8\xE2\xE5\xF2, Hi!"));

    QVERIFY(saveAs("codes"));
    const QString codes = fixture.path("codes.ASCII");
    QCOMPARE(ReadBytes(codes), SavedForm(ReferenceEncodeLines(text, convert::Radix(radix))));
    QVERIFY(fixture.open(codes));
    form().N7->trigger();
    QVERIFY(saveAs("back"));
    QCOMPARE(ReadBytes(fixture.path("back.ASCII")), SavedForm(text));
}

void SaveCommandTest::savedTextReplacesAllOfTheOld_data()
{
    QTest::addColumn<QString>("way");  // "replace", "read-only folder" or "hard link"
    QTest::addColumn<QStringList>("text");  // the input pane's lines
    for (const char* way : {"replace", "read-only folder", "hard link"}) {
        QTest::addRow("%s, shorter text", way) << QString(way) << QStringList {"a"};
        QTest::addRow("%s, no text", way) << QString(way) << QStringList {};
        QTest::addRow("%s, longer text", way) << QString(way) << QStringList {"abcdef", "g"};
    }
}

// The file holds the new codes and nothing of the old ones, whether the save
// replaces it or writes it in place, and whether the new text is shorter
// than the old one or empty.
void SaveCommandTest::savedTextReplacesAllOfTheOld()
{
    QFETCH(QString, way);
    QFETCH(QStringList, text);
    const QString folder = SharedFolder(fixture);
    const QString path = folder + "/doc.ASCII";
    QStringList entries;
    QVERIFY(MakeOldFile(folder, path, " 111 108 100\r\n", way, entries));

    ChildCommand save;
    save.menu = "save";
    save.title = path;
    save.inputLines = text;
    save.message = Saved + path;
    // No copy of the old text can be made there: the user is asked first.
    if (way == "read-only folder")
        save.message = files::RiskOldTextText + path + ChildCommand::Then + save.message;
    QCOMPARE(RunCommandInChild(save, {}), 0);
    Strings lines;
    for (const QString& line : text)
        lines.push_back(line.toStdString());
    const QByteArray saved = SavedForm(ReferenceEncodeLines(lines, convert::Radix::Dec));
    QCOMPARE(ReadBytes(path), saved);
    if (way == "hard link")
        QCOMPARE(ReadBytes(folder + "/other"), saved);
    QCOMPARE(FolderEntries(folder), entries);
}

void SaveCommandTest::savesThroughLinks_data()
{
    // Links to make, as pairs of a name and its text (a text starting with
    // "/" is taken from the test's folder), the name saved to, and the file
    // the text must reach.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("target");
    QTest::newRow("absolute link") << QStringList {"link.ASCII", "/doc.ASCII"} << "link.ASCII"
                                   << "doc.ASCII";
    QTest::newRow("relative link") << QStringList {"link.ASCII", "doc.ASCII"} << "link.ASCII"
                                   << "doc.ASCII";
    QTest::newRow("relative link into a folder")
        << QStringList {"link.ASCII", "sub/doc.ASCII"} << "link.ASCII"
        << "sub/doc.ASCII";
    QTest::newRow("relative link in a folder, to its own folder")
        << QStringList {"sub/link.ASCII", "doc.ASCII"} << "sub/link.ASCII"
        << "sub/doc.ASCII";
    QTest::newRow("relative link in a folder, up a folder")
        << QStringList {"sub/link.ASCII", "../doc.ASCII"} << "sub/link.ASCII"
        << "doc.ASCII";
    QTest::newRow("two relative links, the second in a folder")
        << QStringList {"first.ASCII", "sub/second.ASCII", "sub/second.ASCII", "doc.ASCII"}
        << "first.ASCII"
        << "sub/doc.ASCII";
}

// A link is followed to the file it names, a relative one from the folder
// that holds the link, never from the working folder; the links stay links.
void SaveCommandTest::savesThroughLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QString, saved);
    QFETCH(QString, target);
    QVERIFY(QDir(fixture.folder()).mkdir("sub"));
    WriteBytes(fixture.path("doc.ASCII"), " 111 108 100\r\n");
    WriteBytes(fixture.path("sub/doc.ASCII"), " 111 108 100\r\n");
    for (qsizetype i = 0; i + 1 < links.size(); i += 2) {
        const QString text =
            links[i + 1].startsWith('/') ? fixture.folder() + links[i + 1] : links[i + 1];
        QCOMPARE(
            ::symlink(Native(text).constData(), Native(fixture.path(links[i])).constData()), 0);
    }
    const QStringList top = FolderEntries(fixture.folder());
    const QStringList sub = FolderEntries(fixture.path("sub"));
    // A working folder of its own, to see that nothing is made there.
    QTemporaryDir elsewhere;
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    struct BackAtEnd {
        QString folder;
        ~BackAtEnd() { QDir::setCurrent(folder); }
    } backAtEnd {working};

    const QString path = fixture.path(saved);
    form().setWindowTitle(path);
    form().Memo1->lines().append("a");
    ModalScript script(&form());
    script.answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {Saved + path});
    QCOMPARE(ReadBytes(fixture.path(target)), QByteArray(" 97\r\n"));
    for (const QString& other : {QString("doc.ASCII"), QString("sub/doc.ASCII")})
        if (other != target)
            QCOMPARE(ReadBytes(fixture.path(other)), QByteArray(" 111 108 100\r\n"));
    for (qsizetype i = 0; i + 1 < links.size(); i += 2)
        QVERIFY(QFileInfo(fixture.path(links[i])).isSymLink());
    QCOMPARE(FolderEntries(fixture.folder()), top);
    QCOMPARE(FolderEntries(fixture.path("sub")), sub);
    QCOMPARE(FolderEntries(elsewhere.path()), QStringList {});
}

// A file the new one cannot be renamed over (here a file mounted on the
// name, which the system refuses to rename onto): what the message says is
// what happened, and no temporary file is left behind.
void SaveCommandTest::refusedRenameIsReported()
{
    if (geteuid() != 0)
        QSKIP("a bind mount takes root; the suite runs as root in CI");
    const QString path = fixture.path("doc.ASCII");
    const QString source = fixture.path("mounted");
    const QByteArray old(" 111 108 100\r\n");
    WriteBytes(path, old);
    WriteBytes(source, old);
    if (::mount(Native(source).constData(), Native(path).constData(), nullptr, MS_BIND, nullptr)
        != 0)
        QSKIP(qPrintable(QStringLiteral("cannot bind-mount a file here: ") + std::strerror(errno)));
    struct UnmountAtEnd {
        QByteArray path;
        ~UnmountAtEnd() { ::umount2(path.constData(), MNT_DETACH); }
    } unmountAtEnd {Native(path)};

    form().setWindowTitle(path);
    form().Memo1->lines().append("a");
    ModalScript script(&form());
    script.answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const QStringList messages = script.messageTexts();
    QVERIFY2(messages == QStringList {Saved + path} || messages == QStringList {NotSaved + path},
        qPrintable(messages.join(" | ")));
    QCOMPARE(ReadBytes(path), messages[0].startsWith(Saved) ? QByteArray(" 97\r\n") : old);
    QCOMPARE(FolderEntries(fixture.folder()), (QStringList {"doc.ASCII", "mounted"}));
}

// A new file takes an access list from its folder's default one; the saved
// file must not, for it would let another user write it.
void SaveCommandTest::folderDefaultAclIsNotTakenOn()
{
    const QString path = fixture.path("doc.ASCII");
    WriteBytes(path, "old\r\n");
    QCOMPARE(::chmod(Native(path).constData(), 0644), 0);
    // The folder's default list in the system's form: its owner, group and
    // others as its bits say, and user 65534 with read and write.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 6, ChildUser}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    QByteArray acl(reinterpret_cast<const char*>(&version), sizeof version);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    if (::setxattr(Native(fixture.folder()).constData(), "system.posix_acl_default",
            acl.constData(), std::size_t(acl.size()), 0)
        != 0)
        QSKIP(qPrintable(QStringLiteral("no access lists here: ") + std::strerror(errno)));
    const FileFacts before = FileFacts::of(path);

    form().setWindowTitle(path);
    form().Memo1->lines().append("new");
    ModalScript script(&form());
    script.answerMessage();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {Saved + path});
    QCOMPARE(ReadBytes(path), QByteArray(" 110 101 119\r\n"));
    QCOMPARE(::getxattr(Native(path).constData(), "system.posix_acl_access", nullptr, 0), -1);
    QCOMPARE(errno, ENODATA);
    FileFacts after = FileFacts::of(path);
    after.inode = before.inode;  // a new file took the name, as it may
    QCOMPARE(after.describe(), before.describe());
}

CHARCODES_TEST_MAIN_WITH_CHILD(SaveCommandTest, ChildFlag, ChildMain)
#include "tst_savecommand.moc"
