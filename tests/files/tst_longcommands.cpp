// SPDX-License-Identifier: MIT
// Open of a large, slow file through the real window: the progress window
// says what is being read and how far, the window paints meanwhile, and a
// cancel half-way leaves everything as it was before the command.
#include "disk/progressdevice.h"
#include "disk/readfile.h"
#include "formfixture.h"
#include "modalscript.h"
#include "panes/inputpane.h"
#include "panes/outputpane.h"
#include "services/longwork.h"
#include "testfiles.h"
#include "typing.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

// Enough pieces of the read that, with a pause after each, the progress
// window shows and can be answered well before the end.
constexpr int Pieces = 6;
// 8 MiB, so six pieces make 50331648 bytes, which still fits an int.
constexpr int PieceBytes = 8 << 20;
constexpr int PauseMs = 150;

QByteArray SlowFileBytes()
{
    QByteArray line = QByteArrayLiteral("0123456789 abcdefghijklmnopqrstuvwxyz\r\n");
    QByteArray bytes;
    bytes.reserve(Pieces * PieceBytes);
    // Only whole lines go in: 1290555 lines of 39 bytes make 50331645, three short of the limit.
    // The text thus ends in CR LF and can be compared byte for byte with what the pane gives back.
    while (bytes.size() + line.size() <= Pieces * PieceBytes)
        bytes += line;
    return bytes;
}

// Counts the paints of a widget while the long work's window is up.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Paints before the window shows or after it closes do not count, so a total above zero
        // proves that the pane was painted during the work.
        if (event->type() == QEvent::Paint && LongWorkWindow())
            ++paints;
        // False lets the event go on to the widget, which still has to paint itself.
        return false;
    }
};

}  // namespace

class LongCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        fixture.setUp();
        // Set before each test; a test that needs a quick read sets it back to 0 itself.
        disk::SetReadPauseForTests(PauseMs);
    }
    void cleanup()
    {
        // The pauses are set apart from the fixture, so both are cleared here; QTest runs this
        // after a failed test too, and the next one starts without a leftover save pause.
        disk::SetReadPauseForTests(0);
        disk::SetSavePauseForTests(0);
        fixture.tearDown();
    }

    void slowOpenShowsProgressAndLoads();
    void openCancelledHalfWayChangesNothing();
    void largeFileOpensWhole_data();
    void largeFileOpensWhole();
    void saveCancelledHalfWayLeavesTheOldFile();
    void saveInPlaceCannotBeCancelledOnceItWrites();

private:
    FormFixture fixture;
};

void LongCommandsTest::slowOpenShowsProgressAndLoads()
{
    TForm1& form = fixture.form();
    const QString path = fixture.path(QStringLiteral("slow.txt"));
    const QByteArray bytes = SlowFileBytes();
    WriteBytes(path, bytes);

    PaintCounter counter;
    form.Memo2->viewport()->installEventFilter(&counter);
    QString what;
    bool partway = false;  // a value seen between nothing and all
    QTimer poll;
    // Runs from inside the open, whenever the long work lets events through. The lambda holds
    // references to locals declared before the timer, so they outlive it.
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = LongWorkWindow();
        if (!w)
            return;
        what = w->findChild<QLabel*>(QStringLiteral("what"))->text();
        const int value = w->findChild<QProgressBar*>()->value();
        // Stays true once set. The bar ends at 1000, so 1 to 999 count as partway, while 0 and
        // 1000 do not.
        partway = partway || (value > 0 && value < 1000);
        // Asks for a paint at each tick, for nothing else need change in this pane during the
        // read; the counter sees it only if the event loop delivers it.
        form.Memo2->viewport()->update();
    });
    // Must start before the open, which returns only when the load is over.
    poll.start(30);
    QVERIFY(fixture.open(path));
    poll.stop();

    // Also fails if no tick ever saw the window, since the text would still be empty.
    QCOMPARE(what, QStringLiteral("Открытие файла ") + path);
    QVERIFY(partway);
    QVERIFY(counter.paints > 0);
    QCOMPARE(QByteArray::fromStdString(form.Memo1->bytes()), bytes);
    QVERIFY(!LongWorkWindow());
}

void LongCommandsTest::openCancelledHalfWayChangesNothing()
{
    TForm1& form = fixture.form();
    const QString first = fixture.path(QStringLiteral("first.txt"));
    WriteBytes(first, "first\r\n");
    // Only the second file is to be slow; the pause comes back once this one is loaded.
    disk::SetReadPauseForTests(0);
    QVERIFY(fixture.open(first));
    disk::SetReadPauseForTests(PauseMs);
    form.Memo1->setFocus();
    // Gives the pane an edit to undo and, with the selection below, a state that a reset or reload
    // would visibly disturb.
    Type(form.Memo1, QStringLiteral("ab"));
    form.Memo1->setSelection(1, 3);
    const FormState before = FormState::of(form);
    const std::int64_t anchor = form.Memo1->anchorPosition();
    const std::int64_t caret = form.Memo1->caretPosition();

    const QString path = fixture.path(QStringLiteral("slow.txt"));
    WriteBytes(path, SlowFileBytes());
    bool clicked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = LongWorkWindow();
        if (!w || clicked)
            return;
        auto* button = w->findChild<QPushButton*>(QStringLiteral("cancel"));
        // Waits until the bar has moved, so that the cancel lands after part of the file was read.
        // The flag keeps later ticks from clicking again.
        if (w->findChild<QProgressBar*>()->value() > 0) {
            QTest::mouseClick(button, Qt::LeftButton);
            clicked = true;
        }
    });
    poll.start(30);
    ModalScript script(&form);
    // Queued before the trigger, because the dialog opens and is answered while the trigger runs.
    script.acceptFile(path);
    form.N4->trigger();
    poll.stop();

    QVERIFY(clicked);
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    // A cancel is not an error: no message box may appear.
    QCOMPARE(script.messageTexts(), QStringList());
    const FormState after = FormState::of(form);
    QVERIFY2(after == before, qPrintable(Describe(after) + " / " + Describe(before)));
    QCOMPARE(form.Memo1->anchorPosition(), anchor);
    QCOMPARE(form.Memo1->caretPosition(), caret);
    // The typing is still there to undo, so the history was not reset.
    QVERIFY(form.Memo1->isUndoAvailable());
    // One undo takes back both typed letters.
    form.Memo1->undo();
    QCOMPARE(form.Memo1->bytes(), std::string("first\r\n"));
}

void LongCommandsTest::largeFileOpensWhole_data()
{
    // Large enough to be read on several threads straight into the text.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("LF lines") << QByteArray("0123456789 abcdefghij\n");
    QTest::newRow("CR LF lines") << QByteArray("0123456789 abcdefghij\r\n");
    QTest::newRow("lone CRs") << QByteArray("0123456789 abcdefghij\r");
}

void LongCommandsTest::largeFileOpensWhole()
{
    QFETCH(QByteArray, line);
    disk::SetReadPauseForTests(0);
    const QString path = fixture.path(QStringLiteral("large.txt"));
    QByteArray bytes;
    // As many whole lines as fit in 70 MiB: 3336378 for the 22-byte lines, 3191318 for the 23-byte
    // ones.
    const int lines = (70 << 20) / int(line.size());
    bytes.reserve(lines * line.size() + 8);
    for (int i = 0; i < lines; ++i)
        bytes += line;
    bytes += "end";
    WriteBytes(path, bytes);
    QVERIFY(fixture.open(path));
    TForm1& form = fixture.form();
    // The closing "end" has no line break and makes one line more, at index `lines`.
    QCOMPARE(form.Memo1->lines().count(), lines + 1);
    QCOMPARE(form.Memo1->lines().line(lines), std::string("end"));
    QCOMPARE(form.Memo1->lines().line(lines / 2),
        line.chopped(line.endsWith("\r\n") ? 2 : 1).toStdString());
    // The pane gives back CR LF after each full line whatever the file used: 21 + 2 bytes per
    // line, plus 3 for "end". With LF lines the 73400319 bytes of the file become 76736697.
    QCOMPARE(qint64(form.Memo1->bytes().size()),
        qint64(lines) * (line.chopped(line.endsWith("\r\n") ? 2 : 1).size() + 2) + 3);
}

// Opens a text whose codes take many writes to save, without pauses.
void OpenLargeText(FormFixture& fixture)
{
    const QString source = fixture.path(QStringLiteral("source.txt"));
    // In decimal each letter becomes four characters, such as " 120" for x, so the two 4 MiB lines
    // save as a little over 32 MiB.
    WriteBytes(source, QByteArray(4 << 20, 'x') + "\r\n" + QByteArray(4 << 20, 'y'));
    disk::SetReadPauseForTests(0);
    QVERIFY(fixture.open(source));
}

void LongCommandsTest::saveCancelledHalfWayLeavesTheOldFile()
{
    TForm1& form = fixture.form();
    OpenLargeText(fixture);
    const QString target = fixture.path(QStringLiteral("doc.ASCII"));
    // The decimal codes of "old", so an untouched target is easy to tell from the new text, which
    // would start with 120.
    WriteBytes(target, " 111 108 100\r\n");
    // Taken once source and target both exist; the same list afterwards shows that the cancelled
    // save left no partial file behind.
    const QStringList entries = FolderEntries(fixture.folder());
    const QString title = form.windowTitle();

    disk::SetSavePauseForTests(40);
    bool clicked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = LongWorkWindow();
        // Clicks once, and only after the bar has left 0, when the save is already under way.
        if (!w || clicked || w->findChild<QProgressBar*>()->value() <= 0)
            return;
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        clicked = true;
    });
    poll.start(30);
    ModalScript script(&form);
    // The name goes in without its suffix, and the save is aimed at doc.ASCII.
    script.acceptFile(fixture.path(QStringLiteral("doc")));
    form.N6->trigger();
    poll.stop();

    QVERIFY(clicked);
    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList());
    QCOMPARE(ReadBytes(target), QByteArray(" 111 108 100\r\n"));
    QCOMPARE(FolderEntries(fixture.folder()), entries);
    QCOMPARE(form.windowTitle(), title);
}

void LongCommandsTest::saveInPlaceCannotBeCancelledOnceItWrites()
{
    TForm1& form = fixture.form();
    OpenLargeText(fixture);
    const QString target = fixture.path(QStringLiteral("doc.ASCII"));
    WriteBytes(target, "old\r\n");
    // A second link: the file is written in place, so every link sees it.
    QVERIFY(::link(QFile::encodeName(target).constData(),
                QFile::encodeName(fixture.path(QStringLiteral("other.ASCII"))).constData())
        == 0);

    disk::SetSavePauseForTests(20);
    QString note;
    bool buttonHidden = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = LongWorkWindow();
        if (!w)
            return;
        auto* label = w->findChild<QLabel*>(QStringLiteral("note"));
        // The note is looked up at each tick, but counts only while it is visible; the state of
        // the button is taken at the same moment, as the window is gone after the save.
        if (label->isVisible()) {
            note = label->text();
            buttonHidden = !w->findChild<QPushButton*>(QStringLiteral("cancel"))->isVisible();
            // Too late: the save goes on.
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    poll.start(20);
    ModalScript script(&form);
    // The message box after the save needs an answer as well; a save stopped by Escape would not
    // bring the success text checked below.
    script.acceptFile(fixture.path(QStringLiteral("doc"))).answerMessage();
    form.N6->trigger();
    poll.stop();

    QVERIFY2(script.finished(), qPrintable(script.problems()));
    QCOMPARE(script.messageTexts(), QStringList {QStringLiteral("Cохранен Файл ") + target});
    QCOMPARE(
        note, QStringLiteral("Файл перезаписывается на месте; сохранение уже нельзя отменить"));
    QVERIFY(buttonHidden);
    // Equal contents show that the link survived: a new file moved over the target would have left
    // the other name with "old".
    QCOMPARE(ReadBytes(fixture.path(QStringLiteral("other.ASCII"))), ReadBytes(target));
    // Needed beside the comparison above, which would also hold if neither name had been written;
    // 120 is the code of x.
    QVERIFY(ReadBytes(target).startsWith(" 120 120"));
}

CHARCODES_TEST_MAIN(LongCommandsTest)
#include "tst_longcommands.moc"
