// SPDX-License-Identifier: MIT
// The title rule, the texts of the file commands and the probe for reading,
// without a window.

#include "disk/readfile.h"
#include "files/messages.h"
#include "files/title.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Drives three small pieces of the program through Qt Test: the predicate that decides whether a
// title names an ASCII document, the message constants of the file commands, and the read probe.
// The first two are pure comparisons against literals. The probe test builds real files, a folder,
// a link and a bound socket in a temporary folder, then checks which of them the probe opens and
// what is read through it.
class TitleTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // the two names must change together.
    void namesAsciiDocument_data();
    void namesAsciiDocument();
    void successTextsStartWithLatinC_data();
    void successTextsStartWithLatinC();
    void messagesEndInASpace();
    void probeRead_data();
    void probeRead();
};

void TitleTest::namesAsciiDocument_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("full path") << "/home/user/doc.ASCII" << true;
    // The shortest title that passes has one character before the six of ".ASCII"; the next row,
    // the bare extension, must fail.
    QTest::newRow("shortest: seven characters") << "a.ASCII" << true;
    QTest::newRow("exactly six characters") << ".ASCII" << false;
    QTest::newRow("lower-case extension") << "/home/user/doc.ascii" << false;
    QTest::newRow("mixed-case extension") << "/home/user/doc.Ascii" << false;
    QTest::newRow("no full stop") << "/home/docASCII" << false;
    QTest::newRow("space after extension") << "/home/doc.ASCII " << false;
    // Only the end of the title counts: this passes on its last six characters, while the row
    // below has the extension but ends in ".txt".
    QTest::newRow("extension twice") << "/home/x.ASCII.ASCII" << true;
    QTest::newRow("extension in the middle") << "/home/x.ASCII.txt" << false;
    QTest::newRow("Cyrillic name") << "/home/Файл.ASCII" << true;
    QTest::newRow("no document") << "Нет файла" << false;
    QTest::newRow("empty") << "" << false;
}

void TitleTest::namesAsciiDocument()
{
    QFETCH(QString, title);
    QFETCH(bool, inPlace);
    QCOMPARE(files::NamesAsciiDocument(title), inPlace);
}

void TitleTest::successTextsStartWithLatinC_data()
{
    QTest::addColumn<QString>("text");
    // Everything after the first character, which is compared by its code instead, since a literal
    // holding it would look the same in either alphabet.
    QTest::addColumn<QString>("rest");
    QTest::newRow("saved (Save as)") << files::SaveAsMessages.success << "охранен Файл ";
    QTest::newRow("saved (in place)") << files::SaveInPlaceMessages.success << "охранен Файл ";
    QTest::newRow("created") << files::SaveThroughDialogMessages.success << "оздан Файл ";
}

// Users compare these texts by eye, so a Cyrillic С in their place would go
// unnoticed; the Latin letter is what the program has always shown.
void TitleTest::successTextsStartWithLatinC()
{
    QFETCH(QString, text);
    QFETCH(QString, rest);
    QCOMPARE(text.at(0).unicode(), char16_t(0x0043));
    QCOMPARE(text.mid(1), rest);
    QCOMPARE(text.at(1).unicode(), char16_t(0x043E));  // Cyrillic о
}

void TitleTest::messagesEndInASpace()
{
    const QStringList texts {files::OpenFailedText, files::SaveAsMessages.failure,
        files::SaveInPlaceMessages.failure, files::SaveThroughDialogMessages.failure};
    // Pins the exact wording, so a changed text must be changed here too.
    QCOMPARE(texts,
        QStringList({"Ошибка доступа к файлу ", "Не может быть создан Файл ",
            "Не может быть сохранен Файл ", "Не может быть создан Файл "}));
    // The in-place success text is not in this list; its final space is pinned by the "rest"
    // column of the success rows.
    for (const QString& text : texts
            + QStringList {files::SaveAsMessages.success, files::SaveThroughDialogMessages.success})
        QVERIFY2(text.endsWith(u' '), qPrintable(text));
}

void TitleTest::probeRead_data()
{
    QTest::addColumn<QString>("name");  // in the temporary folder, or absolute
    QTest::addColumn<bool>("readable");
    QTest::newRow("file") << "notes.txt" << true;
    QTest::newRow("empty file") << "empty" << true;
    QTest::newRow("spaces and Cyrillic") << "мои заметки.txt" << true;
    QTest::newRow("leading dash") << "-" << true;
    QTest::newRow("link to a file") << "link" << true;
    QTest::newRow("missing") << "missing.txt" << false;
    // On Unix a folder or a device can be opened for reading, so a successful open alone does not
    // make these rows false: the kind of file has to count.
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("in a missing folder") << "nowhere/notes.txt" << false;
    QTest::newRow("socket") << "socket" << false;
    QTest::newRow("character device") << "/dev/null" << false;
    QTest::newRow("endless device") << "/dev/zero" << false;
}

void TitleTest::probeRead()
{
    QFETCH(QString, name);
    QFETCH(bool, readable);
    // A new folder for every row: bind fails on a path that already exists, and "missing.txt" must
    // really be missing.
    QTemporaryDir dir;
    for (const char* made : {"notes.txt", "мои заметки.txt", "-"}) {
        // Leaving the loop body closes the file, so its bytes are written out before the probe
        // looks at it.
        QFile file(dir.filePath(QString::fromUtf8(made)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text\r\n");
    }
    QFile empty(dir.filePath("empty"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(QFile::link(dir.filePath("notes.txt"), dir.filePath("link")));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.filePath("socket"));
    // Strictly less, so that at least one zero byte of the cleared address remains after the path
    // to end it.
    QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
    QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const QString path = name.startsWith('/') ? name : dir.filePath(name);
    const disk::ReadableFile probe(QFile::encodeName(path));
    QCOMPARE(probe.isOpen(), readable);
    ::close(socketFd);
    // The probe only tests access: it leaves the file as it was, and what it
    // opened is what is read.
    if (readable) {
        // "text\r\n" is six bytes, written without text translation; for the link, the size is
        // that of its target.
        QCOMPARE(QFileInfo(path).size(), name == "empty" ? 0 : 6);
        QCOMPARE(disk::ReadFileBytes(probe, path), std::string(name == "empty" ? "" : "text\r\n"));
    }
}

QTEST_GUILESS_MAIN(TitleTest)
#include "tst_title.moc"
