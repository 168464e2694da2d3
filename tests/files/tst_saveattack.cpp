// SPDX-License-Identifier: MIT
// Save under attack and under faults: a folder swapped for a link while root
// saves, links planted in shared folders, a disk or a file system that fails
// at the worst moment, a save killed half-way, and what killed saves leave.
// Faults come from a library preloaded into a child that saves (saveshim.cpp).

#include "childprocess.h"
#include "disk/writefile.h"
#include "files/messages.h"
#include "formfixture.h"
#include "modalscript.h"
#include "services/errorreport.h"
#include "services/longwork.h"
#include "testfiles.h"
#include "window/startup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QString Created = QStringLiteral("Cоздан Файл ");
const QString Saved = QStringLiteral("Cохранен Файл ");
const QString NotCreated = QStringLiteral("Не может быть создан Файл ");
const QString NotSaved = QStringLiteral("Не может быть сохранен Файл ");
const QByteArray NewText(" 110 101 119\r\n");  // what a save of the input line "new" writes
const QString BackupInfix = QStringLiteral(".charcodes-backup-");

// A folder of `owner` with exactly `mode`, not through a link.
void MakeFolder(const QString& path, int mode, uid_t owner = 0)
{
    const QByteArray native = Native(path);
    if (::mkdir(native.constData(), 0700) != 0
        || (IsRoot() && ::lchown(native.constData(), owner, owner ? ChildGroup : 0) != 0)
        || ::chmod(native.constData(), mode_t(mode)) != 0)
        qFatal("cannot make the folder %s: %s", native.constData(), std::strerror(errno));
}

void MakeFile(const QString& path, const QByteArray& bytes, int mode, uid_t owner = 0)
{
    WriteBytes(path, bytes);
    const QByteArray native = Native(path);
    if ((IsRoot() && ::lchown(native.constData(), owner, owner ? ChildGroup : 0) != 0)
        || ::chmod(native.constData(), mode_t(mode)) != 0)
        qFatal("cannot hand over %s", native.constData());
}

// A link of `owner`'s, as if that user had planted it.
void MakeLink(const QString& to, const QString& path, uid_t owner)
{
    const QByteArray native = Native(path);
    if (::symlink(Native(to).constData(), native.constData()) != 0
        || (IsRoot() && ::lchown(native.constData(), owner, owner ? ChildGroup : 0) != 0))
        qFatal("cannot make the link %s", native.constData());
}

// Whether the system itself refuses to follow the links of `path`, when its
// rule for shared folders is on: nothing is said when it is off.
std::optional<bool> SystemRefuses(const QString& path)
{
    QFile setting("/proc/sys/fs/protected_symlinks");
    if (!setting.open(QIODevice::ReadOnly) || setting.readAll().trimmed() != "1")
        return std::nullopt;
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool refused = fd < 0 && errno == EACCES;
    if (fd >= 0)
        ::close(fd);
    return refused;
}

// The names in `folder` that start with `start`.
// The shim's faults for one child, in its environment while it starts.
using Faults = QList<QPair<QByteArray, QByteArray>>;

// One save in a child process, as the child's user: the window gets the
// title and the input lines, the save dialog (when `dialogName` is set) gets
// that name, and each box that comes up is answered with the next key. The
// child writes what it saw to `result`.
struct ChildSave {
    QString title;
    QString dialogName;
    QStringList inputLines {"new"};
    int repeat = 1;
    QList<int> answers {Qt::Key_Return};
    Faults faults;
    unsigned seconds = 60;  // the child is killed after this long
    bool pressCancel = false;  // Cancel in the progress window once it shows
};

struct SaveSeen {
    bool ran = false;
    QStringList messages;
    QStringList firstButtons;  // of the first box
    QString title;
    QString problems;
};

pid_t StartSave(const ChildSave& save, const QString& result)
{
    QStringList keys;
    for (int key : save.answers)
        keys.append(QString::number(key));
    const QStringList arguments =
        QStringList {ChildFlag, save.pressCancel ? "save-cancel" : "save", result, save.title,
            save.dialogName, QString::number(save.repeat), keys.join(',')}
        + save.inputLines;
    QList<QByteArray> set;
    if (!save.faults.isEmpty()) {
        set.append("LD_PRELOAD");
        // The child runs as nobody, who may not reach the build tree.
        ::setenv("LD_PRELOAD",
            QFile::encodeName(ReachableByChildUser(QStringLiteral(CHARCODES_SAVESHIM))).constData(),
            1);
        // A sanitized program wants its runtime first; the shim comes first.
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS",
            (asan.isEmpty() ? QByteArray() : asan + ':') + "verify_asan_link_order=0", 1);
        for (const auto& [name, value] : save.faults) {
            ::setenv(name.constData(), value.constData(), 1);
            set.append(name);
        }
        const pid_t pid = StartChild(arguments, {0, save.seconds, {}});
        for (const QByteArray& name : set)
            ::unsetenv(name.constData());
        if (asan.isEmpty())
            ::unsetenv("ASAN_OPTIONS");
        else
            ::setenv("ASAN_OPTIONS", asan.constData(), 1);
        return pid;
    }
    return StartChild(arguments, {0, save.seconds, {}});
}

SaveSeen RunSave(const ChildSave& save, const QString& result)
{
    SaveSeen seen;
    if (WaitChild(StartSave(save, result)) != 0)
        return seen;
    const QJsonObject json = QJsonDocument::fromJson(ReadBytes(result)).object();
    QFile::remove(result);
    seen.ran = true;
    for (const QJsonValue& message : json["messages"].toArray())
        seen.messages.append(message.toString());
    for (const QJsonValue& button : json["firstButtons"].toArray())
        seen.firstButtons.append(button.toString());
    seen.title = json["title"].toString();
    seen.problems = json["problems"].toString();
    return seen;
}

// The child's side of StartSave.
int SaveInChild(const QStringList& arguments)
{
    const QString result = arguments.value(0);
    Form form = MakeForm();
    if (!arguments.value(1).isEmpty())
        form->setWindowTitle(arguments.value(1));
    const int repeat = arguments.value(3).toInt();
    for (int i = 0; i < repeat; ++i)
        for (const QString& line : arguments.mid(5))
            form->Memo1->lines().append(line.toStdString());
    ModalScript script(form.get());
    if (!arguments.value(2).isEmpty())
        script.acceptFile(arguments.value(2));
    for (const QString& key : arguments.value(4).split(',', Qt::SkipEmptyParts))
        script.answerMessage(key.toInt());
    form->N5->trigger();
    QJsonObject json;
    json["messages"] = QJsonArray::fromStringList(script.messageTexts());
    if (!script.messages.isEmpty())
        json["firstButtons"] = QJsonArray::fromStringList(script.messages[0].buttons);
    json["title"] = form->windowTitle();
    json["problems"] = script.finished() ? QString() : script.problems();
    QFile file(result);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0)
        return 3;
    return 0;
}

// What a box says: the question is a QMessageBox, the other messages are
// the program's own boxes with a label "text".
QString TextOf(QDialog* box)
{
    if (auto* question = qobject_cast<QMessageBox*>(box))
        return question->text();
    const auto* label = box->findChild<QLabel*>(QStringLiteral("text"));
    return label ? label->text() : QString();
}

// A visible box, the question first when there are two; never the progress
// window.
QDialog* BoxShown()
{
    QDialog* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(top);
            box && box->isVisible() && box != LongWorkWindow())
            if (!found || TextOf(box).startsWith(files::RiskOldTextText))
                found = box;
    return found;
}

// Clicks `button` of `box` as the mouse does, through the window system, so
// that a window modal over the box takes the click from it.
void ClickAsUser(QDialog* box, QAbstractButton* button)
{
    if (button)
        QTest::mouseClick(
            box->windowHandle(), Qt::LeftButton, {}, button->mapTo(box, button->rect().center()));
}

// The child's side of a save in place that must ask first (arguments:
// result, title, the button to click, "quit" or not, then the input lines):
// the question is answered only once the progress window's delay has long
// gone by, and with "quit" Ctrl+X is pressed in the window while the save
// writes. Every other box is answered with its first button.
int AskInChild(const QStringList& arguments)
{
    const QString result = arguments.value(0);
    const QString answer = arguments.value(2);
    const bool quit = arguments.value(3) == "quit";
    Form form = MakeForm();
    form->setWindowTitle(arguments.value(1));
    for (const QString& line : arguments.mid(4))
        form->Memo1->lines().append(line.toStdString());
    QStringList messages;
    QElapsedTimer asked;
    bool covered = false, answered = false, quitGiven = false, unanswered = false;
    QDialog* seen = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* progress = LongWorkWindow();
        const bool progressShown = progress && progress->isVisible();
        QDialog* box = BoxShown();
        if (quit && answered && !quitGiven && progressShown && !box) {
            quitGiven = true;
            // Where the keyboard is: the window, or the progress window in
            // front of it.
            QWindow* focus = QGuiApplication::focusWindow();
            QTest::keyClick(focus ? focus : form->windowHandle(), Qt::Key_X, Qt::ControlModifier);
        }
        if (!box)
            return;
        const QString text = TextOf(box);
        if (box != seen) {
            seen = box;
            messages.append(text);
        }
        const QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
        if (!text.startsWith(files::RiskOldTextText)) {
            ClickAsUser(box, buttons.value(0));
            return;
        }
        if (!asked.isValid())
            asked.start();
        covered = covered || progressShown;
        if (answered || asked.elapsed() < 700)
            return;
        answered = true;
        for (QAbstractButton* button : buttons)
            if (button->text() == answer)
                ClickAsUser(box, button);
    });
    poll.start(10);
    // An answer that never arrives: the boxes go after a while all the same,
    // so that the child reports rather than hangs.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        while (QDialog* box = BoxShown()) {
            unanswered = true;
            box->done(QDialog::Rejected);
        }
    });
    giveUp.start(10000);
    form->N5->trigger();
    const bool closed = QTest::qWaitFor([&] { return !form->isVisible(); }, quit ? 5000 : 300);
    QJsonObject json;
    json["messages"] = QJsonArray::fromStringList(messages);
    json["covered"] = covered;
    json["quitGiven"] = quitGiven;
    json["closed"] = closed;
    json["unanswered"] = unanswered;
    QFile file(result);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0)
        return 3;
    return 0;
}

// The other user's side of the race: swaps `share` and `decoy` in `folder`,
// over and over, until `seconds` have gone by.
int SwapInChild(const QStringList& arguments)
{
    const QByteArray folder = Native(arguments.value(0));
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(arguments.value(1).toInt());
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 4;
    while (std::chrono::steady_clock::now() < until)
        if (::renameat2(fd, "share", fd, "decoy", RENAME_EXCHANGE) != 0)
            return 5;
    return 0;
}

int AttackChildMain(int argc, char** argv)
{
    const QString mode = QString::fromUtf8(argv[2]);
    if (mode == "swap") {
        QStringList arguments;
        for (int i = 3; i < argc; ++i)
            arguments.append(QString::fromUtf8(argv[i]));
        return SwapInChild(arguments);
    }
    const std::unique_ptr<Application> application = OpenApplication(argc, argv);
    if (mode == "ask")
        return AskInChild(QCoreApplication::arguments().mid(3));
    QTimer cancel;
    if (mode == "save-cancel") {
        QObject::connect(&cancel, &QTimer::timeout, [] {
            if (QWidget* w = LongWorkWindow())
                if (auto* button = w->findChild<QPushButton*>(QStringLiteral("cancel"));
                    button && button->isVisible() && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        cancel.start(20);
    }
    return SaveInChild(QCoreApplication::arguments().mid(3));
}

}  // namespace

class SaveAttackTest : public QObject {
    Q_OBJECT
private slots:
    void init() { fixture.setUp(); }
    void cleanup() { fixture.tearDown(); }

    void folderSwappedDuringSave_data();
    void folderSwappedDuringSave();
    void linkInSharedFolder_data();
    void linkInSharedFolder();
    void failingSyncOrRename_data();
    void failingSyncOrRename();
    void diskFillsWhileWritingInPlace_data();
    void diskFillsWhileWritingInPlace();
    void nowhereToKeepOldText_data();
    void nowhereToKeepOldText();
    void questionAnsweredLate_data();
    void questionAnsweredLate();
    void killedInPlaceSaveLeavesOldText();
    void leftBackupIsToldOnce_data();
    void leftBackupIsToldOnce();
    void cancelWhileCopyingOldTextLeavesIt();
    void leftoversOfKilledSaves_data();
    void leftoversOfKilledSaves();
    void killedSaveLeftoverGoesWithNextSave_data();
    void killedSaveLeftoverGoesWithNextSave();
    void liveSaveKeepsItsTemporaryFile();
    void inPlaceCopyOfLongestName();
    void copyOfALiveSaveIsNotLeft();
    void temporaryIsNoMoreOpenThanTheFile_data();
    void temporaryIsNoMoreOpenThanTheFile();

private:
    TForm1& form() { return fixture.form(); }
    // Saves in place as this process's user; the messages shown.
    QStringList saveInPlace(const QString& path);
    // A folder the child may write, in the test's own folder, which the
    // child may enter.
    QString sharedFolder();
    QString resultFile() const { return fixture.path("result.json"); }

    FormFixture fixture;
};

QStringList SaveAttackTest::saveInPlace(const QString& path)
{
    form().setWindowTitle(path);
    ModalScript script(&form());
    script.answerMessage();
    form().N5->trigger();
    if (!script.finished())
        return {script.problems()};
    return script.messageTexts();
}

QString SaveAttackTest::sharedFolder()
{
    const QString folder = fixture.path("shared");
    HandToChild(fixture.folder(), 0755);
    MakeFolder(folder, 0777, IsRoot() ? ChildUser : ::geteuid());
    return folder;
}

void SaveAttackTest::folderSwappedDuringSave_data()
{
    QTest::addColumn<bool>("inUsersFolder");
    // A link in a folder of the user's own is followed, as the system
    // follows it: root's file may get the text, but never the user's owner.
    QTest::newRow("share in the user's own folder") << true;
    // In the shared folder the link is refused: root's file stays as it is.
    QTest::newRow("share in the shared folder itself") << false;
}

// Root saves share/x.ASCII while another user swaps `share` for a link to a
// folder only root may enter, as fast as it can. Whichever way each save
// goes, root's file there keeps its owner and its bits, and never takes the
// other user's.
void SaveAttackTest::folderSwappedDuringSave()
{
    QFETCH(bool, inUsersFolder);
    if (!IsRoot())
        QSKIP("the attack is on a save by root; the suite runs as root in CI");
    QCOMPARE(::chmod(Native(fixture.folder()).constData(), 0755), 0);
    const QString shared = fixture.path("tmp");
    MakeFolder(shared, 01777);
    const QString rootOnly = fixture.path("rootonly");
    MakeFolder(rootOnly, 0700);
    const QByteArray secret("secret\r\n");
    MakeFile(rootOnly + "/x.ASCII", secret, 0600);
    const FileFacts rootsFile = FileFacts::of(rootOnly + "/x.ASCII");
    QString swapped = shared;
    if (inUsersFolder) {
        swapped = shared + "/user";
        MakeFolder(swapped, 0755, ChildUser);
    }
    MakeFolder(swapped + "/share", 0755, ChildUser);
    MakeFile(swapped + "/share/x.ASCII", "users\r\n", 0644, ChildUser);
    MakeLink(rootOnly, swapped + "/decoy", ChildUser);

    const pid_t swapper = StartChild({ChildFlag, "swap", swapped, "20"});
    QVERIFY(swapper > 0);
    const QString path = swapped + "/share/x.ASCII";
    form().Memo1->lines().append("new");
    int saved = 0, failed = 0;
    // Saves for a while, whatever their number: each one is a throw of the
    // dice against the swaps.
    QDeadlineTimer deadline(std::chrono::milliseconds(2500));
    for (int i = 0; !deadline.hasExpired(); ++i) {
        const QStringList messages = saveInPlace(path);
        if (messages == QStringList {Saved + path})
            ++saved;
        else if (messages == QStringList {NotSaved + path})
            ++failed;
        else
            QFAIL(qPrintable("unexpected: " + messages.join(" | ")));
        FileFacts now = FileFacts::of(rootOnly + "/x.ASCII");
        const QByteArray text = ReadBytes(rootOnly + "/x.ASCII");
        if (inUsersFolder)
            now.inode = rootsFile.inode;  // replaced, as the system too lets root write there
        QVERIFY2(now == rootsFile, qPrintable(QString("save %1: ").arg(i) + now.describe()));
        QVERIFY2(text == secret || (inUsersFolder && text == NewText), text.constData());
        QCOMPARE(FolderEntries(rootOnly), QStringList {"x.ASCII"});
    }
    int status = 0;
    const bool stillSwapping = ::waitpid(swapper, &status, WNOHANG) == 0;
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, &status, 0);
    QVERIFY2(stillSwapping, "the other user's process stopped swapping");
    // Both ways were met, so the saves did run into the swap.
    QVERIFY2(
        saved > 0 && failed > 0, qPrintable(QString("%1 saved, %2 failed").arg(saved).arg(failed)));
}

void SaveAttackTest::linkInSharedFolder_data()
{
    QTest::addColumn<unsigned>("linkOwner");
    QTest::addColumn<unsigned>("folderOwner");
    QTest::addColumn<int>("folderMode");
    // "file", "free name", or "folder" (a link on the way to root's file)
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("throughDialog");
    QTest::addColumn<bool>("followed");
    const unsigned other = ChildUser;
    QTest::newRow("another user's link to root's file")
        << other << 0u << 01777 << "file" << false << false;
    QTest::newRow("another user's link to a free name in root's folder")
        << other << 0u << 01777 << "free name" << false << false;
    QTest::newRow("the same, through the dialog")
        << other << 0u << 01777 << "free name" << true << false;
    QTest::newRow("another user's link to root's folder, on the way")
        << other << 0u << 01777 << "folder" << false << false;
    QTest::newRow("root's own link") << 0u << 0u << 01777 << "file" << false << true;
    QTest::newRow("root's own link to a free name, through the dialog")
        << 0u << 0u << 01777 << "free name" << true << true;
    QTest::newRow("root's own link to its folder, on the way")
        << 0u << 0u << 01777 << "folder" << false << true;
    QTest::newRow("the folder owner's link") << other << other << 01777 << "file" << false << true;
    QTest::newRow("a folder that is not sticky") << other << 0u << 0777 << "file" << false << true;
    QTest::newRow("a sticky folder not writable by all")
        << other << 0u << 01770 << "file" << false << true;
}

// Another user plants a link in a shared folder, to a file or a free name
// where only root may write; root saves through it. The save follows it only
// where the system's rule for shared folders would, and agrees with the
// system where that rule is switched on.
void SaveAttackTest::linkInSharedFolder()
{
    QFETCH(unsigned, linkOwner);
    QFETCH(unsigned, folderOwner);
    QFETCH(int, folderMode);
    QFETCH(QString, to);
    QFETCH(bool, throughDialog);
    QFETCH(bool, followed);
    if (!IsRoot())
        QSKIP("links of other users take root to make; the suite runs as root in CI");
    QCOMPARE(::chmod(Native(fixture.folder()).constData(), 0755), 0);
    const QString rootOnly = fixture.path("rootonly");
    MakeFolder(rootOnly, 0700);
    const QByteArray secret("secret\r\n");
    MakeFile(rootOnly + "/secret.ASCII", secret, 0600);
    const FileFacts before = FileFacts::of(rootOnly + "/secret.ASCII");
    const QString shared = fixture.path("tmp");
    MakeFolder(shared, folderMode, folderOwner);
    QString path = shared + "/x.ASCII";
    if (to == "file") {
        MakeLink(rootOnly + "/secret.ASCII", path, linkOwner);
    } else if (to == "free name") {
        MakeLink(rootOnly + "/new.ASCII", path, linkOwner);
    } else {
        MakeLink(rootOnly, shared + "/d", linkOwner);
        path = shared + "/d/secret.ASCII";
    }
    const QStringList sharedEntries = FolderEntries(shared);
    // The system looks only at the last link of a path; a save at every
    // one, for a link on the way chooses the folder root writes in.
    if (const std::optional<bool> refused = SystemRefuses(path); !refused)
        qInfo("fs.protected_symlinks is off here: only the save's own rule is tested");
    else if (to != "folder")
        QCOMPARE(*refused, !followed);

    form().Memo1->lines().append("new");
    QStringList messages;
    if (throughDialog) {
        ModalScript script(&form());
        script.acceptFile(path.chopped(6)).answerMessage();
        form().N5->trigger();
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        messages = script.messageTexts();
        QCOMPARE(messages, QStringList {(followed ? Created : NotCreated) + path});
        QCOMPARE(form().windowTitle(), followed ? path : QStringLiteral("Нет файла"));
    } else {
        messages = saveInPlace(path);
        QCOMPARE(messages, QStringList {(followed ? Saved : NotSaved) + path});
        QCOMPARE(form().windowTitle(), path);
    }
    const bool secretWritten = followed && to != "free name";
    QCOMPARE(ReadBytes(rootOnly + "/secret.ASCII"), secretWritten ? NewText : secret);
    FileFacts after = FileFacts::of(rootOnly + "/secret.ASCII");
    after.inode = before.inode;
    QCOMPARE(after, before);
    QStringList rootsEntries {"secret.ASCII"};
    if (followed && to == "free name") {
        QCOMPARE(ReadBytes(rootOnly + "/new.ASCII"), NewText);
        rootsEntries.prepend("new.ASCII");
    }
    QCOMPARE(FolderEntries(rootOnly), rootsEntries);
    QCOMPARE(FolderEntries(shared), sharedEntries);
}

void SaveAttackTest::failingSyncOrRename_data()
{
    QTest::addColumn<QString>("fault");  // "folder sync", "file sync" or "rename"
    QTest::addColumn<QString>("way");  // "replace", "new file" or "hard link"
    QTest::newRow("folder sync fails after the rename") << "folder sync"
                                                        << "replace";
    QTest::newRow("folder sync fails after a new file") << "folder sync"
                                                        << "new file";
    // In place the folder is synced only for the copy of the old text.
    QTest::newRow("folder sync fails in place") << "folder sync"
                                                << "hard link";
    QTest::newRow("file sync fails in place") << "file sync"
                                              << "hard link";
    QTest::newRow("rename fails") << "rename"
                                  << "replace";
    QTest::newRow("rename fails for a new file") << "rename"
                                                 << "new file";
}

// A sync or a rename that the file system refuses: the message says what
// is true. After the rename the new text is in place, and the message says
// that it may not be on disk; before it, nothing has changed.
void SaveAttackTest::failingSyncOrRename()
{
    QFETCH(QString, fault);
    QFETCH(QString, way);
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    const QByteArray old(" 111 108 100\r\n");
    QStringList entries {"doc.ASCII"};
    ChildSave save;
    if (way == "new file") {
        save.dialogName = folder + "/doc";
    } else {
        MakeFile(path, old, 0666, IsRoot() ? ChildUser : ::geteuid());
        save.title = path;
        if (way == "hard link") {
            QCOMPARE(::link(Native(path).constData(), Native(folder + "/other").constData()), 0);
            entries.append("other");
        }
    }
    save.faults = {{"CHARCODES_SHIM_FILE", Native(path)}};
    if (fault == "rename")
        save.faults.append(qMakePair(QByteArray("CHARCODES_SHIM_RENAME"), QByteArray("1")));
    else
        save.faults.append(qMakePair(QByteArray("CHARCODES_SHIM_FSYNC"),
            QByteArray(fault == "folder sync" ? "folder" : "file")));

    const SaveSeen seen = RunSave(save, resultFile());
    QVERIFY(seen.ran);
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems));
    if (fault == "rename") {
        QCOMPARE(seen.messages, QStringList {(way == "new file" ? NotCreated : NotSaved) + path});
        QCOMPARE(seen.title, save.title.isEmpty() ? QStringLiteral("Нет файла") : save.title);
        QCOMPARE(FolderEntries(folder), way == "new file" ? QStringList {} : entries);
        if (way != "new file")
            QCOMPARE(ReadBytes(path), old);
        return;
    }
    QString expected = files::NotSyncedText + path;
    if (fault == "folder sync" && way == "hard link") {
        expected = Saved + path;
    } else if (way == "hard link") {
        // The old text stays beside it until the user knows the new one is safe.
        const QStringList backups = EntriesStarting(folder, "doc.ASCII" + BackupInfix);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(ReadBytes(folder + "/" + backups[0]), old);
        expected += files::BackupKeptText + folder + "/" + backups[0];
        entries.prepend(backups[0]);
        entries.sort();
    }
    QCOMPARE(seen.messages, QStringList {expected});
    QCOMPARE(seen.title, path);
    QCOMPARE(ReadBytes(path), NewText);
    QCOMPARE(FolderEntries(folder), entries);
}

void SaveAttackTest::diskFillsWhileWritingInPlace_data()
{
    QTest::addColumn<int>("failures");  // of writing the file; 0: for ever
    QTest::newRow("the old text is put back from its copy") << 1;
    QTest::newRow("the old text cannot be put back") << 0;
}

// A file system that cannot reserve room fills up when 512 KiB of the old
// text are overwritten in place. The copy made first gives the old text
// back, or, where even that cannot be written, the message names the copy.
void SaveAttackTest::diskFillsWhileWritingInPlace()
{
    QFETCH(int, failures);
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    QByteArray old;
    for (int i = 0; i < 200000; ++i)
        old += " 111 108 " + QByteArray::number(i % 1000) + "\r\n";  // about 3 MB
    MakeFile(path, old, 0666, IsRoot() ? ChildUser : ::geteuid());
    QCOMPARE(::link(Native(path).constData(), Native(folder + "/other").constData()), 0);
    ChildSave save;
    save.title = path;
    save.inputLines = QStringList {QString(16000, u'a')};  // about 1 MB of codes
    save.repeat = 20;
    save.faults = {{"CHARCODES_SHIM_FILE", Native(path)}, {"CHARCODES_SHIM_NO_FALLOCATE", "1"},
        {"CHARCODES_SHIM_WRITE_LIMIT", "524288"}};
    if (failures > 0)
        save.faults.append(
            qMakePair(QByteArray("CHARCODES_SHIM_WRITE_FAILURES"), QByteArray::number(failures)));

    const SaveSeen seen = RunSave(save, resultFile());
    QVERIFY(seen.ran);
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems));
    QCOMPARE(seen.title, path);
    const QStringList backups = EntriesStarting(folder, "doc.ASCII" + BackupInfix);
    if (failures > 0) {
        QCOMPARE(seen.messages, QStringList {NotSaved + path});
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(FolderEntries(folder), (QStringList {"doc.ASCII", "other"}));
        return;
    }
    QCOMPARE(backups.size(), 1);
    QCOMPARE(seen.messages,
        QStringList {NotSaved + path + files::BackupKeptText + folder + "/" + backups[0]});
    QCOMPARE(ReadBytes(folder + "/" + backups[0]), old);
    QVERIFY(ReadBytes(path) != old);
}

void SaveAttackTest::nowhereToKeepOldText_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("diskFills");
    QTest::newRow("written when the user says so")
        << QList<int> {Qt::Key_Return, Qt::Key_Return} << false;
    QTest::newRow("nothing written when the user cancels") << QList<int> {Qt::Key_Escape} << false;
    QTest::newRow("the disk fills after the user said so")
        << QList<int> {Qt::Key_Return, Qt::Key_Return} << true;
}

// A file with no room beside it for a copy of its old text (a writable file
// in a folder the user may not write) can only be written in place with
// nothing to fall back on: the user is asked first, and told afterwards if
// the old text is gone.
void SaveAttackTest::nowhereToKeepOldText()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, diskFills);
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    QByteArray old;
    for (int i = 0; i < 200000; ++i)
        old += " 111 108 100\r\n";
    MakeFile(path, old, 0666, IsRoot() ? ChildUser : ::geteuid());
    QCOMPARE(::chmod(Native(folder).constData(), 0555), 0);
    ChildSave save;
    save.title = path;
    save.answers = answers;
    if (diskFills) {
        save.inputLines = QStringList {QString(16000, u'a')};
        save.repeat = 20;
        save.faults = {{"CHARCODES_SHIM_FILE", Native(path)}, {"CHARCODES_SHIM_NO_FALLOCATE", "1"},
            {"CHARCODES_SHIM_WRITE_LIMIT", "524288"}};
    }
    const SaveSeen seen = RunSave(save, resultFile());
    QVERIFY(seen.ran);
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems));
    QStringList expected {files::RiskOldTextText + path};
    if (answers.size() > 1)
        expected.append(diskFills ? NotSaved + path + files::OldTextLostText : Saved + path);
    QCOMPARE(seen.messages, expected);
    QCOMPARE(seen.firstButtons, (QStringList {files::RiskOldTextWrite, files::RiskOldTextCancel}));
    QCOMPARE(seen.title, path);
    QCOMPARE(ReadBytes(path) == old, answers.size() == 1);
    if (answers.size() > 1 && !diskFills)
        QCOMPARE(ReadBytes(path), NewText);
    QCOMPARE(FolderEntries(folder), QStringList {"doc.ASCII"});
}

void SaveAttackTest::questionAnsweredLate_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quit");
    QTest::newRow("Записать") << files::RiskOldTextWrite << false;
    QTest::newRow("Отмена") << files::RiskOldTextCancel << false;
    QTest::newRow("Записать, then Ctrl+X while it writes") << files::RiskOldTextWrite << true;
}

// The question before a save in place with nowhere to keep the old text,
// answered as a user answers it, after the progress window's delay: nothing
// shows over it, each answer is taken, and Ctrl+X during the writing that
// follows closes the window once the save is over and told.
void SaveAttackTest::questionAnsweredLate()
{
    QFETCH(QString, answer);
    QFETCH(bool, quit);
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    QByteArray old;
    for (int i = 0; i < 200000; ++i)
        old += " 111 108 100\r\n";
    MakeFile(path, old, 0666, IsRoot() ? ChildUser : ::geteuid());
    QCOMPARE(::chmod(Native(folder).constData(), 0555), 0);
    QStringList arguments {ChildFlag, "ask", resultFile(), path, answer, quit ? "quit" : "", "new"};
    if (quit) {
        // The writing lasts long enough to be told to quit.
        ::setenv("LD_PRELOAD",
            QFile::encodeName(ReachableByChildUser(QStringLiteral(CHARCODES_SAVESHIM))).constData(),
            1);
        ::setenv("CHARCODES_SHIM_PAUSE_MS", "1500", 1);
    }
    // A sanitized program wants its runtime first; the shim comes first.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    if (quit)
        ::setenv("ASAN_OPTIONS",
            (asan.isEmpty() ? QByteArray() : asan + ':') + "verify_asan_link_order=0", 1);
    const pid_t child = StartChild(arguments, {0, 40, {}});
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("CHARCODES_SHIM_PAUSE_MS");
    if (asan.isEmpty())
        ::unsetenv("ASAN_OPTIONS");
    else
        ::setenv("ASAN_OPTIONS", asan.constData(), 1);
    QCOMPARE(WaitChild(child), 0);
    const QJsonObject json = QJsonDocument::fromJson(ReadBytes(resultFile())).object();
    QStringList messages;
    for (const QJsonValue& message : json["messages"].toArray())
        messages.append(message.toString());
    QVERIFY2(!json["covered"].toBool(), "the progress window showed over the question");
    QVERIFY2(!json["unanswered"].toBool(), qPrintable("left unanswered: " + messages.join(" | ")));
    const bool written = answer == files::RiskOldTextWrite;
    QStringList expected {files::RiskOldTextText + path};
    if (written)
        expected.append(Saved + path);
    QCOMPARE(messages, expected);
    QCOMPARE(ReadBytes(path), written ? NewText : old);
    QCOMPARE(FolderEntries(folder), QStringList {"doc.ASCII"});
    QCOMPARE(json["quitGiven"].toBool(), quit);
    QCOMPARE(json["closed"].toBool(), quit);
}

// A save in place killed at any moment leaves the old text: in the file
// until its overwriting begins, and from then on in a copy beside it.
void SaveAttackTest::killedInPlaceSaveLeavesOldText()
{
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    QByteArray old;
    for (int i = 0; i < 500000; ++i)
        old += " 111 108 100\r\n";  // 7 MB
    MakeFile(path, old, 0666, IsRoot() ? ChildUser : ::geteuid());
    QCOMPARE(::link(Native(path).constData(), Native(folder + "/other").constData()), 0);
    ChildSave save;
    save.title = path;
    save.inputLines = QStringList {QString(100000, u'k')};  // 60 MB of codes
    save.repeat = 200;
    const pid_t child = StartSave(save, resultFile());
    QVERIFY(child > 0);
    bool killed = false;
    const QByteArray start = old.left(14);
    for (int i = 0; i < 20000 && !killed; ++i) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.read(14) != start) {
            ::kill(child, SIGKILL);
            killed = true;
        } else {
            ::usleep(1000);
        }
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(killed, "the save never began to overwrite the file");
    QVERIFY2(WIFSIGNALED(status), "the save ended before it was killed");
    const QStringList backups = EntriesStarting(folder, "doc.ASCII" + BackupInfix);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(ReadBytes(folder + "/" + backups[0]), old);

    // The next Open of the file tells where the old text is.
    ModalScript script(&form());
    script.answerEveryMessage();
    QVERIFY(files::OpenPath(form().document(), path));
    QCOMPARE(script.messageTexts(),
        QStringList {
            files::LeftBackupText + path + files::BackupKeptText + folder + "/" + backups[0]});
    QCOMPARE(ReadBytes(folder + "/" + backups[0]), old);
}

void SaveAttackTest::leftBackupIsToldOnce_data()
{
    QTest::addColumn<QString>("command");  // "open" or "save"
    QTest::addColumn<QString>("name");
    // "file", "readable by others", "link", "two names", "locked", "other user's"
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("told");
    const QString ours = "doc.ASCII" + BackupInfix + "k3x9q2";
    QTest::newRow("at Open") << "open" << ours << "file" << true;
    QTest::newRow("at Save") << "save" << ours << "file" << true;
    QTest::newRow("a copy others may read") << "open" << ours << "readable by others" << false;
    QTest::newRow("a copy of another file") << "open"
                                            << "other.ASCII" + BackupInfix + "k3x9q2"
                                            << "file" << false;
    QTest::newRow("a name that only starts the same") << "save" << ours + "7"
                                                      << "file" << false;
    QTest::newRow("a link under that name") << "open" << ours << "link" << false;
    QTest::newRow("a copy with a second name") << "save" << ours << "two names" << false;
    QTest::newRow("the copy of a save under way") << "open" << ours << "locked" << false;
    QTest::newRow("another user's file under that name")
        << "save" << ours << "other user's" << false;
}

// A copy of the old text that a killed save left beside its file is told of
// once, at the next Open or Save of that file, with its name, and left for
// the user to remove; what only looks like one is never told of.
void SaveAttackTest::leftBackupIsToldOnce()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, told);
    if (kind == "other user's" && !IsRoot())
        QSKIP("a file of another user takes root to make; the suite runs as root in CI");
    const QString path = fixture.path("doc.ASCII");
    WriteBytes(path, " 111 108 100\r\n");
    const QString copy = fixture.path(name);
    const QByteArray oldText("old\r\n");
    const QString linked = fixture.path("linked");
    int lockFd = -1;
    if (kind == "link") {
        MakeFile(linked, oldText, 0600);
        QVERIFY(QFile::link(linked, copy));
    } else {
        MakeFile(copy, oldText, kind == "readable by others" ? 0644 : 0600,
            kind == "other user's" ? ChildUser : 0);
        if (kind == "two names")
            QCOMPARE(::link(Native(copy).constData(), Native(linked).constData()), 0);
        if (kind == "locked") {
            lockFd = ::open(Native(copy).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(lockFd >= 0);
            QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
        }
    }
    const QStringList entries = FolderEntries(fixture.folder());
    const QString tell = files::LeftBackupText + path + files::BackupKeptText + copy;
    form().Memo1->lines().append("new");
    for (int time = 0; time < 2; ++time) {
        ModalScript script(&form());
        script.answerEveryMessage();
        QStringList expected;
        if (told && time == 0)
            expected.append(tell);
        if (command == "open") {
            QVERIFY(files::OpenPath(form().document(), path));
        } else {
            form().setWindowTitle(path);
            form().N5->trigger();
            expected.append(Saved + path);
        }
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        QCOMPARE(script.messageTexts(), expected);
    }
    if (lockFd >= 0)
        ::close(lockFd);
    QCOMPARE(FolderEntries(fixture.folder()), entries);
    QCOMPARE(ReadBytes(copy), oldText);
}

// Cancel pressed while a save in place copies the old text aside, a step
// that reports no progress, stops the save before it overwrites anything:
// the old file is whole, the copy is gone, and nothing is said.
void SaveAttackTest::cancelWhileCopyingOldTextLeavesIt()
{
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    QByteArray old;
    for (int i = 0; i < 100000; ++i)
        old += " 111 108 100\r\n";
    MakeFile(path, old, 0666, IsRoot() ? ChildUser : ::geteuid());
    QCOMPARE(::link(Native(path).constData(), Native(folder + "/other").constData()), 0);
    ChildSave save;
    save.title = path;
    save.inputLines = QStringList {QString(20000, u'k')};  // about 2 MB of codes
    save.repeat = 20;
    save.answers = {};
    save.pressCancel = true;
    // Long past the moment the progress window shows.
    save.faults = {{"CHARCODES_SHIM_PWRITE_PAUSE_MS", "3000"}};

    const SaveSeen seen = RunSave(save, resultFile());
    QVERIFY(seen.ran);
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems));
    QCOMPARE(seen.messages, QStringList());
    QCOMPARE(seen.title, path);
    QVERIFY2(ReadBytes(path) == old, "the old text was overwritten");
    QCOMPARE(FolderEntries(folder), (QStringList {"doc.ASCII", "other"}));
}

void SaveAttackTest::leftoversOfKilledSaves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");  // "file", "locked", "link", "other user's", "two names"
    QTest::addColumn<bool>("removed");
    const QString ours = ".charcodes-saving-doc.ASCII-k3x9q2";
    QTest::newRow("a leftover of this file") << ours << "file" << true;
    QTest::newRow("a temporary file a live save holds") << ours << "locked" << false;
    QTest::newRow("a leftover of another file") << ".charcodes-saving-other.ASCII-k3x9q2"
                                                << "file" << false;
    QTest::newRow("a name that only starts the same") << ours + "7"
                                                      << "file" << false;
    QTest::newRow("a link under that name") << ours << "link" << false;
    QTest::newRow("another user's file under that name") << ours << "other user's" << false;
    QTest::newRow("a leftover with a second name") << ours << "two names" << false;
    QTest::newRow("a copy of an old text") << "doc.ASCII" + BackupInfix + "k3x9q2"
                                           << "file" << false;
}

// A save removes what killed saves of the same file left beside it: only
// its own temporary files that no live save holds, never a link, another
// user's file, another file's leftover, or a copy of an old text.
void SaveAttackTest::leftoversOfKilledSaves()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    if (kind == "other user's" && !IsRoot())
        QSKIP("a file of another user takes root to make; the suite runs as root in CI");
    const QString path = fixture.path("doc.ASCII");
    WriteBytes(path, "old\r\n");
    const QString leftover = fixture.path(name);
    const QString linked = fixture.path("linked");
    QStringList entries {"doc.ASCII", name};
    int lockFd = -1;
    if (kind == "link") {
        WriteBytes(linked, "kept\r\n");
        QVERIFY(QFile::link(linked, leftover));
        entries.append("linked");
    } else {
        WriteBytes(leftover, "half a save\r\n");
        if (kind == "other user's")
            QCOMPARE(::lchown(Native(leftover).constData(), ChildUser, ChildGroup), 0);
        if (kind == "two names") {
            QCOMPARE(::link(Native(leftover).constData(), Native(linked).constData()), 0);
            entries.append("linked");
        }
        if (kind == "locked") {
            lockFd = ::open(Native(leftover).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(lockFd >= 0);
            QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
        }
    }
    form().Memo1->lines().append("new");
    const QStringList messages = saveInPlace(path);
    if (lockFd >= 0)
        ::close(lockFd);
    QCOMPARE(messages, QStringList {Saved + path});
    QCOMPARE(ReadBytes(path), NewText);
    if (removed)
        entries.removeOne(name);
    entries.sort();
    QCOMPARE(FolderEntries(fixture.folder()), entries);
    if (kind == "link")
        QCOMPARE(ReadBytes(linked), QByteArray("kept\r\n"));
}

void SaveAttackTest::killedSaveLeftoverGoesWithNextSave_data()
{
    QTest::addColumn<int>("length");  // of the file's name, ".ASCII" included
    QTest::newRow("a short name") << 9;
    QTest::newRow("the longest name") << 255;
}

// The leftover of a save that was really killed is named after its file,
// and the next save of that file removes it.
void SaveAttackTest::killedSaveLeftoverGoesWithNextSave()
{
    QFETCH(int, length);
    const QString folder = sharedFolder();
    const QString name = QString(length - 6, u'd') + ".ASCII";
    const QString path = folder + "/" + name;
    MakeFile(path, " 111 108 100\r\n", 0666, IsRoot() ? ChildUser : ::geteuid());
    ChildSave big;
    big.title = path;
    big.inputLines = QStringList {QString(100000, u'k')};
    big.repeat = 200;
    const pid_t child = StartSave(big, resultFile());
    QVERIFY(child > 0);
    bool killed = false;
    for (int i = 0; i < 20000 && !killed; ++i) {
        for (const QString& entry : FolderEntries(folder))
            if (entry != name && QFileInfo(folder + "/" + entry).size() > 0) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        if (!killed)
            ::usleep(1000);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(killed, "the save ended before it was seen under way");
    // A long name is cut, but what is kept of it still says whose it is.
    const QStringList left = EntriesStarting(folder, ".charcodes-saving-" + name.left(180));
    QCOMPARE(left.size(), 1);
    QCOMPARE(FolderEntries(folder).size(), 2);

    ChildSave next;
    next.title = path;
    const SaveSeen seen = RunSave(next, resultFile());
    QVERIFY(seen.ran);
    QCOMPARE(seen.messages, QStringList {Saved + path});
    QCOMPARE(ReadBytes(path), NewText);
    QCOMPARE(FolderEntries(folder), QStringList {name});
}

// Two saves of one file at once: the second takes the first one's locked
// temporary file for no leftover. The first then finds the file it checked
// replaced, and fails rather than undo the second.
void SaveAttackTest::liveSaveKeepsItsTemporaryFile()
{
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    MakeFile(path, " 111 108 100\r\n", 0666, IsRoot() ? ChildUser : ::geteuid());
    ChildSave slow;
    slow.title = path;
    slow.inputLines = QStringList {"slow"};
    slow.faults = {{"CHARCODES_SHIM_PAUSE_MS", "4000"}};
    const QString slowResult = fixture.path("slow.json");
    const pid_t first = StartSave(slow, slowResult);
    QVERIFY(first > 0);
    QStringList live;
    for (int i = 0; i < 10000 && live.isEmpty(); ++i) {
        live = EntriesStarting(folder, ".charcodes-saving-doc.ASCII-");
        if (live.isEmpty())
            ::usleep(1000);
    }
    QCOMPARE(live.size(), 1);

    ChildSave next;
    next.title = path;
    const SaveSeen second = RunSave(next, resultFile());
    QVERIFY(second.ran);
    QCOMPARE(second.messages, QStringList {Saved + path});
    QVERIFY2(::waitpid(first, nullptr, WNOHANG) == 0, "the first save is over too soon");
    QCOMPARE(FolderEntries(folder), (QStringList {live[0], "doc.ASCII"}));

    QCOMPARE(WaitChild(first), 0);
    const QJsonObject json = QJsonDocument::fromJson(ReadBytes(slowResult)).object();
    QFile::remove(slowResult);
    QCOMPARE(json["messages"].toArray().toVariantList().value(0).toString(), NotSaved + path);
    QCOMPARE(ReadBytes(path), NewText);
    QCOMPARE(FolderEntries(folder), QStringList {"doc.ASCII"});
}

// A save in place under way holds its copy of the old text locked, so that
// an Open or Save of the same file meanwhile does not tell of it as left by
// a crash.
void SaveAttackTest::copyOfALiveSaveIsNotLeft()
{
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    MakeFile(path, " 111 108 100\r\n", 0666, IsRoot() ? ChildUser : ::geteuid());
    QCOMPARE(::link(Native(path).constData(), Native(folder + "/other").constData()), 0);
    ChildSave slow;
    slow.title = path;
    slow.faults = {{"CHARCODES_SHIM_PAUSE_MS", "3000"}};
    const QString result = fixture.path("slow.json");
    const pid_t child = StartSave(slow, result);
    QVERIFY(child > 0);
    QStringList copies;
    for (int i = 0; i < 10000 && copies.isEmpty(); ++i) {
        copies = EntriesStarting(folder, "doc.ASCII" + BackupInfix);
        if (copies.isEmpty())
            ::usleep(1000);
    }
    QCOMPARE(copies.size(), 1);
    // The copy is whole before the first write over the file, where the
    // save now waits.
    ::usleep(200000);
    QVERIFY2(::waitpid(child, nullptr, WNOHANG) == 0, "the save is over too soon");
    QCOMPARE(disk::LeftBackups(Native(path)), QList<QByteArray>());
    QCOMPARE(WaitChild(child), 0);
    QFile::remove(result);
    QCOMPARE(ReadBytes(path), NewText);
}

// The temporary file is never open to anyone the old file keeps out, not
// even in the moment before the save gives it the old file's bits: whoever
// opened it then could read the new text once it is written.
void SaveAttackTest::temporaryIsNoMoreOpenThanTheFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("owner and group") << 0640;
}

void SaveAttackTest::temporaryIsNoMoreOpenThanTheFile()
{
    QFETCH(int, mode);
    const QString folder = sharedFolder();
    const QString path = folder + "/doc.ASCII";
    MakeFile(path, " 111 108 100\r\n", mode, IsRoot() ? ChildUser : ::geteuid());
    ChildSave slow;
    slow.title = path;
    slow.faults = {{"CHARCODES_SHIM_FCHMOD_PAUSE_MS", "3000"}};
    const QString result = fixture.path("slow.json");
    const pid_t child = StartSave(slow, result);
    QVERIFY(child > 0);
    QStringList live;
    for (int i = 0; i < 10000 && live.isEmpty(); ++i) {
        live = EntriesStarting(folder, ".charcodes-saving-doc.ASCII-");
        if (live.isEmpty())
            ::usleep(1000);
    }
    QCOMPARE(live.size(), 1);
    struct stat status { };
    QCOMPARE(::lstat(Native(folder + "/" + live[0]).constData(), &status), 0);
    QVERIFY2((status.st_mode & 07777 & ~mode_t(mode)) == 0,
        qPrintable(QString::number(status.st_mode & 07777, 8)));
    QCOMPARE(WaitChild(child), 0);
    QFile::remove(result);
    QCOMPARE(ReadBytes(path), NewText);
    QCOMPARE(FileFacts::of(path).mode, mode);
}

// A copy of the old text fits beside a file of the longest name there is.
void SaveAttackTest::inPlaceCopyOfLongestName()
{
    const QString path = fixture.path(QString(249, u'n') + ".ASCII");
    WriteBytes(path, "old\r\n");
    const QString other = fixture.path("other");
    QCOMPARE(::link(Native(path).constData(), Native(other).constData()), 0);
    const QStringList entries = FolderEntries(fixture.folder());
    form().Memo1->lines().append("new");
    QCOMPARE(saveInPlace(path), QStringList {Saved + path});
    QCOMPARE(ReadBytes(path), NewText);
    QCOMPARE(ReadBytes(other), NewText);
    QCOMPARE(FolderEntries(fixture.folder()), entries);
}

CHARCODES_TEST_MAIN_WITH_CHILD(SaveAttackTest, ChildFlag, AttackChildMain)
#include "tst_saveattack.moc"
