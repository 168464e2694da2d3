// Save and Save as, driven through the window's menu, its save dialog and its
// message boxes, on real files; and the round trip through a saved file.

#include "childprocess.h"
#include "convert/convert.h"
#include "files/currentfilename.h"
#include "files/title.h"
#include "formfixture.h"
#include "modalscript.h"
#include "platform/errorreport.h"
#include "testfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>

using Strings = std::vector<std::string>;

namespace {

const QString Created = QStringLiteral("Cоздан Файл ");
const QString Saved = QStringLiteral("Cохранен Файл ");
const QString NotCreated = QStringLiteral("Не может быть создан Файл ");
const QString NotSaved = QStringLiteral("Не может быть сохранен Файл ");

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
    void failedWriteKeepsOldFile();
    void roundTrip_data();
    void roundTrip();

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
    return script.finished() && script.messageTexts() == QStringList{Saved + path} &&
           form().windowTitle() == path;
}

void SaveCommandTest::saveAfterStartCreatesThenSavesInPlace()
{
    TypeText(form().Memo1, "H\ni");
    const QString path = fixture.path("doc.ASCII");
    {
        ModalScript script(&form());
        script.acceptFile(fixture.path("doc")).answerMessage().watch(path);
        form().N5->trigger();
        QVERIFY2(script.finished(), qPrintable(script.problems()));
        QCOMPARE(script.dialogs.size(), 1);
        QVERIFY(script.dialogs[0].save);
        QCOMPARE(script.messageTexts(), QStringList{Created + path});
        // The box reports what has happened: the file is complete while it is
        // up, and the title follows only once it is closed.
        QCOMPARE(script.messages[0].watchedBytes, QByteArray(" 72\r\n 105\r\n"));
        QCOMPARE(script.messages[0].windowTitle, files::NoFileTitle);
    }
    QCOMPARE(form().windowTitle(), path);
    const char golden[] = {32, 55, 50, 13, 10, 32, 49, 48, 53, 13, 10};
    QCOMPARE(ReadBytes(path), QByteArray(golden, sizeof golden));
    QCOMPARE(FolderEntries(fixture.folder()), QStringList{"doc.ASCII"});

    TypeText(form().Memo1, "!");
    ModalScript script(&form());
    script.answerMessage().watch(path);
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QVERIFY(script.dialogs.isEmpty());
    QCOMPARE(script.messageTexts(), QStringList{Saved + path});
    QCOMPARE(script.messages[0].watchedBytes, QByteArray(" 72\r\n 105 33\r\n"));
    QCOMPARE(form().windowTitle(), path);
    QCOMPARE(FolderEntries(fixture.folder()), QStringList{"doc.ASCII"});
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
    QCOMPARE(script.messageTexts(), QStringList{Created + path});
    QCOMPARE(FolderEntries(fixture.folder()), QStringList{"x.ASCII.ASCII"});
    QCOMPARE(ReadBytes(path), QByteArray(" 120\r\n"));
}

void SaveCommandTest::titleWithoutAsciiExtensionAsks_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");  // set instead of opening when not empty
    QTest::newRow("opened notes.txt") << "notes.txt" << "";
    QTest::newRow("opened lower-case .ascii") << "notes.ascii" << "";
    QTest::newRow("opened .ASCII followed by more") << "notes.ASCII.txt" << "";
    QTest::newRow("six-character title") << "" << ".ASCII";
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
    QCOMPARE(script.messageTexts(), QStringList{Created + path});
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
    QCOMPARE(FolderEntries(fixture.folder()), (QStringList{"doc.ASCII", "other.ASCII"}));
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
    QCOMPARE(FolderEntries(fixture.folder()), QStringList{name + ".ASCII"});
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
    QCOMPARE(script.messageTexts(), (QStringList{Created + path, Saved + path}));
    QCOMPARE(form().windowTitle(), path);
    QCOMPARE(files::CurrentFileName.shown(), path);
    QCOMPARE(FolderEntries(folder), QStringList{"codes.ASCII"});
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
    QCOMPARE(script.messageTexts(), QStringList{Saved + link});
    QCOMPARE(form().windowTitle(), link);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(ReadBytes(target), QByteArray(" 65\r\n"));
    // Owner, group and others bits as before (the owner ones repeat as "user").
    QCOMPARE(QFileInfo(target).permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    QCOMPARE(FolderEntries(fixture.folder()), (QStringList{"link.ASCII", "target.ASCII"}));
}

void SaveCommandTest::refusedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved");
    // With the extension the name holds 258 bytes, more than the file system allows.
    QTest::newRow("name too long for the file system") << QString(252, u'x') << QString(252, u'x') + ".ASCII";
    QTest::newRow("in a missing folder") << "nowhere/doc" << "nowhere/doc.ASCII";
    QTest::newRow("name of a folder") << "folder" << "folder.ASCII";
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
    QCOMPARE(script.messageTexts(), QStringList{NotCreated + fixture.path(saved)});
    QCOMPARE(FormState::of(form()), before);
    QCOMPARE(FolderEntries(fixture.folder()), QStringList{"folder.ASCII"});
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
    // No temporary file can be made beside it, so it is written in place.
    QTest::newRow("read-only folder, writable file") << true << 0644 << 0555 << Saved;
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
    save.inputLines = QStringList{"new"};
    if (inPlace)
        save.title = path;
    else
        save.dialogName = folder + "/doc";
    save.message = message + path;
    QCOMPARE(RunCommandInChild(save, {}), 0);
    if (targetMode != 0) {
        QCOMPARE(ReadBytes(path), QByteArray(message == Saved ? " 110 101 119\r\n" : "old\r\n"));
        QCOMPARE(FolderEntries(folder), QStringList{"doc.ASCII"});
    } else {
        QVERIFY(FolderEntries(folder).isEmpty());
    }
}

void SaveCommandTest::failedWriteKeepsOldFile()
{
    const QString folder = fixture.path("shared");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/doc.ASCII";
    const QByteArray old(" 111 108 100\r\n");
    WriteBytes(path, old);
    HandToChild(fixture.folder(), 0755);
    HandToChild(folder, 0755);
    HandToChild(path, 0644);
    ChildCommand save;
    save.menu = "save";
    save.title = path;
    // About 300 KB of codes against a limit of 64 KB.
    save.inputLines = QStringList{"a line of text long enough to pass the limit soon"};
    save.repeat = 2000;
    save.message = NotSaved + path;
    ChildLimits limits;
    limits.maxFileSize = 64 * 1024;
    QCOMPARE(RunCommandInChild(save, limits), 0);
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(FolderEntries(folder), QStringList{"doc.ASCII"});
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
    TypeText(form().Memo1, "Привет, Hi!\n");
    for (const std::string& line : {controls, std::string(), high, std::string("\tend ")})
        form().Memo1->lines().append(line);
    const Strings text = Lines(form().Memo1->lines());
    QCOMPARE(text.size(), std::size_t(5));
    QCOMPARE(text[0], std::string("\xCF\xF0\xE8\xE2\xE5\xF2, Hi!"));

    QVERIFY(saveAs("codes"));
    const QString codes = fixture.path("codes.ASCII");
    QCOMPARE(ReadBytes(codes), SavedForm(convert::EncodeLines(text, convert::Radix(radix))));
    QVERIFY(fixture.open(codes));
    form().N7->trigger();
    QVERIFY(saveAs("back"));
    QCOMPARE(ReadBytes(fixture.path("back.ASCII")), SavedForm(text));
}

CHARCODES_GUI_TEST_MAIN(SaveCommandTest)
#include "tst_savecommand.moc"
