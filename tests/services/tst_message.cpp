// SPDX-License-Identifier: MIT
// The message box, answered from the event loop, and the default error
// report around handlers and around the event loop.
#include "modalscript.h"
#include "testmain.h"

#include "services/errorreport.h"
#include "services/fileerror.h"
#include "services/message.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>

#include <stdexcept>

namespace {

// An object whose handler fails on a user event, as a window handler might.
class FailingHandler : public QObject {
public:
    // The throw leaves event() itself, so the error travels out through Qt's event delivery, the
    // way a failing window handler's would, instead of being caught next to where it happened.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw FileError(QStringLiteral("Не удается прочитать файл /x"));
        return QObject::event(e);
    }
};

// The text the lines stand for: each break was a space, or inside a word.
QString Rebuilt(const QStringList& lines, const QString& text)
{
    // What has been rebuilt so far is also the offset into the text, so text.mid(rebuilt.size())
    // is the part still to come. If that part starts with a space or a line break, the break
    // between two lines swallowed it and it is put back; otherwise the break fell inside a word
    // and nothing is added. For "один два три" cut into "один два" and "три", the rest after 8
    // characters is " три", so a space goes in before the second line.
    QString rebuilt;
    for (const QString& line : lines) {
        if (!rebuilt.isEmpty() && text.mid(rebuilt.size()).startsWith(u' '))
            rebuilt += u' ';
        else if (!rebuilt.isEmpty() && text.mid(rebuilt.size()).startsWith(u'\n'))
            rebuilt += u'\n';
        rebuilt += line;
    }
    return rebuilt;
}

// Gives each folder its own number and no spaces, so a break can only fall after a slash or inside
// a name. LongPath(2) is "/папка_0_без_пробелов/папка_1_без_пробелов/файл.txt".
QString LongPath(int folders)
{
    QString path;
    for (int i = 0; i < folders; ++i)
        path += QStringLiteral("/папка_%1_без_пробелов").arg(i);
    return path + QStringLiteral("/файл.txt");
}

}  // namespace

// Qt Test runs the private slots as test functions; one ending in _data is not a test but fills
// the table for the slot it is named after, which then runs once a row. The names and types in
// addColumn have to match those in QFETCH. Tests that expect a box make their ModalScript first,
// because ShowMessage blocks until its timer has answered.
class MessageTest : public QObject {
    Q_OBJECT
private slots:
    void titleRule_data();
    void titleRule();
    void showsTextTitleAndOneButton_data();
    void showsTextTitleAndOneButton();
    void longTextBreaksAtHalfTheScreen();
    void messageLines_data();
    void messageLines();
    void boxShowsEveryCharacter_data();
    void boxShowsEveryCharacter();
    void reportShowsThrownText_data();
    void reportShowsThrownText();
    void reportWithoutErrorShowsNothing();
    void errorEscapingEventHandlerIsReported();
    void busyCursorGivesWayWhileTheBoxIsUp_data();
    void busyCursorGivesWayWhileTheBoxIsUp();
};

void MessageTest::titleRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("our program") << QStringLiteral("/usr/bin/charcodes")
                                 << QStringLiteral("Charcodes");
    QTest::newRow("upper case with extension")
        << QStringLiteral("C:/bin/CODES.EXE") << QStringLiteral("Codes");
    // The folder's own full stop must not count: the folders go first, leaving "my.prog.x", and
    // only then is the name cut at its first full stop.
    QTest::newRow("cut at the first full stop")
        << QStringLiteral("/a.b/my.prog.x") << QStringLiteral("My");
    QTest::newRow("mixed case") << QStringLiteral("cHaR") << QStringLiteral("Char");
    QTest::newRow("Cyrillic") << QStringLiteral("/opt/КОДЫ") << QStringLiteral("Коды");
    // Nothing stands before the first full stop of ".hidden", so the expected title is empty.
    QTest::newRow("starts with a full stop") << QStringLiteral("/x/.hidden") << QString();
}

void MessageTest::titleRule()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(path), title);
}

void MessageTest::showsTextTitleAndOneButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("closed by Enter") << int(Qt::Key_Return);
    QTest::newRow("closed by Esc") << int(Qt::Key_Escape);
    // Space closes the box only by pressing a button that has the focus, so this row also checks
    // that OK is focused when the box comes up.
    QTest::newRow("closed by Space on OK") << int(Qt::Key_Space);
}

void MessageTest::showsTextTitleAndOneButton()
{
    QFETCH(int, key);
    ModalScript script;
    // The step has to be planned before ShowMessage is called: from then on only the box's own
    // event loop runs, and the script's timer answers from inside it.
    script.answerMessage(key);
    const QString text = QStringLiteral("Cохранен Файл /tmp/<doc>.ASCII");
    ShowMessage(text);  // returns only once the box is closed
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const ModalScript::MessageSeen answer = script.messages.value(0);
    QCOMPARE(answer.objectName, QStringLiteral("ShowMessage"));
    // The literal follows from the title rule applied to this test program's own name, so it
    // changes if the program is renamed. The next comparison ties the box to ApplicationTitle.
    QCOMPARE(answer.title, QStringLiteral("Tst_message"));
    QCOMPARE(answer.title, ApplicationTitle());
    QCOMPARE(answer.text, text);
    QCOMPARE(answer.buttons, QStringList {QStringLiteral("OK")});
    QVERIFY(!answer.hasPixmap);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint offset = answer.geometry.center() - screenCentre;
    // A few pixels are allowed because centres are whole numbers and an even width or height has
    // no middle pixel. The horizontal and vertical distances are added: 2 and 2 passes, 3 and 2
    // does not.
    QVERIFY2(offset.manhattanLength() <= 4,
        qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

void MessageTest::longTextBreaksAtHalfTheScreen()
{
    ModalScript script;
    script.answerMessage();
    QString text;
    // 1200 characters with a space after each word, so there is a place to break near any width.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("слово ");
    ShowMessage(text);
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const ModalScript::MessageSeen answer = script.messages.value(0);
    const int half = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
    QVERIFY2(answer.labelWidth <= half, qPrintable(QString::number(answer.labelWidth)));
    // The lower bound catches a box that wraps far too early. With 800 pixels available, half is
    // 400 and the label has to be 201 to 400 wide.
    QVERIFY(answer.labelWidth > half / 2);
}

void MessageTest::messageLines_data()
{
    // Each row gives its width as a text to be measured, not as pixels, so the expected breaks
    // hold for any font. An empty list of lines means that the exact breaks depend on the font and
    // only the general rules are checked.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf");  // the lines are no wider than this text
    QTest::addColumn<QStringList>("lines");  // if known whatever the font
    QTest::addColumn<bool>("afterSlashes");  // every break inside a word follows a "/"

    const QString path = LongPath(6);
    QTest::newRow("fits") << "Ошибка доступа к файлу /tmp/a.txt"
                          << "Ошибка доступа к файлу /tmp/a.txt"
                          << QStringList {"Ошибка доступа к файлу /tmp/a.txt"} << true;
    QTest::newRow("at a space") << "один два три"
                                << "один два" << QStringList {"один два", "три"} << true;
    // The width has room for both words on one line, so the break can come only from the text's
    // own "\n".
    QTest::newRow("own line breaks stay")
        << "первая\nвторая"
        << "первая вторая" << QStringList {"первая", "вторая"} << true;
    QTest::newRow("a long path: after its slashes")
        << path << "/папка_0_без_пробелов/папка_1" << QStringList {} << true;
    QTest::newRow("words, then a long path")
        << "Cохранен Файл " + path + ".ASCII"
        << "/папка_0_без_пробелов/папка_1" << QStringList {} << true;
    QTest::newRow("a long name without a slash: anywhere")
        << QString(300, u'Ж') << "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ" << QStringList {} << false;
    QString faces;
    for (int i = 0; i < 150; ++i)
        faces += QString::fromUcs4(U"\U0001F600");
    // Room for four of them and the first half of a fifth, which on its own
    // measures about as wide as the whole.
    QTest::newRow("characters beyond 16 bits: never half of one on a line")
        << faces << faces.left(9) << QStringList {} << false;
    // The empty text measures 0, so no character fits. Each must still get a line of its own, or
    // the breaking would never move forward.
    QTest::newRow("narrower than a character: one a line")
        << "абв"
        << "" << QStringList {"а", "б", "в"} << false;
}

// Whatever the font: no line is wider than allowed, and together the lines
// are the text, every character in its order.
void MessageTest::messageLines()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, lines);
    QFETCH(bool, afterSlashes);
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(widthOf);

    const QStringList shown = MessageLines(text, metrics, width);
    if (!lines.isEmpty())
        QCOMPARE(shown, lines);
    // A text left on one line must really fit; a result of one line that is too wide fails here.
    QVERIFY(shown.size() > 1 || metrics.horizontalAdvance(text) <= width);
    // A line of one character is let off the width, since it cannot be broken any further; the row
    // with width 0 depends on this.
    for (const QString& line : shown)
        QVERIFY2(line.size() == 1 || metrics.horizontalAdvance(line) <= width, qPrintable(line));
    QCOMPARE(Rebuilt(shown, text), text);
    // A line starting with a low surrogate means that the break split a pair, leaving half a
    // character on each side.
    for (const QString& line : shown)
        QVERIFY2(line.isEmpty() || !line.front().isLowSurrogate(), qPrintable(line));
    if (afterSlashes) {
        // Walks the breaks with the offset in the text where each line ends; the offsets are good
        // because the comparison with the rebuilt text has already passed. For "один два три" the
        // first line ends at 8, where a space stands, so the next line starts at 9.
        qsizetype at = 0;
        // The last line is left out, because no break follows it.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
            at += shown[i].size();
            const bool atSpace = text.mid(at).startsWith(u' ') || text.mid(at).startsWith(u'\n');
            QVERIFY2(atSpace || shown[i].endsWith(u'/'), qPrintable(shown[i]));
            // The space or line break at a break belongs to neither line, so it has to be stepped
            // over or all later offsets would be one short.
            if (atSpace)
                ++at;
        }
    }
}

void MessageTest::boxShowsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("a short path, on one line")
        << "Ошибка доступа к файлу /home/user/Документы/отчёт.txt" << true;
    // Twelve folders of this length have to be wider than half the screen, or the one-line check
    // in the test fails.
    QTest::newRow("a long path without spaces")
        << "Cохранен Файл " + LongPath(12) + ".ASCII" << false;
    QTest::newRow("a long name without a slash") << QString(400, u'ф') << false;
}

// A real box: its text as given, its label as wide as its widest line and no
// wider than half the screen, tall enough for every line, and the box on the
// screen. The text is not broken before it has to be.
void MessageTest::boxShowsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(bool, oneLine);
    ModalScript script;
    script.answerMessage();
    ShowMessage(text);
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const ModalScript::MessageSeen answer = script.messages.value(0);
    // The recorded text is the label's own, so this holds only if the breaks are for drawing and
    // do not end up in the text itself.
    QCOMPARE(answer.text, text);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int half = screen.width() / 2;
    const QFontMetrics metrics(QApplication::font());
    // Breaks the text again with the application's font and half the screen, which gives the lines
    // the box is expected to show. The checks below measure the real box against them.
    const QStringList lines = MessageLines(text, metrics, half);
    QCOMPARE(lines.size() == 1, oneLine);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QVERIFY2(answer.labelWidth >= widest && answer.labelWidth <= half,
        qPrintable(QStringLiteral("label %1 wide, widest line %2, half the screen %3")
                       .arg(answer.labelWidth)
                       .arg(widest)
                       .arg(half)));
    // The height includes the window's frame, so this is a lower bound: three lines with a spacing
    // of 17 need at least 51 pixels.
    QVERIFY(answer.geometry.height() >= int(lines.size()) * metrics.lineSpacing());
    QVERIFY2(screen.contains(answer.geometry),
        qPrintable(QStringLiteral("box at %1,%2, %3 x %4")
                       .arg(answer.geometry.x())
                       .arg(answer.geometry.y())
                       .arg(answer.geometry.width())
                       .arg(answer.geometry.height())));
}

void MessageTest::reportShowsThrownText_data()
{
    // The number picks the throw statement in the test's lambda, since a table cannot hold
    // exceptions of different types.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("file error") << 0
                                << QStringLiteral("Файл больше 256 МБ не может быть открыт: /x");
    QTest::newRow("standard exception") << 1 << QStringLiteral("boom");
    // std::bad_alloc is a std::exception too, but this row expects a text of its own and not
    // what(), so it has to be told apart before the general case.
    QTest::newRow("out of memory") << 2 << QStringLiteral("Недостаточно памяти");
    QTest::newRow("anything else") << 3 << QStringLiteral("Неизвестная ошибка");
}

void MessageTest::reportShowsThrownText()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    ModalScript script;
    script.answerMessage();
    // Set only by the lambda's last statement, so it stays false if the throw left the lambda at
    // once.
    bool after = false;
    ReportErrors([kind, &text, &after] {
        if (kind == 0)
            throw FileError(text);
        if (kind == 1)
            throw std::runtime_error("boom");
        if (kind == 2)
            throw std::bad_alloc();
        if (kind == 3)
            throw 42;
        after = true;
    });
    // Checked without waiting, so the box has to have come up and been closed before ReportErrors
    // returned.
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const ModalScript::MessageSeen answer = script.messages.value(0);
    QCOMPARE(answer.text, text);
    QVERIFY(!after);
}

void MessageTest::reportWithoutErrorShowsNothing()
{
    // No box is expected: one that came up would be noted as unexpected.
    ModalScript script;
    bool ran = false;
    ReportErrors([&ran] { ran = true; });
    QVERIFY(ran);
    // The script looks for boxes from a timer, which fires only while the event loop runs. The
    // wait gives its 5 ms timer several chances to catch a box that comes up late.
    QTest::qWait(50);
    QVERIFY2(script.messages.isEmpty(), qPrintable(script.problems()));
}

void MessageTest::errorEscapingEventHandlerIsReported()
{
    // Lives outside the inner block because both halves post to it.
    FailingHandler handler;
    {
        // The block ends this script before the second starts. If both were alive, both timers
        // would look for the next box, and this one would note it as unexpected.
        ModalScript script;
        script.answerMessage();
        // The event is only queued here, and the queue owns it. It is delivered when waitFinished
        // runs the event loop, so no code of this test is there to catch the error.
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        QVERIFY2(script.waitFinished(), qPrintable(script.problems()));
        QCOMPARE(script.messages.value(0).text, QStringLiteral("Не удается прочитать файл /x"));
    }
    // The loop carries on.
    ModalScript second;
    // A second failure on the same object shows that reporting the first one left the event loop
    // and the delivery of events working.
    second.answerMessage(Qt::Key_Escape);
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QVERIFY2(second.waitFinished(), qPrintable(second.problems()));
}

void MessageTest::busyCursorGivesWayWhileTheBoxIsUp_data()
{
    QTest::addColumn<bool>("busy");  // a command's busy cursor is up when the box comes
    QTest::newRow("after a long command") << true;
    QTest::newRow("no busy cursor") << false;
}

// The box waits for the user, so it shows the arrow over a command's busy
// cursor, and the busy cursor is back once it is closed.
void MessageTest::busyCursorGivesWayWhileTheBoxIsUp()
{
    QFETCH(bool, busy);
    // Override cursors form a stack: this one stands for the command's, and whatever the box puts
    // on top it has to take off again.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ModalScript script;
    script.answerMessage();
    ShowMessage(QStringLiteral("Cохранен Файл /tmp/a.ASCII"));
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    const QCursor* after = QGuiApplication::overrideCursor();
    // The shape is copied out now because the cursor pointed to goes away when the override is
    // restored.
    const int afterShape = after ? int(after->shape()) : -1;
    // Restored ahead of the comparisons, since a failed QCOMPARE returns at once and would leave
    // the wait cursor up for the next row.
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    // Without a busy cursor the box must set no override at all, so -1 is expected and not the
    // arrow.
    QCOMPARE(script.messages.value(0).overrideCursor, busy ? int(Qt::ArrowCursor) : -1);
    QCOMPARE(afterShape, busy ? int(Qt::WaitCursor) : -1);
}

CHARCODES_TEST_MAIN(MessageTest)

#include "tst_message.moc"
