// The message box, answered from the event loop, and the default error
// report around handlers and around the event loop.
#include "modalanswer.h"
#include "platform/errorreport.h"
#include "platform/fileerror.h"
#include "platform/message.h"

#include <QScreen>
#include <QTest>

#include <stdexcept>

namespace {

// An object whose handler fails on a user event, as a window handler might.
class FailingHandler : public QObject {
public:
    // Throws out of Qt's own event delivery, where no test code is on the stack to catch it. Other
    // events go to QObject as usual.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw FileError(QStringLiteral("Не удается прочитать файл /x"));
        return QObject::event(e);
    }
};

}  // namespace

class TestMessage : public QObject {
    Q_OBJECT
private slots:
    void titleRule_data();
    void titleRule();
    void showsTextTitleAndOneButton_data();
    void showsTextTitleAndOneButton();
    void longTextBreaksAtHalfTheScreen();
    void reportShowsThrownText_data();
    void reportShowsThrownText();
    void reportWithoutErrorShowsNothing();
    void errorEscapingEventHandlerIsReported();
};

// The title is the file name without its folder, cut at the first full stop, with the first letter
// in upper case and the rest in lower. In "/a.b/my.prog.x" the folder goes first, so its full stop
// does not count, and "my" becomes "My". A name that starts with a full stop leaves nothing.
void TestMessage::titleRule_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("our program") << QStringLiteral("/usr/bin/charcodes") << QStringLiteral("Charcodes");
    QTest::newRow("upper case with extension") << QStringLiteral("C:/bin/CODES.EXE") << QStringLiteral("Codes");
    QTest::newRow("cut at the first full stop") << QStringLiteral("/a.b/my.prog.x") << QStringLiteral("My");
    QTest::newRow("mixed case") << QStringLiteral("cHaR") << QStringLiteral("Char");
    QTest::newRow("Cyrillic") << QStringLiteral("/opt/КОДЫ") << QStringLiteral("Коды");
    QTest::newRow("starts with a full stop") << QStringLiteral("/x/.hidden") << QString();
}

void TestMessage::titleRule() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(path), title);
}

void TestMessage::showsTextTitleAndOneButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("closed by Enter") << int(Qt::Key_Return);
    QTest::newRow("closed by Esc") << int(Qt::Key_Escape);
    QTest::newRow("closed by Space on OK") << int(Qt::Key_Space);
}

void TestMessage::showsTextTitleAndOneButton() {
    QFETCH(int, key);
    // Has to exist before ShowMessage is called, because that call blocks until something closes
    // the box.
    ModalAnswer answer(key);
    // The angle brackets must come back as written and not be taken for markup.
    const QString text = QStringLiteral("Cохранен Файл /tmp/<doc>.ASCII");
    ShowMessage(text);  // returns only once the box is closed
    QVERIFY(answer.answered());
    QCOMPARE(answer.objectName(), QStringLiteral("ShowMessage"));
    // By the title rule this is what a program file named test_message gives, so renaming the test
    // program breaks this line.
    QCOMPARE(answer.title(), QStringLiteral("Test_message"));
    QCOMPARE(answer.title(), ApplicationTitle());
    QCOMPARE(answer.text(), text);
    QCOMPARE(answer.buttons(), QStringList{QStringLiteral("OK")});
    QVERIFY(!answer.hasPixmap());
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint offset = answer.geometry().center() - screenCentre;
    // A few pixels are allowed, as the centre of a rectangle is rounded to whole pixels.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

void TestMessage::longTextBreaksAtHalfTheScreen() {
    ModalAnswer answer(Qt::Key_Return);
    QString text;
    // 1200 characters with a space after each word, so the text can wrap anywhere between words.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("слово ");
    ShowMessage(text);
    QVERIFY(answer.answered());
    const int half = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
    QVERIFY2(answer.labelWidth() <= half, qPrintable(QString::number(answer.labelWidth())));
    // The lower bound, a quarter of the available width, catches a box that wraps far too early.
    QVERIFY(answer.labelWidth() > half / 2);
}

// The numbers choose the throw in reportShowsThrownText. The first two kinds show the text they
// carry; the others have a fixed text.
void TestMessage::reportShowsThrownText_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("file error") << 0 << QStringLiteral("Файл больше 256 МБ не может быть открыт: /x");
    QTest::newRow("standard exception") << 1 << QStringLiteral("boom");
    QTest::newRow("out of memory") << 2 << QStringLiteral("Недостаточно памяти");
    QTest::newRow("anything else") << 3 << QStringLiteral("Неизвестная ошибка");
}

void TestMessage::reportShowsThrownText() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    ModalAnswer answer(Qt::Key_Return);
    bool after = false;
    ReportErrors([kind, &text, &after] {
        if (kind == 0)
            throw FileError(text);
        if (kind == 1)
            throw std::runtime_error("boom");
        // bad_alloc is itself a std::exception, so its own message depends on its being told apart
        // from the general case.
        if (kind == 2)
            throw std::bad_alloc();
        if (kind == 3)
            throw 42;
        after = true;
    });
    QVERIFY(answer.answered());
    QCOMPARE(answer.text(), text);
    // The throw must end the handler where it stands, while ReportErrors itself returns normally.
    QVERIFY(!after);
}

void TestMessage::reportWithoutErrorShowsNothing() {
    ModalAnswer answer(Qt::Key_Return);
    bool ran = false;
    ReportErrors([&ran] { ran = true; });
    QVERIFY(ran);
    // Boxes are answered from the event loop, so it has to run for a while before the lack of an
    // answer means anything.
    QTest::qWait(50);
    QVERIFY(!answer.answered());
}

void TestMessage::errorEscapingEventHandlerIsReported() {
    FailingHandler handler;
    ModalAnswer answer(Qt::Key_Return);
    // Posted, not sent, so the handler fails inside the event loop, outside any ReportErrors call.
    // Qt takes over the event and deletes it.
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.text(), QStringLiteral("Не удается прочитать файл /x"));
    // The loop carries on.
    ModalAnswer second(Qt::Key_Escape);
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QTRY_VERIFY(second.answered());
}

// QTEST_MAIN would create a plain QApplication, which does not report exceptions from handlers;
// the last test needs Application.
int main(int argc, char** argv) {
    Application app(argc, argv);
    TestMessage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_message.moc"
