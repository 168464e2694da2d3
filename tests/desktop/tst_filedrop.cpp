// SPDX-License-Identifier: MIT
// Files and text dragged onto the real window, offscreen. Only the drag
// source is replaced, since none can run here: the enter, move and drop
// events of a drag are sent to the window's QWindow, which finds the widget
// under the point and hands them on exactly as it does for a real drag.

#include "childprocess.h"
#include "formstate.h"
#include "lines.h"
#include "modalscript.h"
#include "window.h"

#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "window/Unit1.h"
#include "window/filedrop.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const QString OpenFailed = QStringLiteral("Ошибка доступа к файлу ");
const QString NoFile = QStringLiteral("Нет файла");
// Set in the child that runs a case as another user: the file to drop.
const char* const DropPathVariable = "CHARCODES_DROP_PATH";

const Qt::DropActions CopyOrMove = Qt::CopyAction | Qt::MoveAction;

QWidget* Part(TForm1& form, const QString& name)
{
    if (name == "input pane")
        return form.Memo1;
    if (name == "output pane")
        return form.Memo2;
    if (name == "status bar")
        return form.StatusBar1;
    if (name == "radix group")
        return form.GroupBox1;
    if (name == "label")
        return form.Label1;
    if (name == "menu bar")
        return form.menuBar();
    qFatal("no part named %s", qPrintable(name));
}

// Holds `mime` over the middle of `over`, then lets go if the window took
// it. Returns the action the drop ended in, IgnoreAction when refused.
Qt::DropAction DragAndDrop(
    TForm1& form, QWidget* over, const QMimeData& mime, Qt::DropActions offered = CopyOrMove)
{
    QWindow* window = form.windowHandle();
    const QPointF at = over->mapTo(&form, over->rect().center());
    QDragEnterEvent enter(at.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

std::unique_ptr<QMimeData> Urls(const QStringList& entries, const QTemporaryDir& dir)
{
    QList<QUrl> urls;
    for (const QString& entry : entries)
        urls << (entry.contains("://") ? QUrl(entry) : QUrl::fromLocalFile(dir.filePath(entry)));
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class FileDropTest : public QObject {
    Q_OBJECT
private slots:
    void dropFileOnAnyPart_data();
    void dropFileOnAnyPart();
    void dropNameThatIsNotUtf8();
    void dropSeveral_data();
    void dropSeveral();
    void badDrop_data();
    void badDrop();
    void refusedDrop_data();
    void refusedDrop();
    void textIntoInputPane_data();
    void textIntoInputPane();
};

void FileDropTest::dropFileOnAnyPart_data()
{
    QTest::addColumn<QString>("part");
    for (const char* part :
        {"input pane", "output pane", "status bar", "radix group", "label", "menu bar"})
        QTest::newRow(part) << QString(part);
}

// Wherever it lands, a dropped file is opened as Open opens it: its path in
// the title, its text in the input pane, its codes in the output pane. The
// drop is taken as a copy, so the source never deletes the file.
void FileDropTest::dropFileOnAnyPart()
{
    QFETCH(QString, part);
    QTemporaryDir dir;
    const QString path = dir.filePath("two lines.txt");
    Write(path, "Hi\n\xC6\r\n");
    auto form = MakeForm();
    ModalScript messages;
    messages.answerEveryMessage();

    const auto mime = Urls({"two lines.txt"}, dir);
    QCOMPARE(DragAndDrop(*form, Part(*form, part), *mime), Qt::CopyAction);

    QCOMPARE(messages.messageTexts(), QStringList());
    QVERIFY2(messages.finished(), qPrintable(messages.problems()));
    QCOMPARE(FormState::of(*form), (FormState {path, "Hi\r\n\xC6\r\n", {" 72 105", " 198"}}));
    QVERIFY(QFile::exists(path));
}

// A file manager sends a name that is not UTF-8 percent-encoded, byte for
// byte; the file those bytes name is the one opened.
void FileDropTest::dropNameThatIsNotUtf8()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path()) + "/\xFF\xFE.txt";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "Hi\n", 3), ssize_t(3));
    ::close(fd);
    auto form = MakeForm();
    ModalScript messages;
    messages.answerEveryMessage();

    QMimeData mime;
    mime.setUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
    QCOMPARE(DragAndDrop(*form, form->Memo1, mime), Qt::CopyAction);

    QCOMPARE(messages.messageTexts(), QStringList());
    QVERIFY2(messages.finished(), qPrintable(messages.problems()));
    QCOMPARE(form->Memo1->bytes(), std::string("Hi\r\n"));
    QVERIFY2(form->windowTitle().startsWith(dir.path() + u'/'), qPrintable(form->windowTitle()));
    // The folder listing cannot spell the name, so the folder's own clean-up
    // would leave the file behind.
    QCOMPARE(::unlink(path.constData()), 0);
}

void FileDropTest::dropSeveral_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("opened");  // the one that opens, or empty
    QTest::addColumn<QString>("refused");  // the one Open's message names, or empty

    QTest::newRow("two files: the first opens") << QStringList {"a.txt", "b.txt"} << "a.txt"
                                                << "";
    QTest::newRow("remote link before a file: the file opens")
        << QStringList {"https://example.org/a.txt", "b.txt"} << "b.txt"
        << "";
    QTest::newRow("missing file before a good one: only its message")
        << QStringList {"gone.txt", "b.txt"} << ""
        << "gone.txt";
}

void FileDropTest::dropSeveral()
{
    QFETCH(QStringList, dropped);
    QFETCH(QString, opened);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    Write(dir.filePath("a.txt"), "a");
    Write(dir.filePath("b.txt"), "b");
    auto form = MakeForm();
    QTest::keyClicks(form->Memo1, "z");
    const FormState before = FormState::of(*form);
    ModalScript messages;
    messages.answerEveryMessage();

    const auto mime = Urls(dropped, dir);
    QCOMPARE(DragAndDrop(*form, form->Memo1, *mime), Qt::CopyAction);

    if (opened.isEmpty()) {
        QCOMPARE(messages.messageTexts(), QStringList {OpenFailed + dir.filePath(refused)});
        QVERIFY2(messages.finished(), qPrintable(messages.problems()));
        QCOMPARE(FormState::of(*form), before);
    } else {
        const std::string text = opened.left(1).toStdString();
        QCOMPARE(messages.messageTexts(), QStringList());
        QVERIFY2(messages.finished(), qPrintable(messages.problems()));
        // Not " " + std::to_string(...): GCC 12 takes that for an overlapping copy (-Wrestrict).
        QCOMPARE(FormState::of(*form),
            (FormState {
                dir.filePath(opened), text, {std::string(" ").append(std::to_string(text[0]))}}));
    }
}

void FileDropTest::badDrop_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"folder", "unreadable file", "link to a missing file", "missing file"})
        QTest::newRow(kind) << QString(kind);
}

// Each gives Open's own message with the name, and nothing else changes.
void FileDropTest::badDrop()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath("bad");
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("bad"));
    } else if (kind == "link to a missing file") {
        QVERIFY(QFile::link(dir.filePath("nowhere"), path));
    } else if (kind == "unreadable file") {
        if (qEnvironmentVariableIsSet(DropPathVariable)) {
            path = qEnvironmentVariable(DropPathVariable);
        } else {
            Write(path, "secret");
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            if (geteuid() == 0) {
                // Root reads any file, so the case runs again in a child
                // that has given up root for another user.
                QVERIFY(QFile::setPermissions(dir.path(),
                    QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther));
                ChildLimits child;
                child.environment = QStringList {QString::fromLatin1(DropPathVariable) + '=' + path,
                    "QT_QPA_PLATFORM=offscreen", "HOME=" + dir.path(), "XDG_RUNTIME_DIR"};
                const int status = RunInChild({"badDrop:unreadable file"}, child);
                if (status == ChildCannotStart)
                    QSKIP("cannot run this test as user 65534");
                QVERIFY2(status != -1, "the child run as user 65534 did not finish");
                QVERIFY2(status != ChildCannotDropRoot, "the child could not become user 65534");
                QVERIFY2(status == 0, "the child's case failed; its output is above");
                return;
            }
            QVERIFY(QFile::setPermissions(path, {}));
        }
    }
    auto form = MakeForm();
    QTest::keyClicks(form->Memo1, "abc");
    const FormState before = FormState::of(*form);
    QCOMPARE(before, (FormState {NoFile, "abc", {" 97 98 99"}}));
    ModalScript messages;
    messages.answerEveryMessage();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    DragAndDrop(*form, form->Memo1, mime);

    QCOMPARE(messages.messageTexts(), QStringList {OpenFailed + path});
    QVERIFY2(messages.finished(), qPrintable(messages.problems()));
    QCOMPARE(FormState::of(*form), before);
}

void FileDropTest::refusedDrop_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");  // dropped as plain text, if not empty
    QTest::addColumn<QString>("url");  // dropped as a link, if not empty
    QTest::addColumn<Qt::DropActions>("offered");

    QTest::newRow("text over the output pane") << "output pane"
                                               << "xyz"
                                               << "" << CopyOrMove;
    QTest::newRow("text over the radix group") << "radix group"
                                               << "xyz"
                                               << "" << CopyOrMove;
    QTest::newRow("remote link over the output pane") << "output pane"
                                                      << ""
                                                      << "https://example.org/a.txt" << CopyOrMove;
    QTest::newRow("remote link over the status bar") << "status bar"
                                                     << ""
                                                     << "https://example.org/a.txt" << CopyOrMove;
    QTest::newRow("file offered only as a move") << "input pane"
                                                 << ""
                                                 << "a.txt" << Qt::DropActions(Qt::MoveAction);
}

// Not a local file, or a file that could only be moved: the drag is refused
// and nothing changes.
void FileDropTest::refusedDrop()
{
    QFETCH(QString, part);
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(Qt::DropActions, offered);
    QTemporaryDir dir;
    Write(dir.filePath("a.txt"), "a");
    auto form = MakeForm();
    QTest::keyClicks(form->Memo1, "abc");
    const FormState before = FormState::of(*form);
    ModalScript messages;
    messages.answerEveryMessage();

    auto mime = url.isEmpty() ? std::make_unique<QMimeData>() : Urls({url}, dir);
    if (!text.isEmpty())
        mime->setText(text);
    QCOMPARE(DragAndDrop(*form, Part(*form, part), *mime, offered), Qt::IgnoreAction);

    QCOMPARE(messages.messageTexts(), QStringList());
    QVERIFY2(messages.finished(), qPrintable(messages.problems()));
    QCOMPARE(FormState::of(*form), before);
    QVERIFY(QFile::exists(dir.filePath("a.txt")));
}

void FileDropTest::textIntoInputPane_data()
{
    QTest::addColumn<QString>("text");  // dropped as plain text, if not empty
    QTest::addColumn<QString>("url");  // dropped as a link, if not empty
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("output");

    QTest::newRow("Cyrillic text") << "Жук"
                                   << "" << QByteArray("\xC6\xF3\xEA") << " 198 243 234";
    QTest::newRow("remote link: its address")
        << ""
        << "http://a.b/" << QByteArray("http://a.b/") << " 104 116 116 112 58 47 47 97 46 98 47";
}

// What is no file goes on to the input pane, which takes it as typed text,
// in Windows-1251.
void FileDropTest::textIntoInputPane()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QByteArray, input);
    QFETCH(QString, output);
    auto form = MakeForm();
    ModalScript messages;
    messages.answerEveryMessage();

    QMimeData mime;
    if (!text.isEmpty())
        mime.setText(text);
    if (!url.isEmpty())
        mime.setUrls({QUrl(url)});
    QVERIFY(DragAndDrop(*form, form->Memo1, mime) != Qt::IgnoreAction);

    QCOMPARE(messages.messageTexts(), QStringList());
    QVERIFY2(messages.finished(), qPrintable(messages.problems()));
    QCOMPARE(
        FormState::of(*form), (FormState {NoFile, input.toStdString(), {output.toStdString()}}));
}

QTEST_MAIN(FileDropTest)
#include "tst_filedrop.moc"
