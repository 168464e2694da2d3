// Open and New, driven through the window's menu, its open dialog and its
// message boxes, on real files.

#include "convert/convert.h"
#include "files/commands.h"
#include "files/currentfilename.h"
#include "files/title.h"
#include "platform/readfile.h"
#include "formfixture.h"
#include "childprocess.h"
#include "modalscript.h"
#include "platform/errorreport.h"
#include "testfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using Strings = std::vector<std::string>;
Q_DECLARE_METATYPE(Strings)

namespace {

// More than the memory of any machine the tests run on, and within what
// every common file system allows one file.
constexpr qint64 Huge = qint64(1) << 43;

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

    const Strings lines{"Hi", "\xC6 b", ""};
    QCOMPARE(Lines(form().Memo1->lines()), lines);
    QCOMPARE(form().windowTitle(), path);
    QCOMPARE(files::CurrentFileName.shown(), path);
    if (immediate)
        QCOMPARE(Lines(form().Memo2->lines()), convert::EncodeLines(lines, convert::Radix(radix)));
    else
        QCOMPARE(form().Memo2->lines().count(), 0);
}

void OpenCommandTest::lineBreaks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Strings>("lines");
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << Strings{"ab", "cd"};
    QTest::newRow("lone CR") << QByteArray("ab\rcd") << Strings{"ab", "cd"};
    QTest::newRow("lone LF") << QByteArray("ab\ncd\n") << Strings{"ab", "cd"};
    QTest::newRow("LF CR is two breaks") << QByteArray("ab\n\rcd") << Strings{"ab", "", "cd"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << Strings{"a", "b", "c", "d"};
    QTest::newRow("final break adds no line") << QByteArray("ab\r\n") << Strings{"ab"};
    QTest::newRow("two final breaks") << QByteArray("ab\r\n\r\n") << Strings{"ab", ""};
    QTest::newRow("no final break") << QByteArray("ab") << Strings{"ab"};
    QTest::newRow("empty file") << QByteArray() << Strings{};
}

void OpenCommandTest::lineBreaks()
{
    QFETCH(QByteArray, file);
    QFETCH(Strings, lines);
    const QString path = fixture.path("breaks.txt");
    WriteBytes(path, file);
    form().Memo1->lines().append("old");
    QVERIFY(fixture.open(path));
    QCOMPARE(Lines(form().Memo1->lines()), lines);
    QCOMPARE(Lines(form().Memo2->lines()), convert::EncodeLines(lines, convert::Radix::Dec));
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
    QCOMPARE(Lines(form().Memo1->lines()), (Strings{std::string("A\0B", 3), "after"}));
    QCOMPARE(Lines(form().Memo2->lines()),
             (Strings{Bytes(codes), convert::EncodeLines({"after"}, convert::Radix(radix))[0]}));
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
    const Strings lines{Bytes(all.mid(0, 10)), Bytes(all.mid(11, 2)), Bytes(all.mid(14))};
    QCOMPARE(Lines(form().Memo1->lines()), lines);
    QCOMPARE(Lines(form().Memo2->lines()), convert::EncodeLines(lines, convert::Radix::Dec));
}

void OpenCommandTest::reopeningUnchangedFileKeepsDecodedText()
{
    const QString path = fixture.path("codes.ASCII");
    WriteBytes(path, " 72 105\r\n");
    QVERIFY(fixture.open(path));
    form().N7->trigger();
    QCOMPARE(Lines(form().Memo2->lines()), Strings{"Hi"});

    form().setWindowTitle(files::NoFileTitle);
    QSignalSpy changes(form().Memo1, &InputPane::changed);
    QVERIFY(fixture.open(path));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(Lines(form().Memo2->lines()), Strings{"Hi"});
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
    QVERIFY2(first.nameFilters[0].contains("Файлы ASCII") && first.nameFilters[0].contains("*.ASCII"),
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
    QCOMPARE(Lines(form().Memo1->lines()), Strings{"plain"});
    QCOMPARE(FolderEntries(fixture.folder()), QStringList{name});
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
    QCOMPARE(Lines(form().Memo1->lines()), Strings{"long"});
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
    QCOMPARE(script.messageTexts(), QStringList{"Ошибка доступа к файлу " + path});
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
    QCOMPARE(script.messageTexts(), QStringList{"Недостаточно памяти, чтобы открыть файл " + path});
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
    open.inputLines = QStringList{"first"};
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
    QCOMPARE(FormState::of(form()), (FormState{files::NoFileTitle, {}, {}}));
    QCOMPARE(files::CurrentFileName.shown(), path);

    // With no document, Save asks for a name.
    ModalScript script(&form());
    script.cancelFile();
    form().N5->trigger();
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.dialogs.size(), 1);
    QVERIFY(script.dialogs[0].save);
    QCOMPARE(FolderEntries(fixture.folder()), QStringList{"notes.txt"});
}

CHARCODES_GUI_TEST_MAIN(OpenCommandTest)
#include "tst_opencommand.moc"
